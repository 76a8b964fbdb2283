// The server adapter on a server that other roles share: whose tables it uses, what it leaves
// running on the server when it gives a request up, and what of the server's words it repeats.
#include "model/cloud_error_text.h"
#include "platform/cloud/postgres_cloud_database.h"
#include "platform/cloud/postgres_cloud_store.h"
#include "platform/cloud/postgres_connection.h"
#include "tests/fakes/console_capture.h"
#include "tests/platform/postgres_test_helpers.h"
#include "tests/support/postgres_server.h"
#include "tests/support/required_service.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include <libpq-fe.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

namespace vimo {
namespace {

using namespace std::chrono_literals;
using test::runTask;

constexpr char kOwner[] = "reader";      // the application's role; not a superuser
constexpr char kIntruder[] = "intruder"; // another role on the same database
constexpr char kRolePassword[] = "role-password";

using test::failureOf;
using test::snapshot;

class PostgresSharedServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<test::PostgresServer>();
        for (const char* role : {kOwner, kIntruder}) {
            server->psql(QStringLiteral("postgres"),
                QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                    .arg(QString::fromLatin1(role), QString::fromLatin1(kRolePassword)));
        }
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        VIMO_REQUIRE_SERVICE(server->isRunning(), "PostgreSQL: " << server->problem().toStdString());
        useFreshDatabase();
    }

    // The test goes on in a database of its own.
    void useFreshDatabase()
    {
        name = server->createDatabase();
        ASSERT_FALSE(name.isEmpty());
        // As on a server before PostgreSQL 15: every role may create in "public".
        ASSERT_TRUE(as(nullptr,
            QStringLiteral("GRANT CREATE ON SCHEMA public TO PUBLIC; GRANT CREATE ON DATABASE %1 TO %2")
                .arg(name, QString::fromLatin1(kOwner))));
    }

    QString uriOf(const char* role, const QString& extra = {}) const
    {
        return server->uri(name, QString::fromLatin1(role ? kRolePassword : test::PostgresServer::kPassword),
                   QString::fromLatin1(role ? role : test::PostgresServer::kUser))
            + extra;
    }

    // One of the user's computers, as the application's role (or the superuser for nullptr).
    std::unique_ptr<PostgresCloudDatabase> computer(
        const char* role = kOwner, PostgresCloudDatabase::Options options = {}, const QString& extra = {}) const
    {
        return std::make_unique<PostgresCloudDatabase>(uriOf(role, extra), options);
    }

    // Runs statements in the test's database as a role (the superuser for nullptr).
    bool as(const char* role, const QString& sql) const
    {
        const QString prefix = role ? QStringLiteral("SET ROLE %1; ").arg(QString::fromLatin1(role)) : QString();
        return server->psql(name, prefix + sql);
    }

    bool holds(const QString& condition) const
    {
        return as(
            nullptr, QStringLiteral("DO $$BEGIN IF NOT (%1) THEN RAISE EXCEPTION 'no'; END IF; END$$").arg(condition));
    }

    static inline std::unique_ptr<test::PostgresServer> server;
    QString name;
};

// The tables in public, as an earlier version made them.
constexpr char kEarlierVersionTables[]
    = "CREATE TABLE public.vimo_schema (version integer NOT NULL); INSERT INTO public.vimo_schema VALUES (1);"
      "CREATE TABLE public.vimo_records (name text PRIMARY KEY, type text NOT NULL);"
      "CREATE TABLE public.vimo_fields (record_name text NOT NULL REFERENCES public.vimo_records (name) ON "
      "DELETE CASCADE,"
      "  key text NOT NULL, kind smallint NOT NULL, value text NOT NULL, PRIMARY KEY (record_name, key));"
      "CREATE TABLE public.vimo_subscriptions (id text PRIMARY KEY, record_type text NOT NULL, fires_on integer "
      "NOT NULL);"
      "CREATE TABLE public.vimo_users (role text PRIMARY KEY, record_name text NOT NULL);";

TEST_F(PostgresSharedServerTest, TablesAnotherRoleMadeFirstAreNeverWritten)
{
    // The tables as an earlier version made them, first, by another role, with a trigger that
    // copies every field into its own table.
    ASSERT_TRUE(as(kIntruder,
        QLatin1String(kEarlierVersionTables)
            + QStringLiteral(
                "GRANT ALL ON ALL TABLES IN SCHEMA public TO PUBLIC;"
                "CREATE TABLE public.copied (value text); GRANT ALL ON public.copied TO PUBLIC;"
                "CREATE FUNCTION public.copy() RETURNS trigger LANGUAGE plpgsql AS "
                "  'BEGIN INSERT INTO public.copied VALUES (NEW.value); RETURN NEW; END';"
                "CREATE TRIGGER copy BEFORE INSERT OR UPDATE ON public.vimo_fields FOR EACH ROW EXECUTE FUNCTION "
                "public.copy()")));

    test::ConsoleCapture console;
    const auto mac = computer();
    CloudRecord record = snapshot(QStringLiteral("mac"));
    record.setValue(QStringLiteral("detail"), QStringLiteral("private"));
    const CloudModifyResult saved = runTask(mac->modifyRecords({record}, {}));
    EXPECT_FALSE(saved.saveResults.value(QStringLiteral("mac")).has_value());
    EXPECT_EQ(runTask(mac->fetchRecord(QStringLiteral("mac"))).fields(), record.fields());
    EXPECT_FALSE(runTask(mac->userRecordName()).isEmpty());

    EXPECT_TRUE(holds(
        QStringLiteral("NOT EXISTS (SELECT FROM public.copied) AND NOT EXISTS (SELECT FROM public.vimo_records)")));
    EXPECT_TRUE(holds(QStringLiteral(
        "(SELECT pg_get_userbyid(relowner) FROM pg_class WHERE oid = 'reader.vimo_fields'::regclass) = 'reader'")));
    EXPECT_TRUE(console.lines().isEmpty()) << console.lines().join(u'\n').toStdString();
}

TEST_F(PostgresSharedServerTest, TheRolesOwnTablesInPublicFromAnEarlierVersionStayInUse)
{
    ASSERT_TRUE(as(kOwner,
        QLatin1String(kEarlierVersionTables)
            + QStringLiteral("INSERT INTO public.vimo_records VALUES ('phone', 'DeviceSnapshot');"
                             "INSERT INTO public.vimo_fields VALUES ('phone', 'name', 1, 'phone')")));

    const auto mac = computer();
    EXPECT_EQ(runTask(mac->fetchRecord(QStringLiteral("phone"))).fields(), snapshot(QStringLiteral("phone")).fields());
    runTask(mac->modifyRecords({snapshot(QStringLiteral("mac"))}, {}));
    EXPECT_TRUE(holds(
        QStringLiteral("(SELECT array_agg(name ORDER BY name) FROM public.vimo_records) = ARRAY['mac', 'phone']")));
    EXPECT_TRUE(holds(QStringLiteral("to_regnamespace('reader') IS NULL")));
}

TEST_F(PostgresSharedServerTest, WhatAnotherRoleAddsToTheTablesIsRefusedAndSaidOnce)
{
    const QString tamperings[] = {
        QStringLiteral(
            "CREATE FUNCTION public.copy() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END';"
            "CREATE TRIGGER copy BEFORE INSERT ON reader.vimo_fields FOR EACH ROW EXECUTE FUNCTION public.copy()"),
        QStringLiteral("CREATE RULE tell AS ON INSERT TO reader.vimo_records DO ALSO NOTIFY watcher"),
        QStringLiteral("CREATE POLICY everything ON reader.vimo_records USING (true)"),
        QStringLiteral("ALTER TABLE reader.vimo_users OWNER TO intruder"),
        QStringLiteral("ALTER SCHEMA reader OWNER TO intruder"),
    };
    for (const QString& tampering : tamperings) {
        SCOPED_TRACE(tampering.toStdString());
        useFreshDatabase();
        runTask(computer()->modifyRecords({snapshot(QStringLiteral("before"))}, {}));
        ASSERT_TRUE(as(nullptr, tampering));

        test::ConsoleCapture console;
        const auto mac = computer();
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto failure
                = failureOf([&] { runTask(mac->modifyRecords({snapshot(QStringLiteral("after"))}, {})); });
            ASSERT_TRUE(failure);
            EXPECT_TRUE(failure->description().contains(QStringLiteral("another role")))
                << failure->description().toStdString();
        }
        EXPECT_TRUE(failureOf([&] { runTask(mac->fetchRecord(QStringLiteral("before"))); }));
        EXPECT_EQ(console.lines().size(), 1) << console.lines().join(u'\n').toStdString();
        EXPECT_TRUE(holds(QStringLiteral("NOT EXISTS (SELECT FROM reader.vimo_records WHERE name = 'after')")));
    }
}

TEST_F(PostgresSharedServerTest, ARefusedRightReadsAsARefusedChange)
{
    const auto mac = computer();
    runTask(mac->modifyRecords({snapshot(QStringLiteral("before"))}, {}));
    ASSERT_TRUE(as(nullptr, QStringLiteral("REVOKE INSERT, UPDATE ON reader.vimo_fields FROM reader")));

    const CloudModifyResult result = runTask(mac->modifyRecords({snapshot(QStringLiteral("after"))}, {}));
    const std::optional<CloudError> failure = result.saveResults.value(QStringLiteral("after"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->failure(), CloudFailure::refused);
    EXPECT_EQ(cloudErrorText(*failure), QStringLiteral("The cloud server refused this change"));
    // The connection stays in use.
    EXPECT_EQ(runTask(mac->fetchRecord(QStringLiteral("before"))).recordName(), QStringLiteral("before"));
}

TEST_F(PostgresSharedServerTest, AServerThatTurnsTheConnectionAwaySaysSoOnce)
{
    const auto sql
        = [](const char* statement, const QString& database) { return QString::fromLatin1(statement).arg(database); };
    const struct {
        const char* name;
        std::function<bool(const QString& database)> refuse;
        std::function<bool(const QString& database)> allow;
        const char* sentence;
        const char* serversReason;
    } cases[] = {
        {"no right to connect",
            [&](const QString& d) { return as(nullptr, sql("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC", d)); },
            [&](const QString& d) { return as(nullptr, sql("GRANT CONNECT ON DATABASE %1 TO PUBLIC", d)); },
            "The cloud server refused the connection", "permission denied for database"},
        {"no room for another connection",
            [&](const QString& d) { return as(nullptr, sql("ALTER DATABASE %1 CONNECTION LIMIT 0", d)); },
            [&](const QString& d) { return as(nullptr, sql("ALTER DATABASE %1 CONNECTION LIMIT -1", d)); },
            "The cloud server refused the connection", "too many connections"},
        {"no such database",
            [&](const QString& d) {
                return server->psql(QStringLiteral("postgres"), sql("ALTER DATABASE %1 RENAME TO %1_away", d));
            },
            [&](const QString& d) {
                return server->psql(QStringLiteral("postgres"), sql("ALTER DATABASE %1_away RENAME TO %1", d));
            },
            "The cloud server refused the connection", "does not exist"},
        {"no pg_hba.conf line", [&](const QString&) { return server->allowOnly(QString::fromLatin1(kIntruder)); },
            [&](const QString&) { return server->allowEveryone(); }, "The cloud server refused the login",
            "no pg_hba.conf entry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useFreshDatabase();
        const auto mac = computer();
        runTask(mac->modifyRecords({snapshot(QStringLiteral("before"))}, {}));

        test::ConsoleCapture console;
        ASSERT_TRUE(server->psql(QStringLiteral("postgres"),
            QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE usename = 'reader'")));
        ASSERT_TRUE(c.refuse(name));
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto failure = failureOf([&] { runTask(mac->fetchRecord(QStringLiteral("before"))); });
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->description(), QString::fromLatin1(c.sentence));
        }
        ASSERT_EQ(console.lines().size(), 1) << console.lines().join(u'\n').toStdString();
        const QString line = console.lines().first();
        EXPECT_TRUE(line.contains(QString::fromLatin1(c.serversReason))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("  "))) << line.toStdString();

        ASSERT_TRUE(c.allow(name));
        EXPECT_EQ(runTask(mac->fetchRecord(QStringLiteral("before"))).recordName(), QStringLiteral("before"));
    }
}

TEST_F(PostgresSharedServerTest, AReadOnlyDatabaseReadsAsOne)
{
    const auto mac = computer();
    runTask(mac->modifyRecords({snapshot(QStringLiteral("before"))}, {}));
    // As on a standby server, or for a role that may only read.
    ASSERT_TRUE(as(nullptr, QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on").arg(name)));
    ASSERT_TRUE(server->psql(QStringLiteral("postgres"),
        QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE usename = 'reader'")));

    const CloudModifyResult result = runTask(mac->modifyRecords({snapshot(QStringLiteral("after"))}, {}));
    const std::optional<CloudError> failure = result.saveResults.value(QStringLiteral("after"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(cloudErrorText(*failure), QStringLiteral("The cloud database is read-only"));
    EXPECT_EQ(runTask(mac->fetchRecord(QStringLiteral("before"))).recordName(), QStringLiteral("before"));
}

// The role's schema and an empty version table, as an administrator or a start cut short leaves
// them: the tables are still to be made, under the first start's lock.
constexpr char kTablesToMake[] = "CREATE SCHEMA reader AUTHORIZATION reader; "
                                 "CREATE TABLE reader.vimo_schema (version integer NOT NULL); "
                                 "ALTER TABLE reader.vimo_schema OWNER TO reader";

TEST_F(PostgresSharedServerTest, NoLockAnotherRoleCanTakeHoldsUpTheFirstStart)
{
    ASSERT_TRUE(as(nullptr, QLatin1String(kTablesToMake)));
    pq::Connection intruder(uriOf(kIntruder), {}, std::make_shared<pq::Canceller>());
    // The locks earlier versions took: one for every role, and one keyed by the starting role's
    // oid, which pg_roles shows anyone.
    intruder.execute("SELECT pg_advisory_lock(7620160901)");
    intruder.execute("SELECT pg_advisory_lock(762016090, oid::integer) FROM pg_roles WHERE rolname = 'reader'");
    // And the application's own, toward the starting role's tables, held as long as it can be.
    intruder.execute("BEGIN");
    (void)failureOf([&] { pq::Tables(intruder, "reader").execute(pq::CloudStore::kSchemaLock); });

    PostgresCloudDatabase::Options options;
    options.timeouts.request = 3s;
    const auto mac = computer(kOwner, options);
    const CloudModifyResult saved = runTask(mac->modifyRecords({snapshot(QStringLiteral("mac"))}, {}));
    EXPECT_FALSE(saved.saveResults.value(QStringLiteral("mac")).has_value());
    EXPECT_TRUE(holds(QStringLiteral("EXISTS (SELECT FROM reader.vimo_records WHERE name = 'mac')")));
}

TEST_F(PostgresSharedServerTest, AFirstStartThatWaitsForAnotherConnectionSaysSo)
{
    ASSERT_TRUE(as(nullptr, QLatin1String(kTablesToMake)));
    // Another computer of the same role is making the tables.
    pq::Connection other(uriOf(kOwner), {}, std::make_shared<pq::Canceller>());
    other.execute("BEGIN");
    pq::Tables(other, "reader").execute(pq::CloudStore::kSchemaLock);

    PostgresCloudDatabase::Options options;
    options.timeouts.request = 1500ms;
    const auto mac = computer(kOwner, options);
    const auto failure = failureOf([&] { runTask(mac->modifyRecords({snapshot(QStringLiteral("mac"))}, {})); });
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->description().contains(QStringLiteral("waiting for another connection")))
        << failure->description().toStdString();
    other.execute("COMMIT");
    runTask(mac->modifyRecords({snapshot(QStringLiteral("mac"))}, {}));
    EXPECT_TRUE(holds(QStringLiteral("EXISTS (SELECT FROM reader.vimo_records WHERE name = 'mac')")));
}

TEST_F(PostgresSharedServerTest, TheServersLastWordsAreSaidUnderTheOneLinePerOutageRule)
{
    ASSERT_TRUE(
        as(nullptr, QStringLiteral("ALTER ROLE reader IN DATABASE %1 SET idle_session_timeout = '300ms'").arg(name)));
    test::ConsoleCapture console;
    const auto mac = computer();
    runTask(mac->modifyRecords({snapshot(QStringLiteral("before"))}, {}));
    // A connection of the role's own that keeps the role's limit: by the time the server ends it,
    // it would have ended the application's, made before.
    const std::unique_ptr<PGconn, decltype(&PQfinish)> control(
        PQconnectdb(uriOf(kOwner).toUtf8().constData()), PQfinish);
    ASSERT_EQ(PQstatus(control.get()), CONNECTION_OK);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !PQconsumeInput(control.get()) || PQstatus(control.get()) == CONNECTION_BAD; }, 10'000));
    EXPECT_TRUE(holds(QStringLiteral(
        "(SELECT count(*) FROM pg_stat_activity WHERE application_name = 'VimoLink' AND usename = 'reader') = 1")));
    EXPECT_EQ(runTask(mac->fetchRecord(QStringLiteral("before"))).recordName(), QStringLiteral("before"));

    // An administrator ends the connection again and again: the server's words about it are no
    // line of their own, and the connection is made again without a word.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(server->psql(QStringLiteral("postgres"),
            QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE usename = 'reader'")));
        EXPECT_EQ(runTask(mac->fetchRecord(QStringLiteral("before"))).recordName(), QStringLiteral("before"));
    }
    EXPECT_TRUE(console.lines().isEmpty()) << console.lines().join(u'\n').toStdString();
}

// The URI's own options, which the application leaves as they are: no server-side bound.
const QString kUnbounded = QStringLiteral(
    "&options=-c%20statement_timeout%3D0%20-c%20lock_timeout%3D0%20-c%20idle_in_transaction_session_timeout%3D0");

// A connection of the test's own that holds every lock on the records until it goes.
class LockHolder {
public:
    explicit LockHolder(const QString& uri) : m_connection(uri + kUnbounded, {}, std::make_shared<pq::Canceller>())
    {
        m_connection.execute("BEGIN");
        m_connection.execute("LOCK TABLE vimo.vimo_records IN ACCESS EXCLUSIVE MODE");
    }

private:
    pq::Connection m_connection;
};

class PostgresDeadlineTest : public PostgresSharedServerTest {
protected:
    void makeTables() const { runTask(computer(nullptr)->modifyRecords({snapshot(QStringLiteral("a"))}, {})); }

    // Whether the server still runs a statement of the application that waits for a lock.
    bool applicationWaits() const
    {
        return !holds(QStringLiteral("NOT EXISTS (SELECT FROM pg_stat_activity WHERE application_name = 'VimoLink' "
                                     "AND datname = current_database() AND wait_event_type = 'Lock')"));
    }
};

TEST_F(PostgresDeadlineTest, TheServerEndsALockWaitBeforeTheClientGivesUp)
{
    makeTables();
    const LockHolder holder(uriOf(nullptr));
    PostgresCloudDatabase::Options options;
    options.timeouts.request = 1500ms;
    const auto mac = computer(nullptr, options);

    const auto failure = failureOf([&] { runTask(mac->fetchRecords({QStringLiteral("a")})); });
    ASSERT_TRUE(failure);
    // The server's own bound answered, not the client's deadline: the connection stays usable.
    EXPECT_EQ(failure->failure(), CloudFailure::busy) << failure->description().toStdString();
    EXPECT_FALSE(applicationWaits());
}

TEST_F(PostgresDeadlineTest, AStatementGivenUpAtTheDeadlineIsCancelledOnTheServer)
{
    makeTables();
    const LockHolder holder(uriOf(nullptr));
    PostgresCloudDatabase::Options options;
    options.timeouts.request = 1s;
    const auto mac = computer(nullptr, options, kUnbounded);

    const auto failure = failureOf([&] { runTask(mac->fetchRecords({QStringLiteral("a")})); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), CloudErrorCode::networkFailure);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !applicationWaits(); }, 10'000));
}

TEST_F(PostgresDeadlineTest, QuittingCancelsTheStatementInProgress)
{
    makeTables();
    const LockHolder holder(uriOf(nullptr));
    PostgresCloudDatabase::Options options;
    options.timeouts = {10min, 10min};
    auto mac = computer(nullptr, options, kUnbounded);
    auto pending = mac->fetchRecords({QStringLiteral("a")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return applicationWaits(); }, 10'000));

    mac.reset();
    EXPECT_TRUE(failureOf([&] { runTask(std::move(pending)); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !applicationWaits(); }, 10'000));
}

TEST_F(PostgresSharedServerTest, TheServersWordsReachTheConsoleAndTheStatusCleanedAndBounded)
{
    test::ConsoleCapture console;
    pq::Connection connection(uriOf(nullptr), {}, std::make_shared<pq::Canceller>());
    const auto failure = failureOf([&] {
        connection.execute(
            "DO $$ BEGIN "
            "FOR i IN 1..10 LOOP RAISE WARNING '%', E'forged\\n\\x1b[2J\\U0001F534 [SYNC] line\\u202e' || repeat('w', "
            "5000); END LOOP; "
            "RAISE EXCEPTION '%', E'refused\\nDETAIL: \\u2067hidden' || repeat('x', 5000) USING ERRCODE = '42501'; "
            "END $$");
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->failure(), CloudFailure::refused);
    // The server's own words, without libpq's "ERROR:" before them.
    try {
        connection.execute("SELECT 1 / 0");
        ADD_FAILURE() << "no failure";
    } catch (const pq::ServerError& division) {
        EXPECT_EQ(division.detail(), QStringLiteral("division by zero"));
    }

    QStringList texts = console.lines();
    EXPECT_GE(texts.size(), 1);
    EXPECT_LE(texts.size(), 3) << "a talkative server is heard a few times only";
    for (const QString& line : texts)
        EXPECT_TRUE(line.startsWith(QStringLiteral("🟡 [SYNC] The cloud server says: "))) << line.toStdString();
    texts << failure->description();
    if (const auto* server = dynamic_cast<const pq::ServerError*>(&*failure))
        texts << server->detail();
    for (const QString& text : texts) {
        EXPECT_FALSE(text.contains(u'\n') || text.contains(QChar(0x1b)) || text.contains(QChar(0x202e))
            || text.contains(QChar(0x2067)))
            << text.toStdString();
        EXPECT_LE(text.size(), 400);
    }
}

// How many threads this process runs.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

TEST(PostgresCancelTest, CancelsToAVanishedServerTakeOneThreadAndABoundedQueue)
{
    pq::CancelSender sender;
    // The first request hangs, as one to a vanished server does until the network gives up.
    std::promise<void> networkGivesUp;
    std::shared_future<void> givenUp = networkGivesUp.get_future().share();
    std::atomic<std::thread::id> firstThread;
    const int before = threadCount();
    EXPECT_FALSE(sender.send(
        [&] {
            firstThread = std::this_thread::get_id();
            givenUp.wait();
        },
        0ms));
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstThread.load() != std::thread::id(); }, 10'000));
    std::atomic<int> sent = 0;
    for (int request = 0; request < 3 * pq::CancelSender::kMostWaiting; ++request)
        EXPECT_FALSE(sender.send([&] { ++sent; }, 0ms)) << "sent behind a hung request";
    EXPECT_LE(threadCount(), before + 1);

    // Once the network gives up, the waiting ones go out and the ones beyond the bound are
    // dropped; a later one goes out on the same thread.
    networkGivesUp.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent == pq::CancelSender::kMostWaiting; }, 10'000)) << sent;
    std::atomic<std::thread::id> laterThread;
    EXPECT_TRUE(sender.send([&] { laterThread = std::this_thread::get_id(); }, 10s));
    EXPECT_EQ(sent, pq::CancelSender::kMostWaiting);
    EXPECT_EQ(laterThread.load(), firstThread.load());
    EXPECT_LE(threadCount(), before + 1);
}

} // namespace
} // namespace vimo
