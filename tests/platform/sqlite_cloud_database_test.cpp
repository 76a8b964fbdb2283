#include "platform/cloud/sqlite_cloud_database.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <limits>

namespace vimo {
namespace {

using test::runTask;

CloudRecord sample(const QString& name, CloudValue value = qint64(1))
{
    CloudRecord record(QStringLiteral("DeviceSnapshot"), name);
    record.setValue(QStringLiteral("value"), std::move(value));
    return record;
}

class SqliteCloudDatabaseTest : public ::testing::Test {
protected:
    QTemporaryDir directory;
    QString file = directory.filePath(QStringLiteral("cloud.sqlite"));
};

TEST_F(SqliteCloudDatabaseTest, FindsItsFileInTheEnvironmentOrTheDataFolder)
{
    const QByteArray previous = qgetenv(SqliteCloudDatabase::kPathVariable);
    qunsetenv(SqliteCloudDatabase::kPathVariable);
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(SqliteCloudDatabase::defaultPath(), dataHome + QStringLiteral("/VimoLink/cloud.sqlite"));

    const QString elsewhere = directory.filePath(QStringLiteral("nested/shared.sqlite"));
    qputenv(SqliteCloudDatabase::kPathVariable, elsewhere.toUtf8());
    EXPECT_EQ(SqliteCloudDatabase::defaultPath(), elsewhere);
    qputenv(SqliteCloudDatabase::kPathVariable, previous);
    if (previous.isEmpty())
        qunsetenv(SqliteCloudDatabase::kPathVariable);

    // The first request makes the folder, for the user alone, and the file.
    SqliteCloudDatabase database(elsewhere);
    EXPECT_EQ(runTask(database.accountStatus()), CloudAccountStatus::available);
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    const QFile::Permissions folder = QFileInfo(QFileInfo(elsewhere).absolutePath()).permissions();
    EXPECT_TRUE(folder.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_FALSE(folder & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                           QFile::WriteOther | QFile::ExeOther));
}

TEST_F(SqliteCloudDatabaseTest, AFileThatCannotBeOpenedFailsEveryRequestWithADescription)
{
    // A folder where the file should be.
    ASSERT_TRUE(QDir().mkpath(file));
    SqliteCloudDatabase database(file);

    EXPECT_EQ(runTask(database.accountStatus()), CloudAccountStatus::couldNotDetermine);
    for (const auto& request : std::initializer_list<std::function<void()>>{
             [&] { runTask(database.fetchRecord(QStringLiteral("main"))); },
             [&] { runTask(database.fetchRecords({QStringLiteral("main")})); },
             [&] { runTask(database.modifyRecords({sample(QStringLiteral("a"))}, {})); },
             [&] { runTask(database.userRecordName()); },
             [&] { runTask(database.registerForPushes()); },
         }) {
        try {
            request();
            ADD_FAILURE() << "a request succeeded";
        } catch (const CloudError& error) {
            EXPECT_EQ(error.code(), CloudErrorCode::serviceUnavailable);
            EXPECT_TRUE(error.description().contains(file)) << error.description().toStdString();
        }
    }
}

TEST_F(SqliteCloudDatabaseTest, RefusesNumbersItCouldNotGiveBack)
{
    SqliteCloudDatabase database(file);
    const CloudModifyResult result = runTask(database.modifyRecords(
        {sample(QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN()),
         sample(QStringLiteral("inf"), CloudList{CloudDate{std::numeric_limits<double>::infinity()}}),
         sample(QStringLiteral("fine"), 1.5)},
        {}));
    for (const char* name : {"nan", "inf"}) {
        const auto failure = result.saveResults.value(QString::fromLatin1(name));
        ASSERT_TRUE(failure.has_value()) << name;
        EXPECT_EQ(failure->code(), CloudErrorCode::invalidArguments);
    }
    EXPECT_FALSE(result.saveResults.value(QStringLiteral("fine")).has_value());
    EXPECT_THROW(runTask(database.fetchRecord(QStringLiteral("nan"))), CloudError);
}

TEST_F(SqliteCloudDatabaseTest, KeepsRecordsAndTheUserAcrossRestarts)
{
    QString user;
    {
        SqliteCloudDatabase first(file);
        user = runTask(first.userRecordName());
        runTask(first.modifyRecords({sample(QStringLiteral("kept"))}, {}));
    }
    SqliteCloudDatabase again(file);
    EXPECT_EQ(runTask(again.userRecordName()), user);
    EXPECT_TRUE(user.startsWith(u'_')) << user.toStdString();
    EXPECT_EQ(runTask(again.fetchRecord(QStringLiteral("kept"))).fields(), sample(QStringLiteral("kept")).fields());
}

TEST_F(SqliteCloudDatabaseTest, OverlappingWritersOfTwoDevicesAllSucceed)
{
    SqliteCloudDatabase mac(file);
    SqliteCloudDatabase phone(file);
    runTask(mac.accountStatus()); // the file exists before the rush

    std::vector<QCoro::Task<CloudModifyResult>> writes;
    for (int i = 0; i < 16; ++i) {
        SqliteCloudDatabase& device = i % 2 ? mac : phone;
        writes.push_back(device.modifyRecords({sample(QStringLiteral("r%1").arg(i % 4), qint64(i))}, {}));
    }
    for (auto& write : writes) {
        const CloudModifyResult result = runTask(std::move(write));
        ASSERT_EQ(result.saveResults.size(), 1);
        EXPECT_FALSE(result.saveResults.cbegin()->has_value());
    }
    EXPECT_EQ(runTask(mac.fetchRecords({QStringLiteral("r0"), QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")})).size(), 4);
}

TEST_F(SqliteCloudDatabaseTest, ItsPollDeliversAnotherDevicesChangeWithinAboutASecond)
{
    SqliteCloudDatabase mac(file);
    SqliteCloudDatabase phone(file);
    runTask(mac.saveSubscription({QStringLiteral("vimo-device-changes"), QStringLiteral("DeviceSnapshot")}));
    runTask(mac.registerForPushes());
    runTask(mac.registerForPushes()); // once is enough; a second call changes nothing
    QSignalSpy pushes(&mac, &CloudDatabase::pushReceived);

    runTask(phone.modifyRecords({sample(QStringLiteral("phone"))}, {}));
    // The one test that lets the timer run: bounded well above the poll interval.
    EXPECT_TRUE(pushes.wait(5000));
    EXPECT_EQ(pushes.count(), 1);
}

} // namespace
} // namespace vimo
