#include "model/device_identity.h"
#include "model/device_repository.h"
#include "platform/cloud/sqlite_cloud_database.h"
#include "tests/fakes/console_capture.h"
#include "tests/fakes/fake_cloud_database.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/device_builder.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <limits>

namespace vimo {
namespace {

using test::device;
using test::runTask;
using Request = test::FakeCloudDatabase::Request;

const QString kMain = QStringLiteral("main");
const QString kSnapshotType = QStringLiteral("DeviceSnapshot");

CloudError networkError(const QString& description = QStringLiteral("The network is down"))
{
    return CloudError(CloudErrorCode::networkFailure, description);
}

CloudRecord directoryListing(const CloudList& names)
{
    CloudRecord record(QStringLiteral("DeviceDirectory"), kMain);
    record.setValue(QStringLiteral("deviceRecordNames"), names);
    return record;
}

CloudRecord directoryListing(const QStringList& names)
{
    return directoryListing(toCloudList(names));
}

class DeviceRepositoryTest : public ::testing::Test {
protected:
    test::InMemoryUserDefaults defaults;
    DeviceIdentity identity{defaults};
    std::shared_ptr<test::FakeCloudDatabase> cloud = std::make_shared<test::FakeCloudDatabase>();
    std::shared_ptr<DeviceRepository> repository =
        DeviceRepository::create(DevicePersistence(defaults), cloud, identity, QStringLiteral("iCloud.test.vimo"));
    test::ConsoleCapture console;

    QStringList listedNames() const
    {
        const auto stored = cloud->storedRecord(kMain);
        return stored ? DeviceRepository::deviceRecordNames(*stored) : QStringList();
    }
    void list(const QStringList& names) { cloud->putRecord(directoryListing(names)); }
    void store(const DeviceSnapshot& snapshot) { cloud->putRecord(DeviceRepository::record(snapshot)); }
    CloudDiagnostics diagnosticsOf(QString status, QString user, qint64 directory, qint64 fetched, QString error)
    {
        return {std::move(status), std::move(user), QStringLiteral("iCloud.test.vimo"), identity.id(),
                QStringLiteral("none"), fetched, directory, std::move(error)};
    }
};

// Record form

TEST(DeviceRecord, WritesTheRequiredFieldsAndOnlyThePresentOptionalOnes)
{
    DeviceSnapshot bare = device(QStringLiteral("phone"), 12.5, 250, DeviceType::iPhone, QStringLiteral("iPhone"));
    const CloudRecord record = DeviceRepository::record(bare);
    EXPECT_EQ(record.recordType(), QStringLiteral("DeviceSnapshot"));
    EXPECT_EQ(record.recordName(), QStringLiteral("phone"));
    const QMap<QString, CloudValue> expected{
        {QStringLiteral("name"), QStringLiteral("iPhone")},     {QStringLiteral("type"), QStringLiteral("iPhone")},
        {QStringLiteral("batteryLevel"), qint64(250)},          // written unchanged
        {QStringLiteral("batteryState"), QStringLiteral("unplugged")}, {QStringLiteral("updatedAt"), CloudDate{12.5}},
    };
    EXPECT_EQ(record.fields(), expected);
    EXPECT_EQ(record.changedKeys(), QSet<QString>(expected.keyBegin(), expected.keyEnd()));

    const CloudRecord full = DeviceRepository::record(test::fullDevice());
    EXPECT_EQ(full.fields().size(), 9);
    EXPECT_EQ(*full.valueAs<QString>(QStringLiteral("seenOn")), test::fullDevice().seenOn);
}

TEST(DeviceRecord, ReadsBackWhatItWrote)
{
    for (const DeviceSnapshot& snapshot :
         {test::fullDevice(), device(QStringLiteral("mac"), 0, -1, DeviceType::mac, QStringLiteral("Mac"))}) {
        CloudRecord stored(kSnapshotType, snapshot.id, DeviceRepository::record(snapshot).fields());
        EXPECT_EQ(DeviceRepository::snapshot(stored), snapshot) << snapshot.id.toStdString();
    }
}

TEST(DeviceRecord, ReadsLevelsAsClampedIntegers)
{
    const struct {
        CloudValue stored;
        std::optional<qint64> level;
    } cases[] = {
        {qint64(250), 100},
        {qint64(100), 100},
        {qint64(0), 0},
        {qint64(-7), -1},
        {std::numeric_limits<qint64>::min(), -1},
        {42.9, 42},
        {-0.5, 0}, // cut toward zero first
        {-1.5, -1},
        {100.7, 100},
        {1e300, 100},
        {-std::numeric_limits<double>::infinity(), -1},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {QStringLiteral("50"), std::nullopt},
        {CloudDate{50}, std::nullopt},
    };
    for (const auto& [stored, level] : cases) {
        CloudRecord record = DeviceRepository::record(device(QStringLiteral("x")));
        record.setValue(QStringLiteral("batteryLevel"), stored);
        const auto snapshot = DeviceRepository::snapshot(record);
        EXPECT_EQ(snapshot ? std::optional(snapshot->batteryLevel) : std::nullopt, level) << stored.index();
    }
}

TEST(DeviceRecord, GivesNoReadingWithoutEveryRequiredFieldOfItsKind)
{
    const CloudRecord good = DeviceRepository::record(test::fullDevice());
    const std::pair<const char*, CloudValue> wrongKinds[] = {
        {"name", qint64(1)},
        {"type", qint64(1)},
        {"batteryState", CloudList{}},
        {"updatedAt", 700'000'000.0}, // a plain number is no date
        // a time that no save could write back
        {"updatedAt", CloudDate{std::numeric_limits<double>::infinity()}},
        {"updatedAt", CloudDate{-std::numeric_limits<double>::infinity()}},
        {"updatedAt", CloudDate{std::numeric_limits<double>::quiet_NaN()}},
    };
    for (const auto& [key, value] : wrongKinds) {
        CloudRecord wrong = good;
        wrong.setValue(QString::fromLatin1(key), value);
        EXPECT_FALSE(DeviceRepository::snapshot(wrong)) << key;

        QMap<QString, CloudValue> fields = good.fields();
        fields.remove(QString::fromLatin1(key));
        EXPECT_FALSE(DeviceRepository::snapshot(CloudRecord(kSnapshotType, QStringLiteral("x"), fields))) << key;
    }
}

TEST(DeviceRecord, ReadsUnknownCaseNamesAsUnknownAndOddOptionalFieldsAsAbsent)
{
    CloudRecord record = DeviceRepository::record(test::fullDevice());
    record.setValue(QStringLiteral("type"), QStringLiteral("Mac"));
    record.setValue(QStringLiteral("batteryState"), QStringLiteral("discharging"));
    record.setValue(QStringLiteral("detail"), qint64(3));
    record.setValue(QStringLiteral("appVersion"), CloudList{QStringLiteral("1.4")});
    const auto snapshot = DeviceRepository::snapshot(record);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->type, DeviceType::unknown);
    EXPECT_EQ(snapshot->batteryState, DeviceBatteryState::unknown);
    EXPECT_FALSE(snapshot->detail);
    EXPECT_FALSE(snapshot->appVersion);
    EXPECT_EQ(snapshot->systemVersion, test::fullDevice().systemVersion);
}

TEST(DeviceRecord, ReadsTheStringsOfTheDirectoryList)
{
    EXPECT_EQ(DeviceRepository::deviceRecordNames(directoryListing(CloudList{
                  QStringLiteral("a"), qint64(3), QStringLiteral("b"), CloudDate{1}, QStringLiteral("a")})),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}));
    CloudRecord odd(QStringLiteral("DeviceDirectory"), kMain);
    EXPECT_TRUE(DeviceRepository::deviceRecordNames(odd).isEmpty());
    odd.setValue(QStringLiteral("deviceRecordNames"), QStringLiteral("a"));
    EXPECT_TRUE(DeviceRepository::deviceRecordNames(odd).isEmpty());
}

// Upload

TEST_F(DeviceRepositoryTest, TheFirstUploadMakesTheDirectoryAndALaterOneLeavesIt)
{
    EXPECT_TRUE(runTask(repository->fetchAll()).isEmpty());
    EXPECT_EQ(cloud->requestCount(Request::fetchRecords), 0);

    const DeviceSnapshot mac = device(QStringLiteral("mac-1"), 100, 87, DeviceType::mac, QStringLiteral("Mac"));
    runTask(repository->upload(mac));
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("mac-1")});
    EXPECT_EQ(cloud->storedRecord(QStringLiteral("mac-1"))->recordType(), kSnapshotType);
    ASSERT_EQ(cloud->modifyCalls.size(), 2);
    // The name is listed before its record exists: a fetch that the record's push starts finds it.
    EXPECT_EQ(cloud->modifyCalls[0].recordsToSave.value(0).recordName(), kMain);
    EXPECT_EQ(cloud->modifyCalls[1].recordsToSave.value(0).recordName(), QStringLiteral("mac-1"));

    runTask(repository->upload(mac));
    EXPECT_EQ(cloud->modifyCalls.size(), 3); // the record only: the directory already lists it
    EXPECT_EQ(runTask(repository->fetchAll()), DeviceList{mac});
    EXPECT_TRUE(console.lines().isEmpty());
}

TEST_F(DeviceRepositoryTest, AFailedUploadIsRetriedOnceWithoutTheOptionalFieldsTheServerKeeps)
{
    DeviceSnapshot earlier = test::fullDevice();
    store(earlier);
    list({earlier.id});
    DeviceSnapshot now = test::fullDevice();
    now.detail = QStringLiteral("Connected to MacBook Air");
    now.batteryLevel = 60;
    cloud->failRecord(Request::modifyRecords, now.id, CloudError(CloudErrorCode::invalidArguments, QStringLiteral("Too big")));

    runTask(repository->upload(now));

    EXPECT_EQ(console.lines(), QStringList{QStringLiteral("🟡 [SYNC] Retrying upload without optional fields: Too big")});
    ASSERT_EQ(cloud->modifyCalls.size(), 2);
    const CloudRecord retried = cloud->modifyCalls.at(1).recordsToSave.at(0);
    EXPECT_FALSE(retried.value(QStringLiteral("detail")));
    EXPECT_FALSE(retried.value(QStringLiteral("seenOn")));
    EXPECT_TRUE(retried.value(QStringLiteral("systemVersion")));
    const auto stored = DeviceRepository::snapshot(*cloud->storedRecord(now.id));
    EXPECT_EQ(stored->batteryLevel, 60);
    EXPECT_EQ(stored->detail, earlier.detail);
    EXPECT_EQ(stored->seenOn, earlier.seenOn);
}

TEST_F(DeviceRepositoryTest, AFailedUploadThrowsTheLastErrorAndLogsIt)
{
    const struct {
        const char* name;
        DeviceSnapshot snapshot;
        int failures;
        QStringList lines;
        int modifyCalls;
    } cases[] = {
        {"no optional fields: no retry", device(QStringLiteral("bare")), 1,
         {QStringLiteral("🟡 [SYNC] CloudKit upload failed: failure 1")}, 2},
        {"the retry fails too", test::fullDevice(), 2,
         {QStringLiteral("🟡 [SYNC] Retrying upload without optional fields: failure 1"),
          QStringLiteral("🟡 [SYNC] CloudKit upload failed: failure 2")},
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud->modifyCalls.clear();
        console.clear();
        for (int i = 1; i <= c.failures; ++i)
            cloud->failRecord(Request::modifyRecords, c.snapshot.id, networkError(QStringLiteral("failure %1").arg(i)));
        try {
            runTask(repository->upload(c.snapshot));
            ADD_FAILURE() << "no error";
        } catch (const CloudError& error) {
            EXPECT_EQ(error.description(), QStringLiteral("failure %1").arg(c.failures));
        }
        EXPECT_EQ(console.lines(), c.lines);
        EXPECT_EQ(cloud->modifyCalls.size(), c.modifyCalls); // the directory's save, then the record's
        EXPECT_FALSE(cloud->storedRecord(c.snapshot.id));
    }
}

TEST_F(DeviceRepositoryTest, AnUploadWhoseDirectoryCannotBeUpdatedFails)
{
    const DeviceSnapshot mac = device(QStringLiteral("mac-1"));
    // The directory cannot be read, or its save fails for this record alone.
    cloud->failRequests(Request::fetchRecord, networkError(QStringLiteral("offline")));
    EXPECT_THROW(runTask(repository->upload(mac)), CloudError);
    cloud->failRecord(Request::modifyRecords, kMain, CloudError(CloudErrorCode::serviceUnavailable, QStringLiteral("busy")));
    EXPECT_THROW(runTask(repository->upload(mac)), CloudError);

    EXPECT_EQ(console.lines(), (QStringList{QStringLiteral("🟡 [SYNC] CloudKit upload failed: offline"),
                                            QStringLiteral("🟡 [SYNC] CloudKit upload failed: busy")}));
    EXPECT_TRUE(listedNames().isEmpty());
}

// Fetch

TEST_F(DeviceRepositoryTest, FetchReturnsTheListedReadingsNewestFirstAndCleansTheDirectory)
{
    const DeviceSnapshot older = device(QStringLiteral("a"), 10);
    const DeviceSnapshot newer = device(QStringLiteral("c"), 20);
    store(older);
    store(newer);
    store(device(QStringLiteral("placeholder"), 30));
    CloudRecord malformed = DeviceRepository::record(device(QStringLiteral("bad"), 40));
    malformed.setValue(QStringLiteral("batteryLevel"), QStringLiteral("50"));
    cloud->putRecord(malformed);
    list({QStringLiteral("placeholder"), QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("gone"), QStringLiteral("bad"),
          QStringLiteral("watch-main"), QStringLiteral("c")});

    EXPECT_EQ(runTask(repository->fetchAll()), (DeviceList{newer, older}));

    // Legacy and missing names are gone; duplicates and unreadable records stay listed.
    EXPECT_EQ(listedNames(), (QStringList{QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("bad"), QStringLiteral("c")}));
    EXPECT_TRUE(cloud->storedRecord(QStringLiteral("placeholder")));
    EXPECT_EQ(cloud->requestCount(Request::fetchRecords), 1);
}

TEST_F(DeviceRepositoryTest, FetchSkipsRecordsThatFailOtherwiseAndKeepsTheirNames)
{
    store(device(QStringLiteral("a"), 10));
    store(device(QStringLiteral("b"), 10));
    store(device(QStringLiteral("c"), 10));
    list({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    cloud->failRecord(Request::fetchRecords, QStringLiteral("b"), networkError());

    const DeviceList fetched = runTask(repository->fetchAll());
    // Equal times keep the order of the fetch.
    EXPECT_EQ(fetched, (DeviceList{device(QStringLiteral("a"), 10), device(QStringLiteral("c"), 10)}));
    EXPECT_EQ(listedNames().size(), 3);
    EXPECT_EQ(cloud->modifyCalls.size(), 0);
}

TEST_F(DeviceRepositoryTest, FetchThrowsWhenTheDirectoryOrTheBatchFailsButNotWhenTheCleanupDoes)
{
    store(device(QStringLiteral("a"), 10));
    list({QStringLiteral("a"), QStringLiteral("placeholder"), QStringLiteral("gone")});

    cloud->failRequests(Request::fetchRecord, networkError());
    EXPECT_THROW(runTask(repository->fetchAll()), CloudError);
    cloud->failRequests(Request::fetchRecords, networkError());
    EXPECT_THROW(runTask(repository->fetchAll()), CloudError);
    EXPECT_EQ(listedNames().size(), 2); // the legacy cleanup ran before the batch failed

    list({QStringLiteral("a"), QStringLiteral("placeholder"), QStringLiteral("gone")});
    cloud->modifyCalls.clear();
    cloud->failRequests(Request::modifyRecords, networkError(), 2); // both removals
    EXPECT_EQ(runTask(repository->fetchAll()), DeviceList{device(QStringLiteral("a"), 10)});
    EXPECT_EQ(cloud->modifyCalls.size(), 2);
    EXPECT_EQ(listedNames().size(), 3);
    EXPECT_TRUE(console.lines().isEmpty());
}

// Delete

TEST_F(DeviceRepositoryTest, DeleteRemovesTheRecordAndItsNameEvenWhenTheRecordIsGone)
{
    store(device(QStringLiteral("a")));
    list({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});

    runTask(repository->deleteRecord(QStringLiteral("a")));
    runTask(repository->deleteRecord(QStringLiteral("b"))); // listed, but has no record
    EXPECT_FALSE(cloud->storedRecord(QStringLiteral("a")));
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("c")});

    cloud->storage().records.remove(kMain);
    runTask(repository->deleteRecord(QStringLiteral("c"))); // no directory: nothing to remove from
}

TEST_F(DeviceRepositoryTest, DeleteThrowsEveryOtherFailure)
{
    store(device(QStringLiteral("a")));
    list({QStringLiteral("a")});

    cloud->failRequests(Request::modifyRecords, networkError());
    EXPECT_THROW(runTask(repository->deleteRecord(QStringLiteral("a"))), CloudError);
    cloud->failRecord(Request::modifyRecords, QStringLiteral("a"), CloudError(CloudErrorCode::serviceUnavailable, QStringLiteral("busy")));
    EXPECT_THROW(runTask(repository->deleteRecord(QStringLiteral("a"))), CloudError);
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("a")});

    cloud->failRecord(Request::modifyRecords, kMain, networkError());
    EXPECT_THROW(runTask(repository->deleteRecord(QStringLiteral("a"))), CloudError);
    EXPECT_FALSE(cloud->storedRecord(QStringLiteral("a")));
    EXPECT_TRUE(console.lines().isEmpty());
}

// Subscription

TEST_F(DeviceRepositoryTest, EnsuresTheSubscriptionOnlyWhenItCannotBeFound)
{
    runTask(repository->ensureSubscription());
    const CloudSubscription made = cloud->storage().subscriptions.value(QStringLiteral("vimo-device-changes"));
    EXPECT_EQ(made.recordType, kSnapshotType);
    EXPECT_EQ(made.firesOn.toInt(), 7);

    runTask(repository->ensureSubscription());
    EXPECT_EQ(cloud->requestCount(Request::saveSubscription), 1);

    cloud->failRequests(Request::fetchSubscription, networkError());
    runTask(repository->ensureSubscription());
    EXPECT_EQ(cloud->requestCount(Request::saveSubscription), 2);
    EXPECT_TRUE(console.lines().isEmpty());

    cloud->storage().subscriptions.clear();
    cloud->failRequests(Request::saveSubscription, networkError(QStringLiteral("no route")));
    runTask(repository->ensureSubscription());
    EXPECT_EQ(console.lines(), QStringList{QStringLiteral("🟡 [SYNC] CloudKit push subscription failed: no route")});
}

// Diagnostics

TEST_F(DeviceRepositoryTest, DescribesAnAvailableAccountAndCountsBeforeAndAfterTheCleanup)
{
    EXPECT_EQ(runTask(repository->diagnostics()),
              diagnosticsOf(QStringLiteral("available"), cloud->storage().userRecordName, 0, 0, QStringLiteral("none")));

    for (const char* id : {"phone", "pad", "watch"})
        cloud->putRecord(DeviceRepository::record(test::device(QString::fromLatin1(id))));
    cloud->putRecord(DeviceRepository::record(test::device(QStringLiteral("placeholder"))));
    CloudRecord directory(QStringLiteral("DeviceDirectory"), QStringLiteral("main"));
    directory.setValue(QStringLiteral("deviceRecordNames"),
                       toCloudList({QStringLiteral("phone"), QStringLiteral("macbook-main"), QStringLiteral("pad"),
                                    QStringLiteral("placeholder"), QStringLiteral("watch")}));
    cloud->putRecord(directory);

    EXPECT_EQ(runTask(repository->diagnostics()).lastDirectoryCount, 5);
    const CloudDiagnostics next = runTask(repository->diagnostics());
    EXPECT_EQ(next.lastDirectoryCount, 3);
    EXPECT_EQ(next.lastFetchRecordCount, 3);
    EXPECT_TRUE(console.lines().isEmpty());
}

TEST_F(DeviceRepositoryTest, KeepsTheFirstFailureAndStillRunsEveryStep)
{
    const CloudError offline(CloudErrorCode::networkFailure, QStringLiteral("offline"));
    const CloudError busy(CloudErrorCode::serviceUnavailable, QStringLiteral("busy"));
    const QString user = cloud->storage().userRecordName;
    const struct {
        const char* name;
        std::function<void()> arrange;
        CloudDiagnostics result;
    } cases[] = {
        {"no account, nothing fails", [&] { cloud->status = CloudAccountStatus::noAccount; },
         diagnosticsOf(QStringLiteral("noAccount"), QStringLiteral("unknown"), 0, 0, QStringLiteral("none"))},
        {"no account, the directory fails",
         [&] {
             cloud->status = CloudAccountStatus::noAccount;
             cloud->failRequests(Request::fetchRecord, offline, 2);
         },
         diagnosticsOf(QStringLiteral("noAccount"), QStringLiteral("unknown"), 0, 0, QStringLiteral("offline"))},
        {"the account request fails first",
         [&] {
             cloud->failRequests(Request::accountStatus, busy);
             cloud->failRequests(Request::fetchRecord, offline, 2);
         },
         diagnosticsOf(QStringLiteral("unknown"), QStringLiteral("unknown"), 0, 0, QStringLiteral("busy"))},
        {"the user cannot be read", [&] { cloud->failRequests(Request::userRecordName, busy); },
         diagnosticsOf(QStringLiteral("available"), QStringLiteral("unknown"), 0, 0, QStringLiteral("busy"))},
        {"only the fetch fails",
         [&] {
             CloudRecord directory(QStringLiteral("DeviceDirectory"), QStringLiteral("main"));
             directory.setValue(QStringLiteral("deviceRecordNames"), toCloudList({QStringLiteral("phone")}));
             cloud->putRecord(directory);
             cloud->failRequests(Request::fetchRecords, offline);
         },
         diagnosticsOf(QStringLiteral("available"), user, 1, 0, QStringLiteral("offline"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloud = std::make_shared<test::FakeCloudDatabase>();
        repository = DeviceRepository::create(DevicePersistence(defaults), cloud, identity, QStringLiteral("iCloud.test.vimo"));
        c.arrange();
        EXPECT_EQ(runTask(repository->diagnostics()), c.result);
        EXPECT_EQ(cloud->requestCount(Request::fetchRecord), 2); // the directory, then the fetch's own read
    }
    EXPECT_TRUE(console.lines().isEmpty());
}

TEST_F(DeviceRepositoryTest, ADatabaseFileThatCannotBeOpenedShowsAsUndeterminedWithItsError)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cloud.sqlite"));
    ASSERT_TRUE(QDir().mkpath(path)); // a folder in its place
    repository = DeviceRepository::create(DevicePersistence(defaults), std::make_shared<SqliteCloudDatabase>(path),
                                          identity, QStringLiteral("iCloud.test.vimo"));

    const CloudDiagnostics diagnostics = runTask(repository->diagnostics());
    EXPECT_EQ(diagnostics.accountStatus, QStringLiteral("couldNotDetermine"));
    EXPECT_EQ(diagnostics.userRecordName, QStringLiteral("unknown"));
    // A sentence for a person; the path and the database's words are for the console.
    EXPECT_EQ(diagnostics.lastError, QStringLiteral("The cloud database cannot be found"));
}

// Overlapping work

TEST_F(DeviceRepositoryTest, AnUploadOutlivesItsOwnerAndAFetchOverlapsIt)
{
    store(device(QStringLiteral("phone"), 5));
    list({QStringLiteral("phone")});
    cloud->hold(Request::modifyRecords);
    auto upload = repository->upload(device(QStringLiteral("mac"), 9));
    ASSERT_EQ(cloud->waitingCount(), 1);

    EXPECT_EQ(runTask(repository->fetchAll()), DeviceList{device(QStringLiteral("phone"), 5)});
    repository.reset(); // the owner is gone; the upload keeps what it needs
    cloud->release();
    runTask(std::move(upload));
    EXPECT_EQ(listedNames(), (QStringList{QStringLiteral("phone"), QStringLiteral("mac")}));
}

} // namespace
} // namespace vimo
