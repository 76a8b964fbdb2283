// The file database says what kind of failure it met, for the sentence a person is shown; the
// description keeps the database's own words.
#include "platform/cloud/sqlite_cloud_database.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <pwd.h>
#include <unistd.h>

namespace vimo {
namespace {

CloudFailure failureOfAFetch(const QString& path)
{
    SqliteCloudDatabase database(path);
    try {
        test::runTask(database.fetchRecord(QStringLiteral("main")));
    } catch (const CloudError& error) {
        return error.failure();
    }
    ADD_FAILURE() << "the fetch did not fail";
    return CloudFailure::unspecified;
}

TEST(CloudFailureKinds, TheFileDatabaseNamesWhatWentWrong)
{
    const QTemporaryDir folder;
    const QString damaged = folder.filePath(QStringLiteral("damaged.sqlite"));
    QFile garbage(damaged);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(8'192, 'x'));
    garbage.close();
    // A file where the database's folder should be: the folder cannot be made, the file not found.
    const QString blocker = folder.filePath(QStringLiteral("blocker"));
    QFile plain(blocker);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    EXPECT_EQ(failureOfAFetch(damaged), CloudFailure::damaged);
    EXPECT_EQ(failureOfAFetch(blocker + QStringLiteral("/cloud.sqlite")), CloudFailure::notFound);
    // A record that is not there is no failure of the database.
    EXPECT_EQ(failureOfAFetch(folder.filePath(QStringLiteral("fine.sqlite"))), CloudFailure::unspecified);
}

// The kind of failure of a fetch from path, made by the helper process under a wrapper command.
std::optional<CloudFailure> failureOfAFetchIn(const QStringList& wrapper, const QString& path)
{
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList command
        = wrapper + QStringList{QStringLiteral(VIMO_PROCESS_HELPER), QStringLiteral("fetch-failure"), path};
    helper.start(command.first(), command.mid(1));
    if (!helper.waitForFinished(60'000) || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        return std::nullopt;
    // Console lines come first on the same output; the kind is the last line.
    return CloudFailure(helper.readAllStandardOutput().trimmed().split('\n').last().toInt());
}

// Runs the rest of the command where folder is a read-only medium: a read-only bind of it in a
// mount namespace of its own (a user namespace too when not run as root).
QStringList onAReadOnlyMedium(const QString& folder)
{
    return {QStringLiteral("unshare"), ::geteuid() == 0 ? QStringLiteral("-m") : QStringLiteral("-rm"),
        QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" \"$0\" && exec \"$@\""), folder};
}

// Runs the rest of the command as a user who may read the folder but not write in it. File modes
// do not bind the super-user: run as root, that is "nobody".
QStringList withoutWriteAccess()
{
    if (::geteuid() == 0)
        return {QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--")};
    return {QStringLiteral("env")};
}

// A cloud file on a read-only medium or in a write-protected folder, where SQLite cannot make the
// log's index beside it, is a read-only database, not a missing one; a file that really is missing
// there still cannot be found.
TEST(CloudFailureKinds, AnExistingFileThatCannotBeWrittenBesideIsReadOnlyNotMissing)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/cloud.sqlite");
    {
        SqliteCloudDatabase database(path);
        CloudRecord record(QStringLiteral("DeviceDirectory"), QStringLiteral("main"));
        record.setValue(QStringLiteral("deviceRecordNames"), toCloudList({QStringLiteral("phone")}));
        QList<CloudRecord> records{record};
        test::runTask(database.modifyRecords(records, {}));
    }
    QThreadPool::globalInstance()->waitForDone(); // the last connection closes on a worker
    ASSERT_FALSE(QFileInfo::exists(path + QStringLiteral("-shm")));
    const QString missing = folder + QStringLiteral("/other.sqlite");

    // The medium first: its bind needs nothing of the modes below.
    EXPECT_EQ(failureOfAFetchIn(onAReadOnlyMedium(folder), path), CloudFailure::readOnly);
    EXPECT_EQ(failureOfAFetchIn(onAReadOnlyMedium(folder), missing), CloudFailure::notFound);

    const auto readAndEnter = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(root.path(), readAndEnter | QFileDevice::WriteOwner));
    if (::geteuid() == 0) {
        // The folder stays root's; the file is the user's own.
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_TRUE(nobody);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_TRUE(QFile::setPermissions(folder, readAndEnter | QFileDevice::WriteOwner));
    } else {
        ASSERT_TRUE(QFile::setPermissions(folder, readAndEnter));
    }
    EXPECT_EQ(failureOfAFetchIn(withoutWriteAccess(), path), CloudFailure::readOnly);
    EXPECT_EQ(failureOfAFetchIn(withoutWriteAccess(), missing), CloudFailure::notFound);
    QFile::setPermissions(folder, readAndEnter | QFileDevice::WriteOwner);
}

} // namespace
} // namespace vimo
