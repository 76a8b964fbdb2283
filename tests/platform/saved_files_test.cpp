#include "platform/core/error.h"
#include "platform/defaults/json_file_user_defaults.h"
#include "platform/files/atomic_save.h"
#include "platform/files/regular_file.h"
#include "platform/input_trust/input_consent_file.h"
#include "platform/keychain/file_keychain.h"
#include "platform/login_item/xdg_autostart_login_item.h"
#include "platform/widget_center/stamp_file_widget_center.h"
#include "tests/fakes/console_capture.h"
#include "tests/support/full_disk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace vimo {
namespace {

// What the system calls a write past the room FullDisk leaves.
const QString kFull = QString::fromLocal8Bit(std::strerror(EFBIG));

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Qt buffers 16 KiB before it writes: a small save fails only at its flush, a large one at its write.
TEST(SaveAtomically, ASaveCutShortByAFullDiskFailsAndLeavesThePreviousFileByteForByte)
{
    const struct {
        const char* what;
        QByteArray next;
        rlim_t room;
    } cases[] = {
        {"a save that Qt buffers whole", QByteArray(3000, 'n'), 2048},
        {"a save larger than Qt's buffer", QByteArray(200 * 1024, 'n'), 64 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("saved.json"));
        const QByteArray previous(1000, 'p');
        ASSERT_TRUE(files::saveAtomically(path, previous));

        files::SaveResult result = files::SaveResult::saved();
        {
            const test::FullDisk full(c.room);
            result = files::saveAtomically(path, c.next);
        }
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.error(), kFull);
        EXPECT_EQ(contents(path), previous);
        EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("saved.json")}) << "no temporary file is left";

        // With room again the same save goes through.
        EXPECT_TRUE(files::saveAtomically(path, c.next).ok());
        EXPECT_EQ(contents(path), c.next);
    }
}

// Every file the programs keep, written in the middle of its normal use while the disk is full:
// the save fails, says so once (or tells its caller, who does), and the previous file stays as it
// was; the next save with room goes through.
TEST(SavedFiles, EveryWriterFailsOnAFullDiskSaysSoOnceAndKeepsItsPreviousFile)
{
    QTemporaryDir root;
    JsonFileUserDefaults preferences(root.filePath(QStringLiteral("preferences")));
    FileKeychain keychain(root.filePath(QStringLiteral("keys")));
    InputConsentFile consent(root.filePath(QStringLiteral("data/input-consent")));
    XdgAutostartLoginItem loginItem(root.filePath(QStringLiteral("autostart")), QStringLiteral("app.vimolink.mac"),
        QStringLiteral("/opt/Vimo Link/VimoLinkMac"));
    StampFileWidgetCenter widgets(root.filePath(QStringLiteral("group")));
    test::ConsoleCapture console;
    int round = 0;
    QString thrown;

    const struct {
        const char* what;
        QString path;
        std::function<bool()> save;
        qsizetype consoleLines;
    } writers[] = {
        {"preferences", preferences.filePath(),
            [&] {
                return preferences.setValue(QStringLiteral("vimo_palette"), QStringLiteral("palette %1").arg(round));
            },
            1},
        {"the key file of paired phones", keychain.filePath(),
            [&] {
                return keychain.addItem(
                    {QStringLiteral("svc"), QStringLiteral("peer.%1").arg(round)}, QByteArray(32, 'k'));
            },
            1},
        {"the consent file", root.filePath(QStringLiteral("data/input-consent")), [&] { return consent.grant(); }, 1},
        {"the autostart entry", loginItem.entryPath(),
            [&] {
                try {
                    loginItem.registerApp();
                    return true;
                } catch (const Error& error) {
                    thrown = error.description(); // the caller's to print
                    return false;
                }
            },
            0},
        {"the reload stamp", root.filePath(QStringLiteral("group/widget-reload.stamp")),
            [&] {
                const qsizetype before = console.lines().size();
                widgets.reloadAllTimelines();
                return console.lines().size() == before; // it reports only a failure
            },
            1},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.what);
        ++round;
        ASSERT_TRUE(writer.save());
        const QByteArray previous = contents(writer.path);
        ASSERT_FALSE(previous.isEmpty());
        const QStringList before = entries(QFileInfo(writer.path).path());
        console.clear();
        thrown.clear();

        ++round;
        bool saved = true;
        {
            const test::FullDisk full(4);
            saved = writer.save();
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(contents(writer.path), previous);
        EXPECT_EQ(entries(QFileInfo(writer.path).path()), before);
        ASSERT_EQ(console.lines().size(), writer.consoleLines) << console.lines().join(u'\n').toStdString();
        for (const QString& line : console.lines())
            EXPECT_TRUE(line.contains(kFull)) << line.toStdString();
        if (writer.consoleLines == 0) {
            EXPECT_TRUE(thrown.contains(kFull)) << thrown.toStdString();
        }

        ++round;
        EXPECT_TRUE(writer.save());
    }
    // What failed was never taken for stored.
    EXPECT_EQ(JsonFileUserDefaults(preferences.directory()).string(QStringLiteral("vimo_palette")),
        QStringLiteral("palette %1").arg(3));
    EXPECT_EQ(keychain.copyData({QStringLiteral("svc"), QStringLiteral("peer.5")}), std::nullopt);
}

TEST(ReadRegularFile, ReadsOnlyARegularFileOfBoundedSizeAndNeverWaits)
{
    constexpr qint64 kBound = 64;
    QTemporaryDir folder;
    const QString regular = folder.filePath(QStringLiteral("regular"));
    QFile file(regular);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(kBound, 'r'));
    file.close();

    const struct {
        const char* what;
        std::function<bool(const QString& path)> make;
        std::optional<QByteArray> read;
        bool missing;
    } cases[] = {
        {"a regular file of the bound", [&](const QString& path) { return QFile::copy(regular, path); },
            QByteArray(kBound, 'r'), false},
        {"a link to one", [&](const QString& path) { return QFile::link(regular, path); }, QByteArray(kBound, 'r'),
            false},
        {"nothing", [](const QString&) { return true; }, std::nullopt, true},
        {"a FIFO", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
            std::nullopt, false},
        {"a link to an endless device",
            [](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path); }, std::nullopt, false},
        {"a folder", [](const QString& path) { return QDir().mkdir(path); }, std::nullopt, false},
        {"a file one byte over the bound",
            [](const QString& path) {
                QFile big(path);
                return big.open(QIODevice::WriteOnly) && big.resize(kBound + 1);
            },
            std::nullopt, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.filePath(QStringLiteral("case-%1").arg(++index));
        ASSERT_TRUE(c.make(path));
        const auto result = files::readRegularFile(path, kBound);
        if (c.read) {
            ASSERT_TRUE(std::holds_alternative<QByteArray>(result));
            EXPECT_EQ(std::get<QByteArray>(result), *c.read);
        } else {
            ASSERT_TRUE(std::holds_alternative<files::UnreadFile>(result));
            EXPECT_EQ(std::get<files::UnreadFile>(result).missing, c.missing);
            EXPECT_FALSE(std::get<files::UnreadFile>(result).reason.isEmpty());
        }
    }
}

} // namespace
} // namespace vimo
