#include "platform/core/error.h"
#include "platform/defaults/json_file_user_defaults.h"
#include "platform/files/atomic_save.h"
#include "platform/files/regular_file.h"
#include "platform/input_trust/input_consent_file.h"
#include "platform/keychain/file_keychain.h"
#include "platform/login_item/xdg_autostart_login_item.h"
#include "platform/widget_center/stamp_file_widget_center.h"
#include "tests/fakes/console_capture.h"
#include "tests/platform/system_call_faults.h"
#include "tests/support/full_disk.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

// ext4 and XFS allocate late, and NFS writes back late: there the full disk or the lost server is
// told only at the sync, after every write went through.
TEST(SaveAtomically, ASaveWhoseSyncFailsFailsAndLeavesThePreviousFileByteForByte)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("saved.json"));
    const QByteArray previous(1000, 'p');
    ASSERT_TRUE(files::saveAtomically(path, previous));

    for (const int error : {ENOSPC, EIO}) {
        SCOPED_TRACE(std::strerror(error));
        files::SaveResult result = files::SaveResult::saved();
        {
            const test::FailingSync failing(error);
            result = files::saveAtomically(path, QByteArray(3000, 'n'));
        }
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.error(), QString::fromLocal8Bit(std::strerror(error)));
        EXPECT_EQ(contents(path), previous);
        EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("saved.json")}) << "no temporary file is left";
    }
    EXPECT_TRUE(files::saveAtomically(path, QByteArray(3000, 'n')).ok());
}

// What a save finds at its path, or where a link there points.
struct Target {
    const char* what;
    std::function<bool(const QString& path, const QString& scratch)> make;
};

bool makeSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (socket >= 0)
        ::close(socket);
    return bound;
}

bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

const Target kNotRegular[] = {
    {"a FIFO", [](const QString& path, const QString&) { return makeFifo(path); }},
    {"a link to a FIFO",
        [](const QString& path, const QString& scratch) {
            return makeFifo(scratch + QStringLiteral("/fifo")) && QFile::link(scratch + QStringLiteral("/fifo"), path);
        }},
    {"a link to a socket",
        [](const QString& path, const QString& scratch) {
            return makeSocket(scratch + QStringLiteral("/socket"))
                && QFile::link(scratch + QStringLiteral("/socket"), path);
        }},
    {"a link to a folder",
        [](const QString& path, const QString& scratch) {
            return QDir().mkdir(scratch + QStringLiteral("/folder"))
                && QFile::link(scratch + QStringLiteral("/folder"), path);
        }},
    {"a link to a link to a FIFO",
        [](const QString& path, const QString& scratch) {
            return makeFifo(scratch + QStringLiteral("/deep"))
                && QFile::link(scratch + QStringLiteral("/deep"), scratch + QStringLiteral("/middle"))
                && QFile::link(scratch + QStringLiteral("/middle"), path);
        }},
};

// The kind of what is at path, following links, and whether path itself is a link.
std::pair<mode_t, bool> kindAt(const QString& path)
{
    struct stat followed { };
    struct stat itself { };
    ::stat(QFile::encodeName(path).constData(), &followed);
    ::lstat(QFile::encodeName(path).constData(), &itself);
    return {followed.st_mode & S_IFMT, S_ISLNK(itself.st_mode)};
}

// Run as root (a kiosk, a container), a save through a link to a device would put a regular file
// in the device's place for every program: whatever is not a regular file is refused untouched.
TEST(SaveAtomically, RefusesWhatIsNoRegularFileUntouchedAndFollowsALinkToOne)
{
    for (const Target& target : kNotRegular) {
        SCOPED_TRACE(target.what);
        QTemporaryDir folder;
        QTemporaryDir scratch;
        const QString path = folder.filePath(QStringLiteral("saved"));
        ASSERT_TRUE(target.make(path, scratch.path()));
        const auto before = kindAt(path);
        const QStringList scratchBefore = entries(scratch.path());

        const files::SaveResult result = files::saveAtomically(path, "stamp\n");
        EXPECT_FALSE(result.ok());
        EXPECT_FALSE(result.error().isEmpty());
        EXPECT_EQ(kindAt(path), before);
        EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("saved")});
        EXPECT_EQ(entries(scratch.path()), scratchBefore);
    }

    // Only once the code refuses a link to a FIFO: a link to the null device is refused too, and
    // the device stays a device.
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("saved"));
        ASSERT_TRUE(makeFifo(folder.filePath(QStringLiteral("fifo"))));
        ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("fifo")), path));
        ASSERT_FALSE(files::saveAtomically(path, "stamp\n").ok()) << "not tried on the null device";
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path));
        EXPECT_FALSE(files::saveAtomically(path, "stamp\n").ok());
        EXPECT_EQ(kindAt(QStringLiteral("/dev/null")).first, mode_t(S_IFCHR));
    }

    // A link to a regular file: the file it points to is replaced, the link stays.
    QTemporaryDir folder;
    const QString real = folder.filePath(QStringLiteral("real"));
    const QString link = folder.filePath(QStringLiteral("link"));
    ASSERT_TRUE(files::saveAtomically(real, "old"));
    ASSERT_TRUE(QFile::link(real, link));
    EXPECT_TRUE(files::saveAtomically(link, "new").ok());
    EXPECT_EQ(contents(real), "new");
    EXPECT_EQ(kindAt(link), std::make_pair(mode_t(S_IFREG), true));
}

// The two writers that never read what they replace: the autostart entry and the reload stamp.
TEST(SavedFiles, TheEntryAndTheStampRefuseWhatIsNoRegularFileUntouched)
{
    for (const Target& target : kNotRegular) {
        SCOPED_TRACE(target.what);
        QTemporaryDir root;
        QTemporaryDir scratch;
        XdgAutostartLoginItem loginItem(root.filePath(QStringLiteral("autostart")), QStringLiteral("app.vimolink.mac"),
            QStringLiteral("/opt/Vimo Link/VimoLinkMac"));
        const QString group = root.filePath(QStringLiteral("group"));
        const QString stamp = QDir(group).filePath(QString::fromLatin1(StampFileWidgetCenter::kStampFileName));
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("autostart"))));
        ASSERT_TRUE(QDir().mkpath(group));
        ASSERT_TRUE(target.make(loginItem.entryPath(), scratch.path()));
        QTemporaryDir stampScratch;
        ASSERT_TRUE(target.make(stamp, stampScratch.path()));
        const auto entryBefore = kindAt(loginItem.entryPath());
        const auto stampBefore = kindAt(stamp);

        // Something is there, even if it cannot be read: it counts as registered, and stays.
        EXPECT_EQ(loginItem.status(), LoginItemStatus::enabled);
        EXPECT_THROW(loginItem.registerApp(), Error);
        EXPECT_EQ(kindAt(loginItem.entryPath()), entryBefore);

        test::ConsoleCapture console;
        StampFileWidgetCenter(group).reloadAllTimelines();
        EXPECT_EQ(kindAt(stamp), stampBefore);
        ASSERT_EQ(console.lines().size(), 1);
        EXPECT_TRUE(
            console.lines().first().startsWith(QStringLiteral("🟡 [WIDGET] Could not ask the widget to reload")));
    }
}

mode_t modeOf(const QString& path)
{
    struct stat info { };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// Another local user who may change the entry's Exec line runs a program at this user's login.
TEST(SavedFiles, TheAutostartEntryAndItsFolderAreNeverWritableByOthersWhateverTheUmask)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("config/autostart"));
    XdgAutostartLoginItem loginItem(
        folder, QStringLiteral("app.vimolink.mac"), QStringLiteral("/opt/Vimo Link/VimoLinkMac"));
    const mode_t previous = ::umask(0);
    bool registered = true;
    try {
        loginItem.registerApp();
    } catch (const Error&) {
        registered = false;
    }
    ::umask(previous);
    ASSERT_TRUE(registered);
    EXPECT_EQ(modeOf(folder) & 022, mode_t(0));
    EXPECT_EQ(modeOf(root.filePath(QStringLiteral("config"))) & 022, mode_t(0));
    EXPECT_EQ(modeOf(loginItem.entryPath()), mode_t(0644));

    // An entry an earlier version left open to everyone is closed by the next registration.
    ASSERT_TRUE(::chmod(QFile::encodeName(loginItem.entryPath()).constData(), 0666) == 0);
    loginItem.registerApp();
    EXPECT_EQ(modeOf(loginItem.entryPath()), mode_t(0644));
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

// A file that grows between the reader's look at its size and its read: no more than the bound and
// one byte is read, and what grew within it is read whole.
TEST(ReadRegularFile, HoldsItsBoundOnAFileThatGrowsAfterItsSizeWasTaken)
{
    constexpr qint64 kBound = 64;
    const struct {
        const char* what;
        QByteArray more;
        std::optional<QByteArray> read;
    } cases[] = {
        {"past the bound", QByteArray(100'000, 'g'), std::nullopt},
        {"by one byte past the bound", QByteArray(kBound - 9, 'g'), std::nullopt},
        {"to the bound", QByteArray(kBound - 10, 'g'), QByteArray(10, 'r') + QByteArray(kBound - 10, 'g')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("growing"));
        ASSERT_TRUE(files::saveAtomically(path, QByteArray(10, 'r')));
        std::variant<QByteArray, files::UnreadFile> result;
        {
            const test::GrowthAfterLook growth(path, c.more);
            result = files::readRegularFile(path, kBound);
            ASSERT_TRUE(growth.happened());
            EXPECT_LE(growth.bytesRead(), kBound + 1) << "read past the bound";
        }
        if (c.read) {
            ASSERT_TRUE(std::holds_alternative<QByteArray>(result));
            EXPECT_EQ(std::get<QByteArray>(result), *c.read);
        } else {
            ASSERT_TRUE(std::holds_alternative<files::UnreadFile>(result));
            EXPECT_FALSE(std::get<files::UnreadFile>(result).missing);
            EXPECT_EQ(std::get<files::UnreadFile>(result).reason, QStringLiteral("larger than 64 bytes"));
        }
    }
}

// A file that is there but may not be read, or a path through a file, is a fault and never "no
// file yet": the key file would be written over by the next pairing, losing every paired phone.
TEST(ReadRegularFile, AFileThatMayNotBeReachedIsAFaultNotAMissingFile)
{
    if (test::ranAsUnprivilegedChild())
        return;
    QTemporaryDir folder;
    const QString closedFile = folder.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(files::saveAtomically(closedFile, "{}"));
    ASSERT_TRUE(QFile::setPermissions(closedFile, {}));
    const QString closedFolder = folder.filePath(QStringLiteral("shut"));
    ASSERT_TRUE(QDir().mkdir(closedFolder));
    ASSERT_TRUE(files::saveAtomically(closedFolder + QStringLiteral("/inside"), "{}"));
    ASSERT_TRUE(QFile::setPermissions(closedFolder, {}));

    const struct {
        const char* what;
        QString path;
        int error;
    } cases[] = {
        {"a file of mode 000", closedFile, EACCES},
        {"a file in a folder of mode 000", closedFolder + QStringLiteral("/inside"), EACCES},
        {"a path through a file", closedFile + QStringLiteral("/below"), ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = files::readRegularFile(c.path, 1024);
        ASSERT_TRUE(std::holds_alternative<files::UnreadFile>(result));
        EXPECT_FALSE(std::get<files::UnreadFile>(result).missing);
        EXPECT_EQ(std::get<files::UnreadFile>(result).reason, QString::fromLocal8Bit(std::strerror(c.error)));
    }

    // The key file of paired phones that may not be read is kept, never written over; writable
    // only, a save would replace it.
    const QString keys = folder.filePath(QStringLiteral("keys"));
    FileKeychain keychain(keys);
    ASSERT_TRUE(keychain.addItem({QStringLiteral("svc"), QStringLiteral("peer.a")}, QByteArray(32, 'a')));
    const QByteArray stored = contents(keychain.filePath());
    ASSERT_TRUE(QFile::setPermissions(keychain.filePath(), QFileDevice::WriteOwner));
    test::ConsoleCapture console;
    keychain.addItem({QStringLiteral("svc"), QStringLiteral("peer.b")}, QByteArray(32, 'b'));
    QStringList kept;
    for (const QString& name : entries(keys)) {
        const QString path = QDir(keys).filePath(name);
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        if (contents(path) == stored)
            kept.append(name);
    }
    EXPECT_EQ(kept.size(), 1) << entries(keys).join(u' ').toStdString();
    ASSERT_TRUE(
        QFile::setPermissions(closedFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

} // namespace
} // namespace vimo
