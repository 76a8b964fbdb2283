#include "platform/core/paths.h"
#include "platform/defaults/file_user_defaults_domains.h"
#include "platform/defaults/json_file_user_defaults.h"
#include "tests/fakes/console_capture.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <limits>

namespace vimo {
namespace {

const QString kKey = QStringLiteral("vimo_palette");

const std::vector<std::pair<QString, DefaultsValue>>& everyKind()
{
    static const std::vector<std::pair<QString, DefaultsValue>> values{
        {QStringLiteral("flag"), true},
        {QStringLiteral("count"), qint64(9'007'199'254'740'993LL)},
        {QStringLiteral("fraction"), 0.1 + 0.2},
        {QStringLiteral("text"), QStringLiteral("ocean • 🌊")},
        {QStringLiteral("bytes"), QByteArray("\x00\x01[]\xff", 5)},
        {QStringLiteral("names"), QStringList{QStringLiteral("a"), QString(), QStringLiteral("ü")}},
    };
    return values;
}

// The behaviour every domain shares, run on the in-memory fake and on the file adapter.
class DomainContract : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam())
            m_domain = std::make_unique<JsonFileUserDefaults>(m_folder.filePath(QStringLiteral("domain")));
        else
            m_domain = std::make_unique<test::InMemoryUserDefaults>();
    }
    UserDefaults& domain() { return *m_domain; }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_domain;
};

TEST_P(DomainContract, KeepsEveryKindApartAndReadsOtherKindsAsAbsent)
{
    for (const auto& [key, value] : everyKind())
        ASSERT_TRUE(domain().setValue(key, value));
    for (const auto& [key, value] : everyKind())
        EXPECT_EQ(domain().value(key), value) << key.toStdString();

    EXPECT_EQ(domain().boolean(QStringLiteral("flag")), true);
    EXPECT_EQ(domain().integer(QStringLiteral("count")), 9'007'199'254'740'993LL);
    EXPECT_EQ(domain().number(QStringLiteral("count")), 9'007'199'254'740'992.0);
    EXPECT_EQ(domain().number(QStringLiteral("fraction")), 0.1 + 0.2);
    EXPECT_EQ(domain().string(QStringLiteral("bytes")), std::nullopt);
    EXPECT_EQ(domain().data(QStringLiteral("text")), std::nullopt);
    EXPECT_EQ(domain().integer(QStringLiteral("fraction")), std::nullopt);
    EXPECT_EQ(domain().stringList(QStringLiteral("missing")), std::nullopt);
}

TEST_P(DomainContract, AnnouncesOnlyRealChanges)
{
    QSignalSpy changes(&domain(), &UserDefaults::valueChanged);
    EXPECT_TRUE(domain().setValue(kKey, QStringLiteral("ocean")));
    EXPECT_TRUE(domain().setValue(kKey, QStringLiteral("ocean")));
    EXPECT_TRUE(domain().setValue(kKey, QStringLiteral("neon")));
    EXPECT_TRUE(domain().setValue(kKey, qint64(1))); // same key, other kind: a change
    EXPECT_TRUE(domain().removeValue(kKey));
    EXPECT_TRUE(domain().removeValue(kKey));
    EXPECT_EQ(changes.count(), 4);
    for (const auto& arguments : changes)
        EXPECT_EQ(arguments.at(0).toString(), kKey);
}

TEST_P(DomainContract, RefusesNumbersNoFileCanHold)
{
    QSignalSpy changes(&domain(), &UserDefaults::valueChanged);
    EXPECT_FALSE(domain().setValue(kKey, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(domain().setValue(kKey, -std::numeric_limits<double>::infinity()));
    EXPECT_EQ(domain().value(kKey), std::nullopt);
    EXPECT_EQ(changes.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(InMemoryAndFile, DomainContract, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "File" : "InMemory"; });

TEST(InMemoryUserDefaults, AFailedWriteKeepsTheOldValueSilently)
{
    test::InMemoryUserDefaults domain;
    ASSERT_TRUE(domain.setValue(kKey, QStringLiteral("ocean")));
    QSignalSpy changes(&domain, &UserDefaults::valueChanged);
    domain.failWrites = true;
    EXPECT_FALSE(domain.setValue(kKey, QStringLiteral("neon")));
    EXPECT_FALSE(domain.removeValue(kKey));
    EXPECT_EQ(domain.string(kKey), QStringLiteral("ocean"));
    EXPECT_EQ(changes.count(), 0);
}

class JsonFileDomain : public ::testing::Test {
protected:
    QString folder() const { return m_root.filePath(QStringLiteral("app.vimolink.test")); }
    QString file() const { return QDir(folder()).filePath(QString::fromLatin1(JsonFileUserDefaults::kFileName)); }
    QStringList folderEntries() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }

    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeInPlace(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QTemporaryDir m_root;
};

TEST_F(JsonFileDomain, ValuesSurviveANewInstanceAndTheWriteLeavesNoTemporaryFile)
{
    {
        JsonFileUserDefaults writer(folder());
        for (const auto& [key, value] : everyKind())
            ASSERT_TRUE(writer.setValue(key, value));
    }
    EXPECT_EQ(folderEntries(),
        (QStringList{QString::fromLatin1(JsonFileUserDefaults::kFileName),
            QString::fromLatin1(JsonFileUserDefaults::kLockFileName)}));
    JsonFileUserDefaults reader(folder());
    for (const auto& [key, value] : everyKind())
        EXPECT_EQ(reader.value(key), value) << key.toStdString();
}

TEST_F(JsonFileDomain, SeesAnotherWritersChangesOnReloadAndAnnouncesThem)
{
    JsonFileUserDefaults ours(folder());
    ASSERT_TRUE(ours.setValue(kKey, QStringLiteral("ocean")));
    ASSERT_TRUE(ours.setValue(QStringLiteral("stays"), true));
    JsonFileUserDefaults theirs(folder());
    EXPECT_EQ(theirs.string(kKey), QStringLiteral("ocean"));

    QSignalSpy changes(&ours, &UserDefaults::valueChanged);
    ASSERT_TRUE(theirs.setValue(kKey, QStringLiteral("neon")));
    ASSERT_TRUE(theirs.setValue(QStringLiteral("added"), qint64(3)));
    // A read serves what is loaded; the file is looked at again when asked.
    EXPECT_EQ(ours.string(kKey), QStringLiteral("ocean"));
    ours.reloadIfChanged();
    EXPECT_EQ(ours.string(kKey), QStringLiteral("neon"));
    EXPECT_EQ(ours.integer(QStringLiteral("added")), 3);
    ASSERT_TRUE(changes.wait(1000));
    QStringList keys;
    for (const auto& arguments : changes)
        keys.append(arguments.at(0).toString());
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("added"), kKey}));

    // Our next write starts from what the other writer left, not from our stale copy, without
    // being asked to reload.
    ASSERT_TRUE(theirs.setValue(QStringLiteral("later"), qint64(4)));
    ASSERT_TRUE(ours.setValue(QStringLiteral("mine"), false));
    EXPECT_EQ(ours.integer(QStringLiteral("later")), 4);
    JsonFileUserDefaults fresh(folder());
    EXPECT_EQ(fresh.integer(QStringLiteral("added")), 3);
    EXPECT_EQ(fresh.integer(QStringLiteral("later")), 4);
    EXPECT_EQ(fresh.boolean(QStringLiteral("stays")), true);
}

TEST_F(JsonFileDomain, SeesAnInPlaceEditAnotherProcessesReplaceAndAFileRemovedBehindItsBack)
{
    JsonFileUserDefaults ours(folder());
    ASSERT_TRUE(ours.setValue(kKey, QStringLiteral("ocean")));
    writeInPlace(file(), R"({"vimo_palette": {"string": "sunset"}, "other": {"double": 2.5}})");
    ours.reloadIfChanged();
    EXPECT_EQ(ours.string(kKey), QStringLiteral("sunset"));
    EXPECT_EQ(ours.number(QStringLiteral("other")), 2.5);

    // Another program replaces the file atomically, as a second instance of ours would.
    QProcess other;
    other.start(QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
            QStringLiteral(
                "printf '%s' '{\"vimo_palette\": {\"string\": \"neon\"}}' > \"$1.tmp\" && mv \"$1.tmp\" \"$1\""),
            QStringLiteral("sh"), file()});
    ASSERT_TRUE(other.waitForFinished(10'000));
    ASSERT_EQ(other.exitCode(), 0);
    ours.reloadIfChanged();
    EXPECT_EQ(ours.string(kKey), QStringLiteral("neon"));
    EXPECT_EQ(ours.value(QStringLiteral("other")), std::nullopt);

    ASSERT_TRUE(QFile::remove(file()));
    ours.reloadIfChanged();
    EXPECT_EQ(ours.value(kKey), std::nullopt);
}

// Reads are reads: a file that turns bad behind a loaded domain is neither looked at nor warned
// about nor announced until the domain is asked to look again.
TEST_F(JsonFileDomain, AReadNeitherLooksAtTheFileNorMovesItNorSignals)
{
    JsonFileUserDefaults domain(folder());
    ASSERT_TRUE(domain.setValue(kKey, QStringLiteral("ocean")));
    writeInPlace(file(), "{not json");
    test::ConsoleCapture capture;
    QSignalSpy changes(&domain, &UserDefaults::valueChanged);
    QSignalSpy readability(&domain, &UserDefaults::readabilityChanged);
    EXPECT_EQ(domain.string(kKey), QStringLiteral("ocean"));
    EXPECT_TRUE(domain.canOpen());
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(readability.count(), 0);
    EXPECT_TRUE(capture.lines().isEmpty());
    EXPECT_EQ(contents(file()), "{not json");

    domain.reloadIfChanged();
    EXPECT_EQ(capture.lines().size(), 1);
    EXPECT_EQ(readability.count(), 1);
}

// A file this process read or wrote, then replaced whole by a broken copy (a hand edit missing one
// comma, a dotfiles merge behind a link): it is caught mid-change, not lost. What was read stays
// served, the file stays where it is and nothing is written over it (nor by another thread's
// object over the same file), it is said once, and all clears once it reads again.
TEST_F(JsonFileDomain, AFileBrokenAfterItWasReadIsKeptWithItsValuesUntilItReadsAgain)
{
    const QString groupFolder = m_root.filePath(QStringLiteral("group"));
    FileUserDefaultsDomains domains(folder(), groupFolder);
    UserDefaults& standard = domains.standard();
    ASSERT_TRUE(standard.setValue(QString::fromLatin1("vimo_link_device_id"), QStringLiteral("MAC-1")));
    ASSERT_TRUE(standard.setValue(kKey, QStringLiteral("ocean")));
    const QByteArray good = contents(file());
    QByteArray broken = good;
    broken.remove(broken.indexOf(",\n"), 1);
    const QString replacement = file() + QStringLiteral(".merge");
    writeInPlace(replacement, broken);
    ASSERT_TRUE(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(file()).constData()) == 0);

    test::ConsoleCapture capture;
    QSignalSpy readability(&standard, &UserDefaults::readabilityChanged);
    QSignalSpy changes(&standard, &UserDefaults::valueChanged);
    standard.reloadIfChanged();
    EXPECT_TRUE(standard.hasUnreadableStore());
    EXPECT_TRUE(standard.unreadableStoreReason().startsWith(file() + QStringLiteral(": ")));
    EXPECT_EQ(standard.string(kKey), QStringLiteral("ocean"));
    EXPECT_EQ(standard.string(QStringLiteral("vimo_link_device_id")), QStringLiteral("MAC-1"));
    EXPECT_EQ(readability.count(), 1);
    EXPECT_FALSE(standard.setValue(kKey, QStringLiteral("neon")));
    EXPECT_EQ(standard.string(kKey), QStringLiteral("ocean"));

    // The saves' own object over the same file, opened only now, knows the file was read.
    const std::unique_ptr<UserDefaultsDomains> saves = domains.openForAnotherThread();
    EXPECT_TRUE(saves->standard().hasUnreadableStore());
    EXPECT_FALSE(saves->standard().setValue(QStringLiteral("vimo_link_devices"), QByteArray("[]")));
    standard.reloadIfChanged();
    EXPECT_EQ(contents(file()), broken);
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("*.corrupt-*")}, QDir::Files), QStringList());
    EXPECT_EQ(capture.lines().filter(QStringLiteral("cannot be read")).size(), 2)
        << "once for each object: " << capture.lines().join(u'\n').toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 0);

    // Mended: read again, as it is now.
    writeInPlace(replacement, good);
    ASSERT_TRUE(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(file()).constData()) == 0);
    standard.reloadIfChanged();
    EXPECT_FALSE(standard.hasUnreadableStore());
    EXPECT_EQ(readability.count(), 2);
    ASSERT_TRUE(standard.setValue(kKey, QStringLiteral("neon")));
    EXPECT_TRUE(saves->standard().setValue(QStringLiteral("vimo_link_devices"), QByteArray("[]")));
    const JsonFileUserDefaults restarted(folder());
    EXPECT_EQ(restarted.string(QStringLiteral("vimo_link_device_id")), QStringLiteral("MAC-1"));
    EXPECT_EQ(restarted.string(kKey), QStringLiteral("neon"));
    EXPECT_EQ(restarted.data(QStringLiteral("vimo_link_devices")), QByteArray("[]"));
}

TEST_F(JsonFileDomain, AFileThatIsNotAPreferencesFileIsMovedAsideOnceAndNeverOverwritten)
{
    const QList<QByteArray> corruptFiles{"{not json", "[1, 2]", "\"ocean\"", ""};
    for (const QByteArray& corrupt : corruptFiles) {
        SCOPED_TRACE(corrupt.toStdString());
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder()));
        writeInPlace(file(), corrupt);

        test::ConsoleCapture capture;
        JsonFileUserDefaults domain(folder());
        EXPECT_EQ(domain.value(kKey), std::nullopt);
        EXPECT_EQ(domain.value(kKey), std::nullopt);
        ASSERT_EQ(capture.lines().size(), 1);
        EXPECT_TRUE(capture.lines().first().startsWith(QStringLiteral("🟡 [DEFAULTS] Unreadable preferences ")));

        const QStringList aside = QDir(folder()).entryList({QStringLiteral("preferences.json.corrupt-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(contents(QDir(folder()).filePath(aside.first())), corrupt);

        ASSERT_TRUE(domain.setValue(kKey, QStringLiteral("neon")));
        EXPECT_EQ(contents(QDir(folder()).filePath(aside.first())), corrupt);
        EXPECT_EQ(JsonFileUserDefaults(folder()).string(kKey), QStringLiteral("neon"));
    }
}

// A later version may store kinds or values this one cannot take: the rest of the domain stays
// readable, and the entry survives our next save as it was.
TEST_F(JsonFileDomain, AnEntryItCannotReadIsSkippedOnceAndWrittenBackUnchanged)
{
    const QByteArray entries[] = {
        R"({"date": 12345})",
        R"({"integer": 2.5})",
        R"({"integer": 123456789012345678901234})",
        R"("ocean")",
        R"({"string": 5})",
        R"({"data": "@@@"})",
        R"({"string": "a", "bool": true})",
    };
    for (const QByteArray& entry : entries) {
        SCOPED_TRACE(entry.toStdString());
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder()));
        writeInPlace(file(), R"({"vimo_palette": {"string": "ocean"}, "written_by_a_later_version": )" + entry + "}");
        const QJsonValue original = QJsonDocument::fromJson("[" + entry + "]").array().first();

        test::ConsoleCapture capture;
        JsonFileUserDefaults domain(folder());
        EXPECT_EQ(domain.string(kKey), QStringLiteral("ocean"));
        EXPECT_EQ(domain.value(QStringLiteral("written_by_a_later_version")), std::nullopt);
        ASSERT_TRUE(domain.setValue(QStringLiteral("mine"), true));
        ASSERT_EQ(capture.lines().size(), 1);
        EXPECT_TRUE(capture.lines().first().contains(QStringLiteral("written_by_a_later_version")));
        EXPECT_TRUE(QDir(folder()).entryList({QStringLiteral("*.corrupt-*")}, QDir::Files).isEmpty());

        const QJsonObject written = QJsonDocument::fromJson(contents(file())).object();
        EXPECT_EQ(written.value(QStringLiteral("written_by_a_later_version")), original);
        EXPECT_EQ(JsonFileUserDefaults(folder()).boolean(QStringLiteral("mine")), true);

        // A value of ours under the same key replaces it.
        ASSERT_TRUE(domain.setValue(QStringLiteral("written_by_a_later_version"), qint64(7)));
        EXPECT_EQ(JsonFileUserDefaults(folder()).integer(QStringLiteral("written_by_a_later_version")), 7);
    }
}

TEST_F(JsonFileDomain, OnlyARegularFileOfBoundedSizeIsReadAndSuchAFileIsNeverMovedOrOverwritten)
{
    const struct {
        const char* what;
        std::function<bool(const QString& path)> make;
    } cases[] = {
        {"a FIFO", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"a link to an endless device",
            [](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path); }},
        {"a folder", [](const QString& path) { return QDir().mkdir(path); }},
        {"a file of more than 16 MiB",
            [](const QString& path) {
                QFile big(path);
                return big.open(QIODevice::WriteOnly) && big.resize(JsonFileUserDefaults::kMaxFileBytes + 1);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder()));
        ASSERT_TRUE(c.make(file()));
        const QFileInfo before(file());

        test::ConsoleCapture capture;
        JsonFileUserDefaults domain(folder());
        EXPECT_EQ(domain.value(kKey), std::nullopt);
        EXPECT_FALSE(domain.canOpen());
        ASSERT_EQ(capture.lines().size(), 1);
        EXPECT_TRUE(capture.lines().first().startsWith(QStringLiteral("🟡 [DEFAULTS] Preferences ")));
        EXPECT_TRUE(capture.lines().first().contains(QStringLiteral("cannot be opened")));

        EXPECT_FALSE(domain.setValue(kKey, QStringLiteral("neon")));
        const QFileInfo after(file());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_EQ(after.size(), before.size());
        EXPECT_TRUE(QDir(folder()).entryList({QStringLiteral("*.corrupt-*")}, QDir::AllEntries).isEmpty());
    }
}

// Whatever keeps the file from being looked at or opened, but for its absence, leaves it possibly
// full of values: it counts as unreadable (nothing of it is served, nothing written over it), is
// warned about once however often it is looked at, and is read as soon as it can be.
TEST_F(JsonFileDomain, AFileThatCannotBeLookedAtOrOpenedIsKeptAndReadOnceItCanBe)
{
    if (test::ranAsUnprivilegedChild())
        return;
    const QFileDevice::Permissions ownerAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const struct {
        const char* what;
        bool folderMode; // else the file's
        QFileDevice::Permissions mode;
        QString warning;
    } cases[] = {
        {"a folder of mode 000", true, {}, QStringLiteral("cannot be looked at")},
        {"a folder that may be listed but not searched", true, QFileDevice::ReadOwner | QFileDevice::WriteOwner,
            QStringLiteral("cannot be looked at")},
        {"a file of mode 000", false, {}, QStringLiteral("cannot be opened")},
    };
    const QByteArray stored = R"({"vimo_palette": {"string": "ocean"}})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder()));
        writeInPlace(file(), stored);
        const QString locked = c.folderMode ? folder() : file();
        const QFileDevice::Permissions before = QFileInfo(locked).permissions();
        ASSERT_TRUE(QFile::setPermissions(locked, c.mode));

        test::ConsoleCapture capture;
        JsonFileUserDefaults domain(folder());
        EXPECT_TRUE(domain.hasUnreadableStore());
        EXPECT_FALSE(domain.canOpen());
        EXPECT_TRUE(domain.unreadableStoreReason().startsWith(file() + QStringLiteral(": ")))
            << domain.unreadableStoreReason().toStdString();
        EXPECT_EQ(domain.value(kKey), std::nullopt);
        EXPECT_FALSE(domain.setValue(kKey, QStringLiteral("neon")));
        domain.reloadIfChanged();
        domain.reloadIfChanged();
        EXPECT_TRUE(domain.hasUnreadableStore());
        EXPECT_EQ(capture.lines().filter(c.warning).size(), 1) << capture.lines().join(u'\n').toStdString();

        ASSERT_TRUE(QFile::setPermissions(locked, c.folderMode ? ownerAll : before));
        QSignalSpy changes(&domain, &UserDefaults::valueChanged);
        domain.reloadIfChanged();
        EXPECT_FALSE(domain.hasUnreadableStore());
        EXPECT_EQ(domain.unreadableStoreReason(), QString());
        EXPECT_EQ(domain.string(kKey), QStringLiteral("ocean"));
        ASSERT_TRUE(changes.wait(1000));
        EXPECT_EQ(changes.first().at(0).toString(), kKey);
        EXPECT_EQ(contents(file()), stored);
    }

    // A folder that may be searched but not written: a file that is not there is simply absent.
    QDir(folder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_TRUE(QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    JsonFileUserDefaults readOnly(folder());
    EXPECT_FALSE(readOnly.hasUnreadableStore());
    EXPECT_FALSE(readOnly.setValue(kKey, QStringLiteral("neon")));
    ASSERT_TRUE(QFile::setPermissions(folder(), ownerAll));
}

// Two programs that change one domain at the same time: each re-reads, changes and commits under
// the lock, so neither loses what the other wrote.
TEST_F(JsonFileDomain, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kKeysEach = 200;
    std::array<QProcess, 2> writers;
    const QString prefixes[] = {QStringLiteral("first-"), QStringLiteral("second-")};
    for (std::size_t i = 0; i < writers.size(); ++i)
        writers[i].start(QStringLiteral(VIMO_PROCESS_HELPER),
            {QStringLiteral("set-keys"), folder(), prefixes[i], QString::number(kKeysEach)});
    for (QProcess& writer : writers) {
        ASSERT_TRUE(writer.waitForFinished(60'000));
        EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardOutput().toStdString();
    }
    JsonFileUserDefaults domain(folder());
    QStringList missing;
    for (const QString& prefix : prefixes) {
        for (int i = 0; i < kKeysEach; ++i) {
            if (domain.integer(prefix + QString::number(i)) != i)
                missing << prefix + QString::number(i);
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " keys lost: " << missing.join(u' ').left(400).toStdString();
}

TEST_F(JsonFileDomain, NewFilesAndFoldersAreTheUsersAlone)
{
    const QString nested = QDir(m_root.filePath(QStringLiteral("made"))).filePath(QStringLiteral("domain"));
    JsonFileUserDefaults domain(nested);
    ASSERT_TRUE(domain.setValue(kKey, QStringLiteral("ocean")));
    const auto ownerOnlyFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    EXPECT_EQ(QFileInfo(m_root.filePath(QStringLiteral("made"))).permissions(), ownerOnlyFolder);
    EXPECT_EQ(QFileInfo(nested).permissions(), ownerOnlyFolder);
    for (const char* name : {JsonFileUserDefaults::kFileName, JsonFileUserDefaults::kLockFileName}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(QFileInfo(QDir(nested).filePath(QString::fromLatin1(name))).permissions(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    }
}

// Another program that holds the domain's lock (a stuck writer, a backup tool) never freezes a
// writer: the write waits a bounded time, fails, says why, and leaves the file as it was.
TEST_F(JsonFileDomain, AWriteWaitsForAnotherProgramsLockOnlyABoundedTime)
{
    JsonFileUserDefaults domain(folder());
    ASSERT_TRUE(domain.setValue(kKey, QStringLiteral("ocean")));
    const QByteArray stored = contents(file());
    const QString lockPath = QDir(folder()).filePath(QString::fromLatin1(JsonFileUserDefaults::kLockFileName));
    QProcess holder;
    holder.start(QStringLiteral("flock"),
        {QStringLiteral("-x"), QStringLiteral("-o"), lockPath, QStringLiteral("sleep"), QStringLiteral("30")});
    ASSERT_TRUE(holder.waitForStarted(10'000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const int probe = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC);
            const bool taken = ::flock(probe, LOCK_EX | LOCK_NB) != 0;
            ::close(probe);
            return taken;
        },
        10'000));

    domain.setLockWait(std::chrono::milliseconds(100));
    test::ConsoleCapture capture;
    EXPECT_FALSE(domain.setValue(kKey, QStringLiteral("neon")));
    holder.kill();
    holder.waitForFinished(10'000);
    EXPECT_EQ(domain.string(kKey), QStringLiteral("ocean"));
    EXPECT_EQ(contents(file()), stored);
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_TRUE(
        capture.lines().first().contains(QStringLiteral("another program has held its lock for more than 100 ms")))
        << capture.lines().first().toStdString();

    EXPECT_TRUE(domain.setValue(kKey, QStringLiteral("neon")));
}

TEST_F(JsonFileDomain, AFailedWriteWarnsAndKeepsTheStoredValue)
{
    ASSERT_TRUE(QDir().mkpath(m_root.path()));
    const QString blocker = m_root.filePath(QStringLiteral("not-a-folder"));
    writeInPlace(blocker, "x");
    JsonFileUserDefaults domain(QDir(blocker).filePath(QStringLiteral("domain")));

    test::ConsoleCapture capture;
    QSignalSpy changes(&domain, &UserDefaults::valueChanged);
    EXPECT_FALSE(domain.setValue(kKey, QStringLiteral("neon")));
    EXPECT_EQ(domain.value(kKey), std::nullopt);
    EXPECT_EQ(changes.count(), 0);
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_TRUE(capture.lines().first().startsWith(QStringLiteral("🟡 [DEFAULTS] Could not write ")));
}

// A value that would make the file larger than the reader takes is refused: the file on disk stays
// the last good one, and the domain goes on taking ordinary writes.
TEST_F(JsonFileDomain, AWriteThatWouldOutgrowWhatTheReaderTakesFailsAndKeepsTheLastGoodFile)
{
    JsonFileUserDefaults domain(folder());
    ASSERT_TRUE(domain.setValue(kKey, QStringLiteral("ocean")));
    const QByteArray good = contents(file());
    const QString listKey = QStringLiteral("vimo_link_devices");
    // Data are kept in base 64: three quarters of the bound already take more than all of it.
    const QByteArray huge(JsonFileUserDefaults::kMaxFileBytes / 4 * 3 + 1024, 'x');

    test::ConsoleCapture capture;
    QSignalSpy changes(&domain, &UserDefaults::valueChanged);
    EXPECT_FALSE(domain.setValue(listKey, huge));
    EXPECT_EQ(domain.value(listKey), std::nullopt);
    EXPECT_EQ(contents(file()), good);
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_TRUE(capture.lines().first().startsWith(QStringLiteral("🟡 [DEFAULTS] Not writing ")));
    EXPECT_TRUE(capture.lines().first().contains(listKey));

    EXPECT_TRUE(domain.setValue(listKey, QByteArray("[]")));
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 1);
    const JsonFileUserDefaults reopened(folder());
    EXPECT_TRUE(reopened.canOpen());
    EXPECT_EQ(reopened.string(kKey), QStringLiteral("ocean"));
    EXPECT_EQ(reopened.data(listKey), QByteArray("[]"));
}

TEST_F(JsonFileDomain, OpensOnlyWhereTheFolderCanBeMadeAndTheFileReadAndMakesNothingToFindOut)
{
    EXPECT_TRUE(JsonFileUserDefaults(folder()).canOpen());
    EXPECT_FALSE(QFileInfo::exists(folder()));

    const QString blocker = m_root.filePath(QStringLiteral("plain-file"));
    writeInPlace(blocker, "x");
    EXPECT_FALSE(JsonFileUserDefaults(QDir(blocker).filePath(QStringLiteral("domain"))).canOpen());

    if (test::ranAsUnprivilegedChild())
        return;
    ASSERT_TRUE(QDir().mkpath(folder()));
    writeInPlace(file(), "{}");
    ASSERT_TRUE(QFile::setPermissions(file(), QFileDevice::Permissions()));
    EXPECT_FALSE(JsonFileUserDefaults(folder()).canOpen());
}

TEST(FileUserDefaultsDomains, LiveUnderTheConfigFolderAndLoseTheAppGroupWhenItCannotBeOpened)
{
    const auto domains = FileUserDefaultsDomains::forThisBuild();
    ASSERT_TRUE(domains->standard().setValue(kKey, QStringLiteral("ocean")));
    UserDefaults* group = domains->appGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->setValue(kKey, QStringLiteral("neon")));
    EXPECT_TRUE(QFile::exists(QDir(paths::appGroupDirectory()).filePath(QStringLiteral("preferences.json"))));
    EXPECT_TRUE(paths::appGroupDirectory().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));

    QTemporaryDir root;
    const QString blocker = root.filePath(QStringLiteral("plain-file"));
    QFile(blocker).open(QIODevice::WriteOnly);
    FileUserDefaultsDomains blocked(
        root.filePath(QStringLiteral("standard")), QDir(blocker).filePath(QStringLiteral("group")));
    EXPECT_EQ(blocked.appGroup(), nullptr);
    EXPECT_TRUE(blocked.standard().setValue(kKey, QStringLiteral("vimo")));

    // Looking the App Group up, as every card does, makes no folder.
    FileUserDefaultsDomains untouched(
        root.filePath(QStringLiteral("standard")), root.filePath(QStringLiteral("group")));
    EXPECT_NE(untouched.appGroup(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("group"))));
}

} // namespace
} // namespace vimo
