// Another device's record with a name of megabytes, met by a computer whose preferences are real
// files, on each kind of cloud database: it is refused, the files stay readable, and the next start
// keeps this computer's id.
#include "platform/cloud/postgres_cloud_database.h"
#include "platform/cloud/sqlite_cloud_database.h"
#include "platform/defaults/file_user_defaults_domains.h"
#include "platform/launch/launch_arguments.h"
#include "tests/fakes/console_capture.h"
#include "tests/store/store_fixture.h"
#include "tests/support/postgres_server.h"
#include "tests/support/required_service.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace vimo {
namespace {

using OpenDatabase = std::function<std::shared_ptr<CloudDatabase>()>;

// Far more than the preferences files may hold once kept there.
constexpr qsizetype kHugeNameLength = 14'000'000;

void publish(CloudDatabase& otherDevice, const QList<DeviceSnapshot>& devices)
{
    QList<CloudRecord> records;
    QStringList names;
    for (const DeviceSnapshot& device : devices) {
        records.append(DeviceRepository::record(device));
        names.append(device.id);
    }
    CloudRecord directory(QString::fromLatin1(DeviceRepository::kDirectoryRecordType), QStringLiteral("main"));
    directory.setValue(QString::fromLatin1(DeviceRepository::kDirectoryField), toCloudList(names));
    records.append(directory);
    const CloudModifyResult result = test::runTask(otherDevice.modifyRecords(records, {}));
    for (const auto& failure : result.saveResults)
        ASSERT_FALSE(failure.has_value()) << failure->description().toStdString();
}

void meetAnOversizedRecordAndRestart(const OpenDatabase& open)
{
    overrideScreenshotModeForTesting(false);
    const QTemporaryDir preferences;
    const QString standardFolder = preferences.filePath(QStringLiteral("standard"));
    const QString appGroupFolder = preferences.filePath(QStringLiteral("group"));
    const auto files = [&] { return std::make_unique<FileUserDefaultsDomains>(standardFolder, appGroupFolder); };

    const DeviceSnapshot phone = test::device(
        QStringLiteral("PHONE"), test::StoreRig::kStart, 64, DeviceType::iPhone, QStringLiteral("Phone"));
    DeviceSnapshot huge = test::device(QStringLiteral("HUGE"), test::StoreRig::kStart, 30, DeviceType::iPad);
    huge.name = QString(kHugeNameLength, QChar(u'n'));
    publish(*open(), {phone, huge});

    QString id;
    {
        test::ConsoleCapture capture;
        test::StoreRig computer(open(), files());
        MacDeviceStore& store = computer.makeStore();
        id = store.deviceID();
        store.sync(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !store.isSyncing(); }, 60'000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !computer.alerts.isEvaluating(); }, 10'000));
        computer.waitForSaves();

        EXPECT_EQ(test::StoreRig::idsOf(store.devices()), (QStringList{id, phone.id}));
        // Said by each fetch: the sync's and the diagnostics' of a forced sync.
        EXPECT_FALSE(capture.lines().filter(QStringLiteral("Skipped the cloud record HUGE")).isEmpty())
            << capture.lines().join(u'\n').toStdString();
        for (const QString& folder : {standardFolder, appGroupFolder}) {
            const QFileInfo file(QDir(folder).filePath(QString::fromLatin1(JsonFileUserDefaults::kFileName)));
            EXPECT_TRUE(file.isFile()) << file.filePath().toStdString();
            EXPECT_LT(file.size(), 64 * 1024) << file.filePath().toStdString();
        }
    }

    // The next start reads the same id and the saved list.
    test::StoreRig restarted(open(), files());
    MacDeviceStore& store = restarted.makeStore();
    EXPECT_EQ(store.deviceID(), id);
    EXPECT_EQ(test::StoreRig::idsOf(store.devices()), (QStringList{id, phone.id}));
    overrideScreenshotModeForTesting(std::nullopt);
}

// Hundreds of other devices, each within the bound of a record, would make a list larger than the
// preferences files may hold: the list kept here is what fits its budget, so both files hold it
// and the next start shows it.
TEST(OversizedRecord, ManyLargeRecordsStillLeaveASavedList)
{
    overrideScreenshotModeForTesting(false);
    const QTemporaryDir folder;
    const QString cloudPath = folder.filePath(QStringLiteral("cloud.sqlite"));
    const QString standardFolder = folder.filePath(QStringLiteral("standard"));
    const QString appGroupFolder = folder.filePath(QStringLiteral("group"));
    const auto files = [&] { return std::make_unique<FileUserDefaultsDomains>(standardFolder, appGroupFolder); };

    // A control character takes six bytes in JSON: some 37 KB a record, 22 MB for 600.
    const QString text(DeviceRepository::kMaxTextLength, QChar(0x01));
    QList<DeviceSnapshot> others;
    for (int i = 0; i < 600; ++i) {
        DeviceSnapshot other = test::device(QStringLiteral("OTHER-%1").arg(i, 3, 10, QLatin1Char('0')),
            test::StoreRig::kStart - 60 - i, 50, DeviceType::iPhone, text.left(1000) + QString::number(i));
        other.detail = other.seenOn = other.systemVersion = other.appVersion = text;
        others.append(other);
    }
    publish(*std::make_shared<SqliteCloudDatabase>(cloudPath), others);

    DeviceList kept;
    {
        test::ConsoleCapture capture;
        test::StoreRig computer(std::make_shared<SqliteCloudDatabase>(cloudPath), files());
        MacDeviceStore& store = computer.makeStore();
        store.sync(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !store.isSyncing(); }, 120'000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !computer.alerts.isEvaluating(); }, 10'000));
        computer.waitForSaves();
        kept = store.devices();
        EXPECT_GT(kept.size(), 20);
        EXPECT_LT(kept.size(), 300);
        EXPECT_EQ(kept.first().id, store.deviceID());
        EXPECT_EQ(capture.lines().filter(QStringLiteral("Kept the newest")).size(), 1)
            << capture.lines().join(u'\n').toStdString();
        FileUserDefaultsDomains domains(standardFolder, appGroupFolder);
        EXPECT_EQ(DevicePersistence(domains.standard()).load(), kept);
        EXPECT_EQ(WidgetCacheService(domains).load(), kept);
    }

    test::StoreRig restarted(std::make_shared<SqliteCloudDatabase>(cloudPath), files());
    EXPECT_EQ(restarted.makeStore().devices(), kept);
    overrideScreenshotModeForTesting(std::nullopt);
}

TEST(OversizedRecord, OnTheFileDatabase)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cloud.sqlite"));
    meetAnOversizedRecordAndRestart([&] { return std::make_shared<SqliteCloudDatabase>(path); });
}

TEST(OversizedRecord, OnAPostgresServer)
{
    test::PostgresServer server;
    VIMO_REQUIRE_SERVICE(server.isRunning(), "PostgreSQL: " << server.problem().toStdString());
    const QString database = server.createDatabase();
    ASSERT_FALSE(database.isEmpty());
    meetAnOversizedRecordAndRestart([&] { return std::make_shared<PostgresCloudDatabase>(server.uri(database)); });
}

} // namespace
} // namespace vimo
