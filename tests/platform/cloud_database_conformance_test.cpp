// What every cloud database adapter promises its callers, checked against the fake, the SQLite
// file and a PostgreSQL server alike.
#include "platform/cloud/postgres_cloud_database.h"
#include "platform/cloud/sqlite_cloud_database.h"
#include "tests/fakes/fake_cloud_database.h"
#include "tests/support/postgres_server.h"
#include "tests/support/required_service.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <limits>

namespace vimo {
namespace {

using test::runTask;

// Makes databases of one user; each one stands for another device.
class CloudBackend {
public:
    virtual ~CloudBackend() = default;
    virtual std::shared_ptr<CloudDatabase> makeDevice() = 0;
    // Lets the pushes that are due reach the device.
    virtual void deliverPushes(CloudDatabase& device) = 0;
    // The service the backend needs, when it could not be started.
    virtual QString missingService() const { return {}; }
    // Why the backend cannot serve otherwise, if it cannot.
    virtual QString problem() const { return {}; }
    // Whether requests run on a thread of the adapter's own rather than the caller's.
    virtual bool fetchesOnAWorker() const { return true; }
};

class FakeBackend final : public CloudBackend {
public:
    std::shared_ptr<CloudDatabase> makeDevice() override
    {
        return std::make_shared<test::FakeCloudDatabase>(m_storage);
    }
    void deliverPushes(CloudDatabase&) override { } // the fake pushes at once
    bool fetchesOnAWorker() const override { return false; }

private:
    std::shared_ptr<test::FakeCloudStorage> m_storage = std::make_shared<test::FakeCloudStorage>();
};

class SqliteBackend final : public CloudBackend {
public:
    std::shared_ptr<CloudDatabase> makeDevice() override
    {
        return std::make_shared<SqliteCloudDatabase>(m_directory.filePath(QStringLiteral("cloud.sqlite")));
    }
    void deliverPushes(CloudDatabase& device) override
    {
        runTask(static_cast<SqliteCloudDatabase&>(device).checkForChanges());
    }

private:
    QTemporaryDir m_directory;
};

// One server for the whole program, a fresh database for each test.
class PostgresBackend final : public CloudBackend {
public:
    static void stopServer() { server().reset(); }

    std::shared_ptr<CloudDatabase> makeDevice() override
    {
        return std::make_shared<PostgresCloudDatabase>(server()->uri(m_database));
    }
    void deliverPushes(CloudDatabase& device) override
    {
        runTask(static_cast<PostgresCloudDatabase&>(device).catchUpWithPushes());
    }
    QString missingService() const override
    {
        return server()->isRunning() ? QString() : QStringLiteral("PostgreSQL: ") + server()->problem();
    }
    QString problem() const override
    {
        return m_database.isEmpty() ? QStringLiteral("no database could be made") : QString();
    }

private:
    static std::unique_ptr<test::PostgresServer>& server()
    {
        static std::unique_ptr<test::PostgresServer> shared;
        if (!shared)
            shared = std::make_unique<test::PostgresServer>();
        return shared;
    }

    QString m_database = server()->isRunning() ? server()->createDatabase() : QString();
};

struct BackendParam {
    const char* name;
    std::function<std::unique_ptr<CloudBackend>()> make;
};

class CloudDatabaseConformance : public ::testing::TestWithParam<BackendParam> {
protected:
    static void TearDownTestSuite() { PostgresBackend::stopServer(); }

    void SetUp() override
    {
        VIMO_REQUIRE_SERVICE(backend->missingService().isEmpty(), backend->missingService().toStdString());
        ASSERT_EQ(backend->problem(), QString());
        database = backend->makeDevice();
    }

    std::unique_ptr<CloudBackend> backend = GetParam().make();
    std::shared_ptr<CloudDatabase> database;

    CloudModifyResult save(CloudDatabase& db, QList<CloudRecord> records, QStringList deletes = {})
    {
        return runTask(db.modifyRecords(std::move(records), std::move(deletes)));
    }
    CloudModifyResult save(QList<CloudRecord> records, QStringList deletes = {})
    {
        return save(*database, std::move(records), std::move(deletes));
    }
};

CloudErrorCode codeOf(const std::optional<CloudError>& error)
{
    return error ? error->code() : CloudErrorCode::internalError;
}

template <typename Body> CloudErrorCode thrownCode(Body body)
{
    try {
        body();
    } catch (const CloudError& error) {
        EXPECT_FALSE(error.description().isEmpty());
        return error.code();
    }
    ADD_FAILURE() << "nothing was thrown";
    return CloudErrorCode::internalError;
}

CloudRecord everyKind(const QString& name)
{
    CloudRecord record(QStringLiteral("Sample"), name);
    record.setValue(QStringLiteral("text"), QStringLiteral("it's \"quoted\" ; DROP TABLE records; -- ✓ Ünïcode"));
    record.setValue(QStringLiteral("empty"), QString());
    record.setValue(QStringLiteral("big"), std::numeric_limits<qint64>::max());
    record.setValue(QStringLiteral("small"), std::numeric_limits<qint64>::min());
    record.setValue(QStringLiteral("real"), 0.1);
    record.setValue(QStringLiteral("date"), CloudDate{-1234.5678901234});
    record.setValue(QStringLiteral("bytes"), QByteArray("\0\x01\xff", 3));
    record.setValue(QStringLiteral("noBytes"), QByteArray());
    record.setValue(QStringLiteral("list"),
        CloudList{QStringLiteral("a"), qint64(-9007199254740993), 2.5, CloudDate{7}, QByteArray("\0z", 2), QString()});
    record.setValue(QStringLiteral("noList"), CloudList{});
    return record;
}

TEST_P(CloudDatabaseConformance, KeepsEveryKindOfFieldExactly)
{
    const QString name = QStringLiteral("odd 'name'; --");
    const CloudRecord written = everyKind(name);
    const CloudModifyResult result = save({written});
    ASSERT_TRUE(result.saveResults.contains(name));
    EXPECT_FALSE(result.saveResults.value(name).has_value());

    const CloudRecord single = runTask(database->fetchRecord(name));
    EXPECT_EQ(single.recordType(), QStringLiteral("Sample"));
    EXPECT_EQ(single.recordName(), name);
    EXPECT_EQ(single.fields(), written.fields());
    EXPECT_TRUE(single.changedKeys().isEmpty());

    const auto batch = runTask(database->fetchRecords({name}));
    ASSERT_EQ(batch.size(), 1);
    EXPECT_EQ(std::get<CloudRecord>(batch.first().outcome), single);
}

TEST_P(CloudDatabaseConformance, SavesOnlyTheChangedKeysAndLeavesTheRest)
{
    CloudRecord first(QStringLiteral("Sample"), QStringLiteral("r"));
    first.setValue(QStringLiteral("a"), QStringLiteral("kept"));
    first.setValue(QStringLiteral("b"), qint64(1));
    save({first});

    CloudRecord partial(QStringLiteral("Sample"), QStringLiteral("r")); // a new object, as an upload makes
    partial.setValue(QStringLiteral("b"), qint64(2));
    save({partial});

    CloudRecord fetched = runTask(database->fetchRecord(QStringLiteral("r")));
    fetched.setValue(QStringLiteral("c"), 3.5);
    save({fetched});

    const CloudRecord stored = runTask(database->fetchRecord(QStringLiteral("r")));
    const QMap<QString, CloudValue> expected{
        {QStringLiteral("a"), QStringLiteral("kept")}, {QStringLiteral("b"), qint64(2)}, {QStringLiteral("c"), 3.5}};
    EXPECT_EQ(stored.fields(), expected);
}

// Two devices read one record and change it: the conditional save of the one that saves second is
// refused and changes nothing, since it did not read the first one's change. A change of another
// key is no conflict, and a plain save still overwrites.
TEST_P(CloudDatabaseConformance, AConditionalSaveOverwritesNoChangeItDidNotRead)
{
    const auto phone = backend->makeDevice();
    const QString list = QStringLiteral("list");
    const QString other = QStringLiteral("other");
    const auto conditionally = [&](CloudDatabase& db, const CloudRecord& record) {
        const CloudModifyResult result = runTask(db.modifyRecords({record}, {}, CloudSavePolicy::ifUnchangedSinceRead));
        const auto failure = recordFailure(result.saveResults, record.recordName());
        return failure ? failure->code() : std::optional<CloudErrorCode>();
    };
    const auto stored
        = [&](const QString& key) { return runTask(database->fetchRecord(QStringLiteral("r"))).fields().value(key); };
    CloudRecord first(QStringLiteral("Sample"), QStringLiteral("r"));
    first.setValue(list, CloudList{QStringLiteral("a")});
    first.setValue(other, qint64(1));
    save({first});

    CloudRecord mine = runTask(database->fetchRecord(QStringLiteral("r")));
    CloudRecord theirs = runTask(phone->fetchRecord(QStringLiteral("r")));
    theirs.setValue(list, CloudList{QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(conditionally(*phone, theirs), std::nullopt);
    mine.setValue(list, CloudList{QStringLiteral("a"), QStringLiteral("c")});
    EXPECT_EQ(conditionally(*database, mine), CloudErrorCode::serverRecordChanged);
    EXPECT_EQ(stored(list), CloudValue(CloudList{QStringLiteral("a"), QStringLiteral("b")}));

    CloudRecord reread = runTask(database->fetchRecord(QStringLiteral("r")));
    CloudRecord otherKey = runTask(phone->fetchRecord(QStringLiteral("r")));
    otherKey.setValue(other, qint64(2));
    save(*phone, {otherKey});
    reread.setValue(list, CloudList{QStringLiteral("c")});
    EXPECT_EQ(conditionally(*database, reread), std::nullopt);
    EXPECT_EQ(stored(list), CloudValue(CloudList{QStringLiteral("c")}));
    EXPECT_EQ(stored(other), CloudValue(qint64(2)));

    // Made new: saved while no record of the name exists.
    CloudRecord fresh(QStringLiteral("Sample"), QStringLiteral("new"));
    fresh.setValue(list, CloudList{});
    EXPECT_EQ(conditionally(*phone, fresh), std::nullopt);
    EXPECT_EQ(conditionally(*database, fresh), CloudErrorCode::serverRecordChanged);
    // Deleted since it was read: not made again.
    CloudRecord gone = runTask(database->fetchRecord(QStringLiteral("new")));
    save(*phone, {}, {QStringLiteral("new")});
    gone.setValue(list, CloudList{QStringLiteral("x")});
    EXPECT_EQ(conditionally(*database, gone), CloudErrorCode::serverRecordChanged);
    EXPECT_EQ(thrownCode([&] { runTask(database->fetchRecord(QStringLiteral("new"))); }), CloudErrorCode::unknownItem);

    mine.setValue(list, CloudList{QStringLiteral("plain")});
    save({mine});
    EXPECT_EQ(stored(list), CloudValue(CloudList{QStringLiteral("plain")}));
}

TEST_P(CloudDatabaseConformance, FetchesABatchWithOneResultPerDistinctName)
{
    save({everyKind(QStringLiteral("x")), everyKind(QStringLiteral("y"))});

    const auto results = runTask(database->fetchRecords(
        {QStringLiteral("x"), QStringLiteral("gone"), QStringLiteral("x"), QStringLiteral("y")}));
    QMap<QString, CloudFetchResult> byName;
    for (const CloudFetchResult& result : results)
        byName.insert(result.recordName, result);
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(std::get<CloudRecord>(byName.value(QStringLiteral("x")).outcome).recordName(), QStringLiteral("x"));
    EXPECT_EQ(std::get<CloudRecord>(byName.value(QStringLiteral("y")).outcome).recordName(), QStringLiteral("y"));
    EXPECT_EQ(std::get<CloudError>(byName.value(QStringLiteral("gone")).outcome).code(), CloudErrorCode::unknownItem);

    EXPECT_TRUE(runTask(database->fetchRecords({})).isEmpty());
    EXPECT_EQ(thrownCode([&] { runTask(database->fetchRecord(QStringLiteral("gone"))); }), CloudErrorCode::unknownItem);
    // Names are exact: another case is another record.
    EXPECT_EQ(thrownCode([&] { runTask(database->fetchRecord(QStringLiteral("X"))); }), CloudErrorCode::unknownItem);
}

// Reading many records is the fetch job's work, not the main thread's: the digest sees what a
// plain fetch returns, where the adapter fetched it.
TEST_P(CloudDatabaseConformance, DigestsFetchedRecordsWhereTheyAreFetched)
{
    save({everyKind(QStringLiteral("x")), everyKind(QStringLiteral("y"))});
    const QStringList names{QStringLiteral("x"), QStringLiteral("gone"), QStringLiteral("y"), QStringLiteral("x")};
    using Outcomes = QMap<QString, std::optional<CloudRecord>>; // no record: unknownItem
    const auto outcomes = [](const QList<CloudFetchResult>& results) {
        Outcomes byName;
        for (const CloudFetchResult& result : results) {
            if (const auto* record = std::get_if<CloudRecord>(&result.outcome))
                byName.insert(result.recordName, *record);
            else if (std::get<CloudError>(result.outcome).code() == CloudErrorCode::unknownItem)
                byName.insert(result.recordName, std::nullopt);
        }
        return std::pair{results.size(), byName};
    };
    const CloudDatabase::Digest digest = [outcomes](const QList<CloudFetchResult>& results) -> std::any {
        return std::pair{QThread::currentThread() == QCoreApplication::instance()->thread(), outcomes(results)};
    };

    const std::any digested = runTask(database->fetchRecordsDigested(names, CloudFetchBounds{}, digest));
    const auto& [onTheMainThread, seen]
        = std::any_cast<const std::pair<bool, std::pair<qsizetype, Outcomes>>&>(digested);
    EXPECT_EQ(seen, outcomes(runTask(database->fetchRecords(names))));
    EXPECT_EQ(seen.first, 3);
    EXPECT_EQ(seen.second.keys(), (QStringList{QStringLiteral("gone"), QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_EQ(seen.second.value(QStringLiteral("x")), runTask(database->fetchRecord(QStringLiteral("x"))));
    EXPECT_EQ(onTheMainThread, !backend->fetchesOnAWorker());
}

// A text over the bound never leaves the database: the record lists the field as overlong and
// holds no value for it. Characters are code points (an emoji is one), and other kinds of field,
// lists of texts included, are read whatever their size.
TEST_P(CloudDatabaseConformance, ReadsNoTextLongerThanTheBoundOfTheFetch)
{
    constexpr qsizetype kBound = 1024;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x94\x8B"); // one code point, two UTF-16 units
    QString atBound;
    for (qsizetype i = 0; i < kBound; ++i)
        atBound += emoji;
    const QString huge(20'000'000, QChar(u'n'));
    CloudRecord written(QStringLiteral("Sample"), QStringLiteral("r"));
    written.setValue(QStringLiteral("atBound"), atBound);
    written.setValue(QStringLiteral("overBound"), QString(kBound + 1, QChar(u'\u00e9')));
    written.setValue(QStringLiteral("huge"), huge);
    written.setValue(QStringLiteral("number"), qint64(7));
    written.setValue(QStringLiteral("list"), CloudList{huge});
    save({written});

    const CloudDatabase::Digest digest = [](const QList<CloudFetchResult>& results) -> std::any { return results; };
    const auto read = [&](const CloudFetchBounds& bounds) {
        const auto results = std::any_cast<QList<CloudFetchResult>>(
            runTask(database->fetchRecordsDigested({QStringLiteral("r"), QStringLiteral("gone")}, bounds, digest)));
        EXPECT_EQ(results.size(), 2);
        for (const CloudFetchResult& result : results) {
            if (result.recordName == u"r")
                return std::get<CloudRecord>(result.outcome);
        }
        return CloudRecord();
    };

    const CloudRecord bounded = read(CloudFetchBounds{kBound});
    EXPECT_EQ(bounded.overlongKeys(), (QSet<QString>{QStringLiteral("overBound"), QStringLiteral("huge")}));
    EXPECT_EQ(bounded.fields().keys(),
        (QStringList{QStringLiteral("atBound"), QStringLiteral("list"), QStringLiteral("number")}));
    EXPECT_EQ(*bounded.valueAs<QString>(QStringLiteral("atBound")), atBound);
    EXPECT_TRUE(bounded.unreadableKeys().isEmpty());

    const CloudRecord whole = read(CloudFetchBounds{});
    EXPECT_TRUE(whole.overlongKeys().isEmpty());
    EXPECT_EQ(whole.fields(), written.fields());
    EXPECT_EQ(runTask(database->fetchRecord(QStringLiteral("r"))).fields(), written.fields());
}

// Every other kind is bounded where it is stored too: a field of a kind the fetch does not ask for
// is never read and reads as unreadable; a value over the byte bound is listed as overlong. Both
// read as absent, in a batch and in a single fetch alike.
TEST_P(CloudDatabaseConformance, ReadsNoFieldOfAnotherKindBeyondTheBoundsOfTheFetch)
{
    const QByteArray hugeBytes(20'000'000, 'b');
    CloudRecord written(QStringLiteral("Sample"), QStringLiteral("r"));
    written.setValue(QStringLiteral("text"), QStringLiteral("t"));
    written.setValue(QStringLiteral("number"), std::numeric_limits<qint64>::min());
    written.setValue(QStringLiteral("real"), -1.2345678901234567e+300);
    written.setValue(QStringLiteral("date"), CloudDate{-1234.5678901234});
    written.setValue(QStringLiteral("bytes"), QByteArray(100, 'b'));
    written.setValue(QStringLiteral("hugeBytes"), hugeBytes);
    written.setValue(QStringLiteral("list"), CloudList{QStringLiteral("a"), qint64(1)});
    written.setValue(QStringLiteral("hugeList"), CloudList{QString::fromLatin1(hugeBytes), QStringLiteral("z")});
    save({written});
    const auto keys = [](std::initializer_list<const char*> names) {
        QSet<QString> set;
        for (const char* name : names)
            set.insert(QString::fromLatin1(name));
        return set;
    };

    const struct {
        const char* name;
        CloudFetchBounds bounds;
        QSet<QString> read;
        QSet<QString> overlong;
        QSet<QString> unreadable;
    } cases[] = {
        {"every kind, values up to 1000 bytes", {1024, 1000}, keys({"text", "number", "real", "date", "bytes", "list"}),
            keys({"hugeBytes", "hugeList"}), {}},
        {"a reading's kinds", {1024, 64, CloudValueKind::text | CloudValueKind::integer | CloudValueKind::date},
            keys({"text", "number", "date"}), {}, keys({"real", "bytes", "hugeBytes", "list", "hugeList"})},
        {"lists only", {0, 1000, CloudValueKind::list}, keys({"list"}), keys({"hugeList"}),
            keys({"text", "number", "real", "date", "bytes", "hugeBytes"})},
        {"whether it exists", CloudFetchBounds::existenceOnly(), {}, {},
            keys({"text", "number", "real", "date", "bytes", "hugeBytes", "list", "hugeList"})},
    };
    const CloudDatabase::Digest digest = [](const QList<CloudFetchResult>& results) -> std::any {
        return std::get<CloudRecord>(results.value(0).outcome);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto batch = std::any_cast<CloudRecord>(
            runTask(database->fetchRecordsDigested({QStringLiteral("r")}, c.bounds, digest)));
        const CloudRecord single = runTask(database->fetchRecord(QStringLiteral("r"), c.bounds));
        for (const CloudRecord& record : {batch, single}) {
            const QStringList read = record.fields().keys();
            EXPECT_EQ(QSet<QString>(read.cbegin(), read.cend()), c.read);
            for (const QString& key : read)
                EXPECT_EQ(record.fields().value(key), written.fields().value(key)) << key.toStdString();
            EXPECT_EQ(record.overlongKeys(), c.overlong);
            EXPECT_EQ(record.unreadableKeys(), c.unreadable);
        }
    }
    EXPECT_EQ(runTask(database->fetchRecord(QStringLiteral("r"))).fields(), written.fields());
}

TEST_P(CloudDatabaseConformance, ModifiesEachRecordOnItsOwn)
{
    save({everyKind(QStringLiteral("old")), everyKind(QStringLiteral("typed"))});

    CloudRecord otherType(QStringLiteral("Other"), QStringLiteral("typed"));
    otherType.setValue(QStringLiteral("text"), QStringLiteral("replaced?"));
    CloudRecord fresh(QStringLiteral("Sample"), QStringLiteral("new"));
    fresh.setValue(QStringLiteral("text"), QStringLiteral("hello"));
    CloudRecord unnamed(QStringLiteral("Sample"), QString());
    unnamed.setValue(QStringLiteral("text"), QStringLiteral("lost"));

    const CloudModifyResult result
        = save({otherType, fresh, unnamed}, {QStringLiteral("old"), QStringLiteral("never-was")});

    EXPECT_EQ(codeOf(result.saveResults.value(QStringLiteral("typed"))), CloudErrorCode::invalidArguments);
    EXPECT_EQ(codeOf(result.saveResults.value(QString())), CloudErrorCode::invalidArguments);
    EXPECT_FALSE(result.saveResults.value(QStringLiteral("new")).has_value());
    EXPECT_FALSE(result.deleteResults.value(QStringLiteral("old")).has_value());
    EXPECT_EQ(codeOf(result.deleteResults.value(QStringLiteral("never-was"))), CloudErrorCode::unknownItem);

    EXPECT_EQ(
        runTask(database->fetchRecord(QStringLiteral("typed"))).fields(), everyKind(QStringLiteral("typed")).fields());
    EXPECT_EQ(runTask(database->fetchRecord(QStringLiteral("new"))).fields(), fresh.fields());
    EXPECT_EQ(thrownCode([&] { runTask(database->fetchRecord(QStringLiteral("old"))); }), CloudErrorCode::unknownItem);
}

// Thousands of expired devices go in one request, each with its own result. No record can be named
// with a NUL, so such a name is missing, and it costs the others nothing.
TEST_P(CloudDatabaseConformance, DeletesABatchWithOneResultPerName)
{
    QList<CloudRecord> records;
    QStringList names;
    for (int i = 0; i < 2000; ++i) {
        records.append(CloudRecord(QStringLiteral("Sample"), QStringLiteral("old-%1").arg(i)));
        records.last().setValue(QStringLiteral("text"), records.last().recordName());
        names.append(records.last().recordName());
    }
    records.append(everyKind(QStringLiteral("kept")));
    save(records);
    const QString withNul = QStringLiteral("old-1") + QChar(u'\0') + QStringLiteral("x");

    const CloudModifyResult result = save({}, QStringList{QStringLiteral("never-was"), withNul} + names);

    EXPECT_EQ(result.deleteResults.size(), names.size() + 2);
    for (const QString& name : std::as_const(names))
        EXPECT_FALSE(result.deleteResults.value(name).has_value()) << name.toStdString();
    EXPECT_EQ(codeOf(result.deleteResults.value(QStringLiteral("never-was"))), CloudErrorCode::unknownItem);
    EXPECT_EQ(codeOf(result.deleteResults.value(withNul)), CloudErrorCode::unknownItem);
    const auto fetched = runTask(database->fetchRecords({QStringLiteral("kept"), names.first(), withNul}));
    QMap<QString, bool> found;
    for (const CloudFetchResult& one : fetched)
        found.insert(one.recordName, std::holds_alternative<CloudRecord>(one.outcome));
    EXPECT_EQ(found, (QMap<QString, bool>{{QStringLiteral("kept"), true}, {names.first(), false}, {withNul, false}}));
}

TEST_P(CloudDatabaseConformance, KeepsSubscriptionsAndTheUserForEveryDevice)
{
    EXPECT_EQ(thrownCode([&] { runTask(database->fetchSubscription(QStringLiteral("changes"))); }),
        CloudErrorCode::unknownItem);

    CloudSubscription subscription{
        QStringLiteral("changes"), QStringLiteral("Sample"), CloudSubscription::Firing::onDeletion};
    EXPECT_EQ(runTask(database->saveSubscription(subscription)), subscription);
    subscription.firesOn |= CloudSubscription::Firing::onCreation;
    runTask(database->saveSubscription(subscription));

    const auto otherDevice = backend->makeDevice();
    EXPECT_EQ(runTask(otherDevice->fetchSubscription(QStringLiteral("changes"))), subscription);

    EXPECT_EQ(runTask(database->accountStatus()), CloudAccountStatus::available);
    const QString user = runTask(database->userRecordName());
    EXPECT_FALSE(user.isEmpty());
    EXPECT_EQ(runTask(otherDevice->userRecordName()), user);
}

TEST_P(CloudDatabaseConformance, PushesAChangeToTheOtherDevicesOnly)
{
    const auto phone = backend->makeDevice();
    const auto unregistered = backend->makeDevice();
    runTask(database->saveSubscription({QStringLiteral("snapshots"), QStringLiteral("DeviceSnapshot")}));
    runTask(database->saveSubscription(
        {QStringLiteral("removals"), QStringLiteral("Other"), CloudSubscription::Firing::onDeletion}));
    runTask(database->registerForPushes());
    runTask(phone->registerForPushes());
    QSignalSpy here(database.get(), &CloudDatabase::pushReceived);
    QSignalSpy there(phone.get(), &CloudDatabase::pushReceived);
    QSignalSpy nowhere(unregistered.get(), &CloudDatabase::pushReceived);
    const auto deliver = [&] {
        for (CloudDatabase* device : {database.get(), phone.get(), unregistered.get()})
            backend->deliverPushes(*device);
    };
    const auto snapshot = [](const QString& name) {
        CloudRecord record(QStringLiteral("DeviceSnapshot"), name);
        record.setValue(QStringLiteral("name"), name);
        return record;
    };

    save(*phone, {snapshot(QStringLiteral("phone"))});
    deliver();
    EXPECT_EQ(here.count(), 1);
    EXPECT_EQ(there.count(), 0); // its own write

    save({snapshot(QStringLiteral("mac"))});
    deliver();
    EXPECT_EQ(here.count(), 1);
    EXPECT_EQ(there.count(), 1);

    CloudRecord unwatched(QStringLiteral("Other"), QStringLiteral("alerts"));
    unwatched.setValue(QStringLiteral("x"), qint64(1));
    save(*phone, {unwatched}); // creation of a type watched only for deletions
    deliver();
    EXPECT_EQ(here.count(), 1);

    save(*phone, {}, {QStringLiteral("alerts"), QStringLiteral("phone")});
    deliver();
    EXPECT_EQ(here.count(), 2); // one push for the request, however many records changed
    EXPECT_EQ(there.count(), 1);
    EXPECT_EQ(nowhere.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Adapters, CloudDatabaseConformance,
    ::testing::Values(BackendParam{"Fake", [] { return std::unique_ptr<CloudBackend>(new FakeBackend); }},
        BackendParam{"Sqlite", [] { return std::unique_ptr<CloudBackend>(new SqliteBackend); }},
        BackendParam{"Postgres", [] { return std::unique_ptr<CloudBackend>(new PostgresBackend); }}),
    [](const ::testing::TestParamInfo<BackendParam>& backend) { return std::string(backend.param.name); });

} // namespace
} // namespace vimo
