// The server adapter's own promises beyond the shared contract: what it shows of a URI, how it
// fails, and how it lives through a server that goes away.
#include "platform/cloud/open_cloud_database.h"
#include "platform/cloud/postgres_cloud_database.h"
#include "platform/cloud/postgres_connection.h"
#include "platform/cloud/sqlite_cloud_database.h"
#include "tests/fakes/console_capture.h"
#include "tests/support/postgres_server.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

namespace vimo {
namespace {

using namespace std::chrono_literals;
using test::runTask;

template <typename Body>
std::optional<CloudError> failureOf(Body body)
{
    try {
        body();
    } catch (const CloudError& error) {
        return error;
    }
    return std::nullopt;
}

CloudRecord snapshot(const QString& name)
{
    CloudRecord record(QStringLiteral("DeviceSnapshot"), name);
    record.setValue(QStringLiteral("name"), name);
    return record;
}

TEST(PostgresLocationTest, MasksThePasswordWhereverTheUriIsShown)
{
    const struct {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"postgresql://me:s3cret@host/db", "postgresql://me:***@host/db"},
        {"postgres://me:p%40ss@host:5432/db?sslmode=verify-full", "postgres://me:***@host:5432/db?sslmode=verify-full"},
        {"postgresql://me:pa@ss@host/db", "postgresql://me:***@host/db"},
        {"postgresql://host/db?user=me&password=top&sslmode=require", "postgresql://host/db?user=me&password=***&sslmode=require"},
        {"postgresql://me@host/db", "postgresql://me@host/db"},
        {"postgresql://me:@host/db", "postgresql://me:@host/db"},
        {"postgresql:///db?host=/run/pg", "postgresql:///db?host=/run/pg"},
        {"/home/me/cloud.sqlite", "/home/me/cloud.sqlite"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pq::maskedLocation(QString::fromUtf8(c.uri)), QString::fromUtf8(c.shown)) << c.uri;

    // libpq quotes what it could not read; neither form of the password may come through.
    const QString uri = QStringLiteral("postgresql://me:p%40ss@host/db");
    const QString message = pq::withoutSecrets(QStringLiteral("could not read \"p%40ss\" (p@ss)"), uri);
    EXPECT_FALSE(message.contains(QStringLiteral("p%40ss"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("p@ss"))) << message.toStdString();
    EXPECT_EQ(PostgresCloudDatabase(uri).location(), QStringLiteral("postgresql://me:***@host/db"));
}

TEST(PostgresLocationTest, TheVariableChoosesTheServerOnlyForItsUris)
{
    const struct {
        const char* location;
        bool server;
    } cases[] = {
        {"postgresql://me@host/db", true},
        {"postgres://host/db", true},
        {"postgresql:///db?host=/run/pg", true},
        {"PostgreSQL://host/db", false}, // libpq takes the scheme only in lower case
        {"/srv/postgresql://odd/cloud.sqlite", false},
        {"/nonexistent/vimo/cloud.sqlite", false},
        {"", false},
    };
    const QByteArray previous = qgetenv(SqliteCloudDatabase::kPathVariable);
    for (const auto& c : cases) {
        EXPECT_EQ(isServerLocation(QString::fromUtf8(c.location)), c.server) << c.location;
        qputenv(SqliteCloudDatabase::kPathVariable, c.location);
        const std::shared_ptr<CloudDatabase> opened = openCloudDatabase();
        EXPECT_EQ(dynamic_cast<PostgresCloudDatabase*>(opened.get()) != nullptr, c.server) << c.location;
        EXPECT_EQ(dynamic_cast<SqliteCloudDatabase*>(opened.get()) != nullptr, !c.server) << c.location;
    }
    qputenv(SqliteCloudDatabase::kPathVariable, previous);
    if (previous.isNull())
        qunsetenv(SqliteCloudDatabase::kPathVariable);
}

class PostgresCloudDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<test::PostgresServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(server->isRunning()) << server->problem().toStdString();
        name = server->createDatabase();
        ASSERT_FALSE(name.isEmpty());
    }

    // One of the user's computers; short waits so that a failing server is found out quickly.
    std::unique_ptr<PostgresCloudDatabase> computer(const QString& password = QString::fromLatin1(test::PostgresServer::kPassword)) const
    {
        PostgresCloudDatabase::Options options;
        options.firstRetry = 50ms;
        options.longestRetry = 500ms;
        return std::make_unique<PostgresCloudDatabase>(server->uri(name, password), options);
    }

    // Whether the condition holds in the test's database.
    bool holds(const QString& condition) const
    {
        return server->psql(name, QStringLiteral("DO $$BEGIN IF NOT (%1) THEN RAISE EXCEPTION 'no'; END IF; END$$").arg(condition));
    }

    static inline std::unique_ptr<test::PostgresServer> server;
    QString name;
};

TEST_F(PostgresCloudDatabaseTest, AWrongPasswordIsARefusedLoginThatNoLineShows)
{
    const QString wrong = QStringLiteral("not-the-password");
    test::ConsoleCapture console;
    const auto refused = computer(wrong);

    EXPECT_EQ(runTask(refused->accountStatus()), CloudAccountStatus::noAccount);
    const auto failure = failureOf([&] { runTask(refused->fetchRecord(QStringLiteral("x"))); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), CloudErrorCode::notAuthenticated);
    EXPECT_EQ(failure->description(), QStringLiteral("The cloud server refused the login"));
    EXPECT_TRUE(failureOf([&] { runTask(refused->registerForPushes()); }));

    ASSERT_FALSE(console.lines().isEmpty());
    for (const QString& line : console.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("not-the-password"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QString::fromLatin1(test::PostgresServer::kPassword))) << line.toStdString();
    }
    EXPECT_EQ(runTask(computer()->accountStatus()), CloudAccountStatus::available);
}

TEST_F(PostgresCloudDatabaseTest, AServerThatIsNotThereCannotBeReached)
{
    PostgresCloudDatabase nowhere(QStringLiteral("postgresql://vimo@/vimo?host=/nonexistent/vimo-socket"));
    EXPECT_EQ(runTask(nowhere.accountStatus()), CloudAccountStatus::couldNotDetermine);
    const auto failure = failureOf([&] { runTask(nowhere.modifyRecords({snapshot(QStringLiteral("a"))}, {})); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), CloudErrorCode::networkFailure);
    EXPECT_EQ(failure->description(), QStringLiteral("The cloud server cannot be reached"));
    EXPECT_EQ(failure->failure(), CloudFailure::unreachable);
}

TEST_F(PostgresCloudDatabaseTest, TheUrisSslModeIsHonoured)
{
    // The test server speaks no TLS: a URI that demands it must not fall back to plain text.
    const struct {
        const char* sslmode;
        CloudAccountStatus status;
    } cases[] = {
        {"disable", CloudAccountStatus::available},
        {"prefer", CloudAccountStatus::available},
        {"require", CloudAccountStatus::couldNotDetermine},
        {"verify-full", CloudAccountStatus::couldNotDetermine},
    };
    for (const auto& c : cases) {
        test::ConsoleCapture console;
        PostgresCloudDatabase database(QStringLiteral("postgresql://%1:%2@127.0.0.1:%3/%4?sslmode=%5")
                                           .arg(QString::fromLatin1(test::PostgresServer::kUser),
                                                QString::fromLatin1(test::PostgresServer::kPassword),
                                                QString::number(server->port()), name, QString::fromLatin1(c.sslmode)));
        EXPECT_EQ(runTask(database.accountStatus()), c.status) << c.sslmode;
        if (c.status != CloudAccountStatus::available) {
            EXPECT_TRUE(console.lines().join(u'\n').contains(QStringLiteral("SSL"))) << console.lines().join(u'\n').toStdString();
        }
    }
}

TEST_F(PostgresCloudDatabaseTest, AServerThatAcceptsAndNeverAnswersCostsTheMainThreadNothing)
{
    QTcpServer silent; // the kernel accepts its connections; nothing ever answers them
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString uri = QStringLiteral("postgresql://vimo@127.0.0.1:%1/vimo?sslmode=disable").arg(silent.serverPort());
    PostgresCloudDatabase::Options options;
    options.timeouts = {300ms, 300ms};

    int turns = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { ++turns; });
    probe.start(5ms);
    {
        PostgresCloudDatabase hung(uri, options);
        const auto failure = failureOf([&] { runTask(hung.fetchRecords({QStringLiteral("a")})); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->code(), CloudErrorCode::networkFailure);
    }
    // The event loop went on turning while the worker waited out the deadline.
    EXPECT_GE(turns, 10);

    // Going away does not wait for a deadline, however long: the pending request fails at once.
    options.timeouts = {10min, 10min};
    auto waiting = std::make_unique<PostgresCloudDatabase>(uri, options);
    auto pending = waiting->fetchRecord(QStringLiteral("a"));
    QTest::qWait(50); // the worker is inside the connection attempt
    waiting.reset();
    const auto failure = failureOf([&] { runTask(std::move(pending), 20s); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), CloudErrorCode::networkFailure);
}

TEST_F(PostgresCloudDatabaseTest, TheSchemaIsVersionedAndANewerOneIsLeftUntouched)
{
    const auto mac = computer();
    runTask(mac->modifyRecords({snapshot(QStringLiteral("mac"))}, {}));
    EXPECT_TRUE(holds(QStringLiteral("(SELECT array_agg(version) FROM vimo_schema) = ARRAY[1]")));

    ASSERT_TRUE(server->psql(name, QStringLiteral("UPDATE vimo_schema SET version = 2")));
    const auto later = computer();
    const auto failure = failureOf([&] { runTask(later->modifyRecords({snapshot(QStringLiteral("phone"))}, {})); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), CloudErrorCode::incompatibleVersion);
    EXPECT_TRUE(failure->description().contains(QStringLiteral("newer version of VimoLink")));
    EXPECT_TRUE(holds(QStringLiteral("(SELECT array_agg(name) FROM vimo_records) = ARRAY['mac']")));
    EXPECT_TRUE(holds(QStringLiteral("(SELECT array_agg(version) FROM vimo_schema) = ARRAY[2]")));
}

TEST_F(PostgresCloudDatabaseTest, RefusesTextsThatWouldBeStoredCutShort)
{
    const auto mac = computer();
    CloudRecord cut = snapshot(QStringLiteral("cut"));
    cut.setValue(QStringLiteral("detail"), QStringLiteral("before") + QChar(u'\0') + QStringLiteral("after"));
    CloudRecord whole = snapshot(QStringLiteral("whole"));
    whole.setValue(QStringLiteral("list"), CloudList{QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")});

    const CloudModifyResult result = runTask(mac->modifyRecords({cut, whole}, {}));
    ASSERT_TRUE(result.saveResults.value(QStringLiteral("cut")));
    EXPECT_EQ(result.saveResults.value(QStringLiteral("cut"))->code(), CloudErrorCode::invalidArguments);
    EXPECT_FALSE(result.saveResults.value(QStringLiteral("whole")).has_value());
    EXPECT_EQ(runTask(mac->fetchRecord(QStringLiteral("whole"))).fields(), whole.fields());
    EXPECT_TRUE(failureOf([&] { runTask(mac->fetchRecord(QStringLiteral("cut"))); }));
}

// Two computers on one server, and the ways the server goes away under them.
TEST_F(PostgresCloudDatabaseTest, PushesComeBackAfterTheServerRestartsOrEndsTheConnections)
{
    const auto mac = computer();
    const auto phone = computer();
    runTask(mac->saveSubscription({QStringLiteral("snapshots"), QStringLiteral("DeviceSnapshot")}));
    runTask(mac->registerForPushes());
    QSignalSpy pushes(mac.get(), &CloudDatabase::pushReceived);
    runTask(phone->modifyRecords({snapshot(QStringLiteral("before"))}, {}));
    runTask(mac->catchUpWithPushes());
    ASSERT_EQ(pushes.count(), 1);

    const std::function<bool()> interruptions[] = {
        [&] { return server->stop() && server->start(); },
        [&] {
            return server->psql(QStringLiteral("postgres"), QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                                                           "WHERE application_name = 'VimoLink'"));
        },
    };
    for (size_t i = 0; i < std::size(interruptions); ++i) {
        pushes.clear();
        ASSERT_TRUE(interruptions[i]()) << i << server->problem().toStdString();
        // One push once it listens again: what changed meanwhile was never announced to it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pushes.count() == 1; }, 30'000)) << i;
        // Nothing stored was lost, and the first request after the interruption succeeds.
        const auto found = runTask(phone->fetchRecords({QStringLiteral("before")}));
        ASSERT_EQ(found.size(), 1) << i;
        EXPECT_TRUE(std::holds_alternative<CloudRecord>(found.first().outcome)) << i;
        runTask(phone->modifyRecords({snapshot(QStringLiteral("after-%1").arg(i))}, {}));
        runTask(mac->catchUpWithPushes());
        EXPECT_EQ(pushes.count(), 2) << i;
    }
}

} // namespace
} // namespace vimo
