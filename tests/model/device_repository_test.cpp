#include "model/device_identity.h"
#include "model/device_repository.h"
#include "platform/cloud/sqlite_cloud_database.h"
#include "tests/fakes/console_capture.h"
#include "tests/fakes/fake_cloud_database.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/device_builder.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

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

// What another writer of the shared file can do to it, outside this code.
void plantSql(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

QByteArray storedValue(const QString& path, const char* recordName, const char* key)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* query = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(
        sqlite3_prepare_v2(db, "SELECT value FROM fields WHERE record_name = ?1 AND key = ?2", -1, &query, nullptr),
        SQLITE_OK);
    sqlite3_bind_text(query, 1, recordName, -1, SQLITE_STATIC);
    sqlite3_bind_text(query, 2, key, -1, SQLITE_STATIC);
    QByteArray value;
    if (sqlite3_step(query) == SQLITE_ROW)
        value = QByteArray(static_cast<const char*>(sqlite3_column_blob(query, 0)), sqlite3_column_bytes(query, 0));
    sqlite3_finalize(query);
    sqlite3_close(db);
    return value;
}

class DeviceRepositoryTest : public ::testing::Test {
protected:
    DeviceRepositoryTest() { identity.settle(); }

    test::InMemoryUserDefaults defaults;
    DeviceIdentity identity{defaults};
    std::shared_ptr<test::FakeCloudDatabase> cloud = std::make_shared<test::FakeCloudDatabase>();
    std::shared_ptr<DeviceRepository> repository
        = DeviceRepository::create(DevicePersistence(defaults), cloud, identity, QStringLiteral("iCloud.test.vimo"));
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
        return {std::move(status), std::move(user), QStringLiteral("iCloud.test.vimo"), *identity.id(),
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
        {QStringLiteral("name"), QStringLiteral("iPhone")},
        {QStringLiteral("type"), QStringLiteral("iPhone")},
        {QStringLiteral("batteryLevel"), qint64(250)}, // written unchanged
        {QStringLiteral("batteryState"), QStringLiteral("unplugged")},
        {QStringLiteral("updatedAt"), CloudDate{12.5}},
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

// The bound says characters, and counts them: code points, as the databases count them where they
// apply it. A type or state too long to be read names no case, as a long misspelt one does.
TEST(DeviceRecord, CountsTheTextBoundInCharacters)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xA7"); // one character, two UTF-16 units
    const auto repeated = [](const QString& text, qsizetype times) {
        QString result;
        for (qsizetype i = 0; i < times; ++i)
            result += text;
        return result;
    };
    const struct {
        const char* what;
        QString text;
        bool read;
    } cases[] = {
        {"1,024 letters", QString(1024, QChar(u'a')), true},
        {"1,024 emoji", repeated(emoji, 1024), true},
        {"1,023 letters and a lone surrogate", QString(1023, QChar(u'a')) + QChar(0xD83C), true},
        {"1,025 emoji", repeated(emoji, 1025), false},
        {"1,025 letters", QString(1025, QChar(u'a')), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceSnapshot named = test::fullDevice();
        named.name = c.text;
        EXPECT_EQ(
            DeviceRepository::snapshot(DeviceRepository::record(named)), c.read ? std::optional(named) : std::nullopt);
        DeviceSnapshot id = test::fullDevice();
        id.id = c.text;
        EXPECT_EQ(DeviceRepository::snapshot(DeviceRepository::record(id)).has_value(), c.read);
    }

    CloudRecord bounded = DeviceRepository::record(test::fullDevice());
    bounded.markOverlong(QStringLiteral("type"));
    bounded.markOverlong(QStringLiteral("batteryState"));
    const auto snapshot = DeviceRepository::snapshot(bounded);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->type, DeviceType::unknown);
    EXPECT_EQ(snapshot->batteryState, DeviceBatteryState::unknown);
    bounded.markOverlong(QStringLiteral("seenOn"));
    EXPECT_EQ(DeviceRepository::overlongText(bounded), QStringLiteral("seenOn"));
    EXPECT_FALSE(DeviceRepository::snapshot(bounded));
}

TEST(DeviceRecord, ReadsTheStringsOfTheDirectoryList)
{
    EXPECT_EQ(DeviceRepository::deviceRecordNames(directoryListing(
                  CloudList{QStringLiteral("a"), qint64(3), QStringLiteral("b"), CloudDate{1}, QStringLiteral("a")})),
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
    EXPECT_EQ(cloud->requestCount(Request::fetchRecords), 1); // only this computer's own record
    EXPECT_EQ(cloud->modifyCalls.size(), 0);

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
    cloud->failRecord(
        Request::modifyRecords, now.id, CloudError(CloudErrorCode::invalidArguments, QStringLiteral("Too big")));

    runTask(repository->upload(now));

    EXPECT_EQ(
        console.lines(), QStringList{QStringLiteral("🟡 [SYNC] Retrying upload without optional fields: Too big")});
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
    cloud->failRecord(
        Request::modifyRecords, kMain, CloudError(CloudErrorCode::serviceUnavailable, QStringLiteral("busy")));
    EXPECT_THROW(runTask(repository->upload(mac)), CloudError);

    EXPECT_EQ(console.lines(),
        (QStringList{QStringLiteral("🟡 [SYNC] CloudKit upload failed: offline"),
            QStringLiteral("🟡 [SYNC] CloudKit upload failed: busy")}));
    EXPECT_TRUE(listedNames().isEmpty());
}

// Another writer left the directory's list in a form this reader cannot take. Reading it as empty
// is right, but an upload must never write that emptiness back over everyone's names: it fails as
// damaged and leaves the field as it is. Values of a list that are no names are kept.
TEST_F(DeviceRepositoryTest, AnUploadNeverWritesBackADirectoryListItCouldNotRead)
{
    const QString field = QStringLiteral("deviceRecordNames");
    const CloudList mixed{QStringLiteral("phone"), qint64(7), QStringLiteral("watch")};
    const struct {
        const char* what;
        CloudRecord directory;
        std::optional<CloudList> listedAfter; // none: the upload fails and the field stays as it was
    } cases[] = {
        {"a text in place of the list",
            [&] {
                CloudRecord directory(QStringLiteral("DeviceDirectory"), kMain);
                directory.setValue(field, QStringLiteral("phone,watch"));
                return directory;
            }(),
            std::nullopt},
        {"a list the database could not read", CloudRecord(QStringLiteral("DeviceDirectory"), kMain, {}, {field}),
            std::nullopt},
        {"a list mixing names and other values", directoryListing(mixed),
            CloudList{QStringLiteral("phone"), qint64(7), QStringLiteral("watch"), QStringLiteral("mac")}},
        {"no list at all", CloudRecord(QStringLiteral("DeviceDirectory"), kMain), CloudList{QStringLiteral("mac")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        console.clear();
        // A computer of its own: what an earlier case said is said again.
        repository = DeviceRepository::create(
            DevicePersistence(defaults), cloud, identity, QStringLiteral("iCloud.test.vimo"));
        cloud->putRecord(c.directory);
        cloud->storage().records.remove(QStringLiteral("mac"));

        std::optional<CloudError> failure;
        try {
            runTask(repository->upload(device(QStringLiteral("mac"))));
        } catch (const CloudError& error) {
            failure = error;
        }
        const CloudRecord after = *cloud->storedRecord(kMain);
        if (c.listedAfter) {
            EXPECT_FALSE(failure);
            EXPECT_EQ(after.value(field) ? std::get<CloudList>(*after.value(field)) : CloudList{}, *c.listedAfter);
            EXPECT_TRUE(cloud->storedRecord(QStringLiteral("mac")));
        } else {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->failure(), CloudFailure::damaged);
            EXPECT_EQ(after.fields(), c.directory.fields());
            EXPECT_EQ(after.unreadableKeys(), c.directory.unreadableKeys());
            EXPECT_EQ(console.lines().size(), 1);
        }
    }

    // Removals keep what is no name, and change nothing in a list they cannot read.
    cloud->putRecord(directoryListing(mixed));
    runTask(repository->deleteRecords({QStringLiteral("phone")}));
    EXPECT_EQ(std::get<CloudList>(*cloud->storedRecord(kMain)->value(field)),
        (CloudList{qint64(7), QStringLiteral("watch")}));
    const CloudRecord unreadable(QStringLiteral("DeviceDirectory"), kMain, {}, {field});
    cloud->putRecord(unreadable);
    runTask(repository->deleteRecords({QStringLiteral("watch")}));
    EXPECT_TRUE(cloud->storedRecord(kMain)->isUnreadable(field));
}

// The same over the file database, whose list another writer damaged.
TEST_F(DeviceRepositoryTest, AnUploadLeavesADamagedListOfTheFileDatabaseAsItIs)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cloud.sqlite"));
    const auto file = std::make_shared<SqliteCloudDatabase>(path);
    repository
        = DeviceRepository::create(DevicePersistence(defaults), file, identity, QStringLiteral("iCloud.test.vimo"));
    for (const char* name : {"phone", "watch", "ipad"})
        runTask(repository->upload(device(QString::fromLatin1(name))));
    plantSql(path, "UPDATE fields SET value = CAST('[[1,\"phone\"],[1,' AS BLOB) WHERE record_name = 'main'");
    const QByteArray before = storedValue(path, "main", "deviceRecordNames");

    try {
        runTask(repository->upload(device(QStringLiteral("mac"))));
        ADD_FAILURE() << "the upload went through";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.failure(), CloudFailure::damaged);
    }
    EXPECT_EQ(storedValue(path, "main", "deviceRecordNames"), before);
    EXPECT_TRUE(runTask(file->fetchRecord(kMain)).isUnreadable(QStringLiteral("deviceRecordNames")));
}

// Computers started together: C has listed its name, and B's fetch prunes it as a name without a
// record just before C saves that record. C's upload lists it again once the record exists.
TEST_F(DeviceRepositoryTest, ANamePrunedWhileItsRecordWasBeingSavedIsListedAgain)
{
    const auto otherComputer = std::make_shared<test::FakeCloudDatabase>(cloud->sharedStorage());
    const auto b = DeviceRepository::create(
        DevicePersistence(defaults), otherComputer, identity, QStringLiteral("iCloud.test.vimo"));
    list({QStringLiteral("C")}); // C's upload has listed its name
    cloud->hold(Request::modifyRecords);
    auto uploadOfC = repository->upload(device(QStringLiteral("C")));
    ASSERT_EQ(cloud->waitingCount(), 1); // C's record save waits

    runTask(b->upload(device(QStringLiteral("B"))));
    EXPECT_EQ(runTask(b->fetchAll()), DeviceList{device(QStringLiteral("B"))});
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("B")}); // C pruned: no record yet

    cloud->release();
    runTask(std::move(uploadOfC));
    EXPECT_EQ(listedNames(), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(runTask(b->fetchAll()).size(), 2);

    // An upload never lists a name twice.
    runTask(repository->upload(device(QStringLiteral("C"))));
    EXPECT_EQ(listedNames(), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
}

// Computers started together, as a large directory is fetched: X lists its name and, while the
// fetch that found X's record missing is about to prune it, saves that record. The prune leaves X
// listed and still takes out the name whose record is really gone.
TEST_F(DeviceRepositoryTest, APruneKeepsANameWhoseRecordWasSavedBeforeTheDirectoryIsWritten)
{
    const auto computerX = DeviceRepository::create(DevicePersistence(defaults),
        std::make_shared<test::FakeCloudDatabase>(cloud->sharedStorage()), identity,
        QStringLiteral("iCloud.test.vimo"));
    const DeviceSnapshot phone = device(QStringLiteral("phone"), 10);
    const DeviceSnapshot x = device(QStringLiteral("X"), 20);
    store(phone);
    list({phone.id, x.id, QStringLiteral("gone")}); // X has listed itself; its record is not saved yet

    cloud->hold(Request::fetchRecords);
    auto fetch = repository->fetchAll();
    ASSERT_EQ(cloud->waitingCount(), 1); // the batch, after the directory was read
    cloud->hold(Request::fetchRecord);
    cloud->release(Request::fetchRecords); // X and "gone" are found missing
    QCoreApplication::processEvents();
    // The prune waits to read the directory it writes.
    ASSERT_EQ(cloud->waitingCount(), 1);
    ASSERT_EQ(cloud->requestCount(Request::fetchRecord), 2);

    runTask(computerX->upload(x));
    EXPECT_EQ(listedNames(), (QStringList{phone.id, x.id, QStringLiteral("gone")}));

    cloud->release();
    EXPECT_EQ(runTask(std::move(fetch)), DeviceList{phone});
    EXPECT_EQ(listedNames(), (QStringList{phone.id, x.id}));
    EXPECT_EQ(runTask(repository->fetchAll()), (DeviceList{x, phone}));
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
    list({QStringLiteral("placeholder"), QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("gone"),
        QStringLiteral("bad"), QStringLiteral("watch-main"), QStringLiteral("c")});

    EXPECT_EQ(runTask(repository->fetchAll()), (DeviceList{newer, older}));

    // Legacy and missing names are gone; duplicates and unreadable records stay listed.
    EXPECT_EQ(listedNames(),
        (QStringList{QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("bad"), QStringLiteral("c")}));
    EXPECT_TRUE(cloud->storedRecord(QStringLiteral("placeholder")));
    // The batch, and the looks whether "gone" is still missing just before and after the directory
    // is written.
    EXPECT_EQ(cloud->requestCount(Request::fetchRecords), 3);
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

// Another device's record with a text of megabytes would be kept in the local stores, whose files
// the reader then refuses: such a record is skipped, said once per fetch, and stays listed.
TEST_F(DeviceRepositoryTest, FetchSkipsARecordWithATextLongerThanTheBoundAndSaysSo)
{
    const QString atBound(DeviceRepository::kMaxTextLength, QChar(u'é'));
    const QString overBound = atBound + u'x';
    const auto withText = [](DeviceSnapshot snapshot, const char* key, const QString& text) {
        const QString field = QString::fromLatin1(key);
        if (field == u"recordName")
            snapshot.id = text;
        else if (field == u"name")
            snapshot.name = text;
        else if (field == u"detail")
            snapshot.detail = text;
        else if (field == u"seenOn")
            snapshot.seenOn = text;
        else if (field == u"systemVersion")
            snapshot.systemVersion = text;
        else
            snapshot.appVersion = text;
        return snapshot;
    };
    for (const char* key : {"recordName", "name", "detail", "seenOn", "systemVersion", "appVersion"}) {
        SCOPED_TRACE(key);
        console.clear();
        const DeviceSnapshot fine = device(QStringLiteral("fine"), 20);
        const DeviceSnapshot longest = withText(device(QStringLiteral("longest"), 10), key, atBound);
        const DeviceSnapshot tooLong = withText(device(QStringLiteral("too-long"), 30), key, overBound);
        store(fine);
        store(longest);
        store(tooLong);
        list({fine.id, longest.id, tooLong.id});

        EXPECT_EQ(runTask(repository->fetchAll()), (DeviceList{fine, longest}));
        EXPECT_EQ(listedNames(), (QStringList{fine.id, longest.id, tooLong.id}));
        ASSERT_EQ(console.lines().size(), 1);
        EXPECT_TRUE(console.lines().first().startsWith(QStringLiteral("🟡 [SYNC] Skipped the cloud record ")));
        EXPECT_TRUE(console.lines().first().contains(
            QStringLiteral("\"%1\" is longer than 1024 characters").arg(QString::fromLatin1(key))));
        EXPECT_LT(console.lines().first().size(), 200); // the record's name is shown shortened
        EXPECT_FALSE(DeviceRepository::snapshot(*cloud->storedRecord(tooLong.id)));
    }
}

// Delete

TEST_F(DeviceRepositoryTest, DeleteRemovesTheRecordAndItsNameEvenWhenTheRecordIsGone)
{
    store(device(QStringLiteral("a")));
    list({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});

    runTask(repository->deleteRecords({QStringLiteral("a")}));
    runTask(repository->deleteRecords({QStringLiteral("b")})); // listed, but has no record
    EXPECT_FALSE(cloud->storedRecord(QStringLiteral("a")));
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("c")});

    cloud->storage().records.remove(kMain);
    runTask(repository->deleteRecords({QStringLiteral("c")})); // no directory: nothing to remove from
}

// Thousands of expired devices: their records go in one request and their names in one save of
// the directory. A record that cannot be deleted keeps its name, and the others still go.
TEST_F(DeviceRepositoryTest, DeletesABatchInOneRequestAndOneDirectorySave)
{
    QStringList expired;
    for (int i = 0; i < 2000; ++i) {
        expired.append(QStringLiteral("old-%1").arg(i));
        store(device(expired.last()));
    }
    const QString stuck = expired.at(1000);
    list(QStringList{QStringLiteral("phone")} + expired + QStringList{QStringLiteral("watch")});
    store(device(QStringLiteral("phone")));
    cloud->failRecord(
        Request::modifyRecords, stuck, CloudError(CloudErrorCode::serviceUnavailable, QStringLiteral("busy")));

    EXPECT_THROW(runTask(repository->deleteRecords(expired + QStringList{QStringLiteral("never-was")})), CloudError);

    ASSERT_EQ(cloud->modifyCalls.size(), 2);
    EXPECT_EQ(cloud->modifyCalls.at(0).recordNamesToDelete.size(), 2001);
    EXPECT_EQ(cloud->modifyCalls.at(1).recordsToSave.size(), 1); // the directory
    EXPECT_EQ(cloud->requestCount(Request::fetchRecord), 1);
    EXPECT_EQ(listedNames(), (QStringList{QStringLiteral("phone"), stuck, QStringLiteral("watch")}));
    EXPECT_EQ(cloud->storage().records.size(), 3); // phone, the stuck one and the directory
}

TEST_F(DeviceRepositoryTest, DeleteThrowsEveryOtherFailure)
{
    store(device(QStringLiteral("a")));
    list({QStringLiteral("a")});

    cloud->failRequests(Request::modifyRecords, networkError());
    EXPECT_THROW(runTask(repository->deleteRecords({QStringLiteral("a")})), CloudError);
    cloud->failRecord(Request::modifyRecords, QStringLiteral("a"),
        CloudError(CloudErrorCode::serviceUnavailable, QStringLiteral("busy")));
    EXPECT_THROW(runTask(repository->deleteRecords({QStringLiteral("a")})), CloudError);
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("a")});

    cloud->failRecord(Request::modifyRecords, kMain, networkError());
    EXPECT_THROW(runTask(repository->deleteRecords({QStringLiteral("a")})), CloudError);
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
        repository = DeviceRepository::create(
            DevicePersistence(defaults), cloud, identity, QStringLiteral("iCloud.test.vimo"));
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
