// The server adapter's own promises beyond the shared contract: what it shows of a URI, how it
// fails, and how it lives through a server that goes away.
#include "platform/cloud/open_cloud_database.h"
#include "platform/cloud/postgres_cloud_database.h"
#include "platform/cloud/postgres_connection.h"
#include "platform/cloud/postgres_location.h"
#include "platform/cloud/postgres_push_listener.h"
#include "platform/cloud/sqlite_cloud_database.h"
#include "tests/fakes/console_capture.h"
#include "tests/platform/postgres_test_helpers.h"
#include "tests/support/postgres_server.h"
#include "tests/support/required_service.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <libpq-fe.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimo {
namespace {

using namespace std::chrono_literals;
using test::runTask;

using test::failureOf;
using test::snapshot;

TEST(PostgresLocationTest, MasksThePasswordWhereverTheUriIsShown)
{
    const struct {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"postgresql://me:s3cret@host/db", "postgresql://me:***@host/db"},
        {"postgres://me:p%40ss@host:5432/db?sslmode=verify-full", "postgres://me:***@host:5432/db?sslmode=verify-full"},
        {"postgresql://me:pa@ss@host/db", "postgresql://me:***@host/db"},
        {"postgresql://host/db?user=me&password=top&sslmode=require",
            "postgresql://host/db?user=me&password=***&sslmode=require"},
        {"postgresql://me@host/db", "postgresql://me@host/db"},
        {"postgresql://me:@host/db", "postgresql://me:@host/db"},
        {"postgresql:///db?host=/run/pg", "postgresql:///db?host=/run/pg"},
        {"host=db.example.net password='a b\\'c' dbname=vimo", "host=db.example.net password=*** dbname=vimo"},
        {"/home/me/cloud.sqlite", "/home/me/cloud.sqlite"},
        // A password that is also the role's or the database's name masks the password alone.
        {"postgresql://vimo:vimo@host/vimo", "postgresql://vimo:***@host/vimo"},
        {"host=db dbname=vimo user=vimo password=vimo", "host=db dbname=vimo user=vimo password=***"},
        // Every piece of what was meant as the password, where libpq would end it early.
        {"postgresql://vimo:K9x@Tail77@db.example.net/vimo", "postgresql://vimo:***@db.example.net/vimo"},
        {"host=db.example.net password=two words", "host=db.example.net password=***"},
        {"jdbc:postgresql://db.example.net/vimo?user=vimo&password=top",
            "jdbc:postgresql://db.example.net/vimo?user=vimo&password=***"},
        // Spellings libpq reads otherwise than meant, or not at all: the password is masked all the same.
        {"postgresql://vimo:se/cret@db.example.net/vimo", "postgresql://vimo:***@db.example.net/vimo"},
        {"postgresql://db.example.net:5432?dbname=vimo&password=se@cret",
            "postgresql://db.example.net:5432?dbname=vimo&password=***"},
        {"PASSWORD=top host=db.example.net", "PASSWORD=*** host=db.example.net"},
        {"postgresql://db.example.net/vimo?Password=top", "postgresql://db.example.net/vimo?Password=***"},
        {"postgresql://[2001:db8?::1],?password=top", "postgresql://[2001:db8?::1],?password=***"},
        {"'postgresql://me:s3cret@host/db'", "'postgresql://me:***@host/db'"},
        {"\u00a0postgresql://me:s3cret@host/db", "\u00a0postgresql://me:***@host/db"},
        {"postgresql:/me:s3cret@host/db", "postgresql:/me:***@host/db"},
        {"me:s3cret@host/db", "me:***@host/db"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pq::maskedLocation(QString::fromUtf8(c.uri)), QString::fromUtf8(c.shown)) << c.uri;
    EXPECT_EQ(PostgresCloudDatabase(QStringLiteral("postgresql://me:p%40ss@host/db")).location(),
        QStringLiteral("postgresql://me:***@host/db"));
    // The server's words about the role stay as they are.
    const QString refusal = QStringLiteral("password authentication failed for user \"vimo\"");
    EXPECT_EQ(pq::withoutSecrets(refusal, QStringLiteral("postgresql://vimo:vimo@host/vimo")), refusal);
}

// The secrets as libpq itself reads them from a location: its password and its key's password.
QStringList secretsLibpqReads(const QString& location)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(location.toUtf8().constData(), &error);
    PQfreemem(error);
    QStringList secrets;
    for (const PQconninfoOption* option = options; option && option->keyword; ++option) {
        const QByteArray keyword(option->keyword);
        if (option->val && *option->val && (keyword == "password" || keyword == "sslpassword"))
            secrets.append(QString::fromUtf8(option->val));
    }
    PQconninfoFree(options);
    return secrets;
}

TEST(PostgresLocationTest, NoPasswordThatLibpqReadsIsShown)
{
    const struct {
        const char* location;
        const char* alsoWritten; // a second password the text writes, which libpq reads over
    } cases[] = {
        {"postgresql://vimo:pa?ss@db.example.net/vimo", nullptr},
        {"postgresql://vimo:pa#ss@db.example.net/vimo", nullptr},
        {"postgresql://vimo:pa@ss@db.example.net/vimo", nullptr},
        {"postgresql://vimo:pa%3Fss@db.example.net/vimo", nullptr},
        {"postgresql://db.example.net/vimo?user=vimo&password=top%26secret", nullptr},
        {"postgresql://db.example.net/vimo?user=vimo&pass%77ord=encoded-key", nullptr},
        {"postgresql://db.example.net/vimo?sslkey=/k.pem&sslpassword=key-secret", nullptr},
        {"postgresql://vimo:first-secret@db.example.net/vimo?password=second-secret", "first-secret"},
        {"postgresql://vimo:v6-secret@[2001:db8::1]:5432/vimo", nullptr},
        {"postgresql://vimo:loop-secret@[::1]/vimo?sslmode=disable", nullptr},
        {"host=db.example.net password=kv-secret sslpassword='kv key' dbname=vimo", nullptr},
        {"postgresql://vimo@db.example.net/vimo", nullptr},
    };
    int secretsSeen = 0;
    for (const auto& c : cases) {
        const QString location = QString::fromUtf8(c.location);
        QStringList secrets = secretsLibpqReads(location);
        secretsSeen += int(secrets.size());
        if (c.alsoWritten)
            secrets.append(QString::fromUtf8(c.alsoWritten));
        const QString masked = pq::maskedLocation(location);
        // libpq quotes what it could not read, in any spelling.
        QString message = location;
        for (const QString& secret : secrets)
            message += u" \"" + secret + u"\" " + QString::fromLatin1(QUrl::toPercentEncoding(secret));
        const QString scrubbed = pq::withoutSecrets(message, location);
        for (const QString& secret : secrets) {
            EXPECT_FALSE(masked.contains(secret)) << c.location << " shown as " << masked.toStdString();
            EXPECT_FALSE(QUrl::fromPercentEncoding(masked.toUtf8()).contains(secret)) << c.location;
            EXPECT_FALSE(scrubbed.contains(secret)) << c.location << " scrubbed to " << scrubbed.toStdString();
        }
        EXPECT_TRUE(masked.contains(u"db.example.net") || masked.contains(u"::1")) << masked.toStdString();
    }
    EXPECT_EQ(secretsSeen, 12); // every case but the last gives libpq a password; the key-value one two
}

TEST(PostgresLocationTest, ANetworkHostIsVerifiedUnlessTheLocationSaysOtherwise)
{
    const struct {
        const char* location;
        const char* sslmodeAdded; // by the application, ahead of the location's own settings
        const char* exposing;     // the weaker mode that the console line names
    } cases[] = {
        {"postgresql://vimo@db.example.net/vimo", "verify-full", nullptr},
        {"postgresql://vimo@192.0.2.7:5432/vimo", "verify-full", nullptr},
        {"postgresql://vimo@[2001:db8::1]/vimo", "verify-full", nullptr},
        {"postgresql://vimo@localhost,db.example.net/vimo", "verify-full", nullptr},
        {"host=db.example.net dbname=vimo", "verify-full", nullptr},
        {"postgresql://vimo@/vimo?hostaddr=192.0.2.7", "verify-full", nullptr},
        {"postgresql://vimo@db.example.net/vimo?sslmode=verify-full", nullptr, nullptr},
        {"postgresql://vimo@db.example.net/vimo?sslmode=require", nullptr, "require"},
        {"postgresql://vimo@db.example.net/vimo?sslmode=verify-ca", nullptr, "verify-ca"},
        {"postgresql://vimo@db.example.net/vimo?sslmode=disable", nullptr, "disable"},
        {"host=db.example.net sslmode=prefer", nullptr, "prefer"},
        {"postgresql://vimo@db.example.net/vimo?sslmode=require&channel_binding=require", nullptr, nullptr},
        {"postgresql://vimo@localhost/vimo", nullptr, nullptr},
        {"postgresql://vimo@127.0.0.1/vimo?sslmode=disable", nullptr, nullptr},
        {"postgresql://vimo@[::1]/vimo", nullptr, nullptr},
        {"postgresql:///vimo?host=/run/postgresql", nullptr, nullptr},
        {"postgresql://%2Frun%2Fpostgresql/vimo", nullptr, nullptr},
        {"postgresql:///vimo", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const pq::Location location(QString::fromUtf8(c.location));
        ASSERT_TRUE(location.isValid()) << c.location;
        std::optional<QByteArray> added;
        bool keepsAlive = false;
        for (const auto& [keyword, value] : location.defaults()) {
            if (keyword == "sslmode")
                added = value;
            keepsAlive = keepsAlive || (keyword == "keepalives" && value == "1");
        }
        EXPECT_EQ(added, c.sslmodeAdded ? std::optional(QByteArray(c.sslmodeAdded)) : std::nullopt) << c.location;
        EXPECT_EQ(
            location.exposingSslMode(), c.exposing ? std::optional(QString::fromLatin1(c.exposing)) : std::nullopt)
            << c.location;
        EXPECT_TRUE(keepsAlive) << c.location;
    }
}

TEST(PostgresLocationTest, WhatNamesAServerIsNeverTakenForAFile)
{
    enum class Taken { file, server, refused };
    const struct {
        const char* location;
        Taken taken;
    } cases[] = {
        {"postgresql://me@host/db", Taken::server}, {"postgres://host/db", Taken::server},
        {"postgresql:///db?host=/run/pg", Taken::server},
        {"host=db.example.net password=s3cret dbname=vimo", Taken::server}, // libpq's keyword=value form
        {"dbname = vimo", Taken::server}, {"PostgreSQL://host/db", Taken::server},
        {"POSTGRESQL://vimo:s3cret@db.example.net/vimo", Taken::server},
        // libpq cannot read these: an option it does not know, another tool's URL, an "@" in the
        // password that ends the user part early.
        {"host=db.example.net require_auth=scram-sha-256 password=s3cret", Taken::refused},
        {"jdbc:postgresql://db.example.net:5432/vimo?user=vimo&password=s3cret", Taken::refused},
        {"postgresql://vimo:K9x@s3cret@db.example.net/vimo", Taken::refused},
        {"host=db.example.net password=s3cret K9x dbname=vimo", Taken::refused}, // libpq quotes "K9x"
        // What a desktop entry's Exec=, an env file or a web page leaves around the address.
        {"'postgresql://vimo:s3cret@db.example.net/vimo'", Taken::refused},
        {"\"host=db.example.net password=s3cret\"", Taken::refused},
        {"\"'postgresql://vimo:s3cret@db.example.net/vimo'\"", Taken::refused}, // quotes in quotes
        {"\u00a0postgresql://vimo:s3cret@db.example.net/vimo", Taken::refused},
        {"postgresql://vimo:s3cret@db.example.net/vimo\u3000", Taken::refused},
        {"\u201cpostgresql://vimo:s3cret@db.example.net/vimo\u201d", Taken::refused},
        // A slash short, or no scheme at all: a relative path holding ":/", "@" or "=".
        {"postgresql:/vimo:s3cret@db.example.net/vimo", Taken::refused},
        {"vimo:s3cret@db.example.net/vimo", Taken::refused}, {"db.example.net/vimo password=s3cret", Taken::refused},
        // libpq would read another host, user or password than the one written.
        {"postgresql://vimo:s3cret/K9x@db.example.net/vimo", Taken::refused},
        {"postgresql://vimo:s3cret?K9x@db.example.net/vimo", Taken::refused},
        {"postgresql://vimo:s3cret#K9x@db.example.net/vimo", Taken::refused},
        {"postgresql://db.example.net:5432?dbname=vimo&password=s3cret@K9x", Taken::refused},
        // libpq takes keywords in lower case only.
        {"PASSWORD=s3cret host=db.example.net", Taken::refused},
        {"postgresql://db.example.net/vimo?user=vimo&Password=s3cret", Taken::refused},
        {"/srv/postgresql://odd/cloud.sqlite", Taken::file}, {"/srv/a=b/cloud.sqlite", Taken::file},
        {"/nonexistent/cloud=1.sqlite", Taken::file}, {"/nonexistent/vimo/cloud.sqlite", Taken::file},
        {"", Taken::file}, {"cloud.sqlite", Taken::file}, // last: a file may be made in the working folder
    };
    // A location taken for a file would be made in the working folder.
    const QTemporaryDir folder;
    const QString previousFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(isServerLocation(QString::fromUtf8(c.location)), c.taken != Taken::file);
        const test::ScopedEnvironment environment({{SqliteCloudDatabase::kPathVariable, QByteArray(c.location)}});
        test::ConsoleCapture console;
        const std::shared_ptr<CloudDatabase> opened = openCloudDatabase();
        EXPECT_EQ(dynamic_cast<PostgresCloudDatabase*>(opened.get()) != nullptr, c.taken != Taken::file);
        EXPECT_EQ(dynamic_cast<SqliteCloudDatabase*>(opened.get()) != nullptr, c.taken == Taken::file);
        if (c.taken == Taken::file)
            continue;
        EXPECT_EQ(pq::Location(QString::fromUtf8(c.location)).isValid(), c.taken == Taken::server);
        if (c.taken == Taken::server)
            continue;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto failure
                = failureOf([&] { runTask(opened->modifyRecords({snapshot(QStringLiteral("mac"))}, {})); });
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->description(), QStringLiteral("The cloud server's address cannot be read"));
        }
        EXPECT_TRUE(failureOf([&] { runTask(opened->registerForPushes()); }));
        // One line says why, and shows no piece of the password.
        ASSERT_EQ(console.lines().size(), 1) << console.lines().join(u'\n').toStdString();
        EXPECT_TRUE(console.lines().first().contains(QStringLiteral("cannot be read")))
            << console.lines().first().toStdString();
        for (const char* piece : {"s3cret", "K9x"})
            EXPECT_FALSE(console.lines().first().contains(QLatin1String(piece)))
                << console.lines().first().toStdString();
        EXPECT_TRUE(QDir(folder.path()).isEmpty());
    }
    QDir::setCurrent(previousFolder);
}

class PostgresCloudDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<test::PostgresServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        VIMO_REQUIRE_SERVICE(server->isRunning(), "PostgreSQL: " << server->problem().toStdString());
        name = server->createDatabase();
        ASSERT_FALSE(name.isEmpty());
    }

    // One of the user's computers; short waits so that a failing server is found out quickly.
    std::unique_ptr<PostgresCloudDatabase> computer(
        const QString& password = QString::fromLatin1(test::PostgresServer::kPassword)) const
    {
        PostgresCloudDatabase::Options options;
        options.firstRetry = 50ms;
        options.longestRetry = 500ms;
        return std::make_unique<PostgresCloudDatabase>(server->uri(name, password), options);
    }

    // A computer that has asked for pushes of device readings.
    std::unique_ptr<PostgresCloudDatabase> listeningComputer() const
    {
        auto listening = computer();
        runTask(listening->saveSubscription({QStringLiteral("snapshots"), QStringLiteral("DeviceSnapshot")}));
        runTask(listening->registerForPushes());
        return listening;
    }

    // Whether the condition holds in the test's database.
    bool holds(const QString& condition) const
    {
        return server->psql(
            name, QStringLiteral("DO $$BEGIN IF NOT (%1) THEN RAISE EXCEPTION 'no'; END IF; END$$").arg(condition));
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

// The server's clock, read in the same seconds as this computer's (the test server runs here);
// a file has none.
TEST_F(PostgresCloudDatabaseTest, TellsTheServersOwnTimeWhereAFileHasNone)
{
    const TimePoint before = SystemClock().now();
    const std::optional<TimePoint> serverTime = runTask(computer()->serverTime());
    const TimePoint after = SystemClock().now();
    ASSERT_TRUE(serverTime);
    EXPECT_GE(*serverTime, before - 1);
    EXPECT_LE(*serverTime, after + 1);

    QTemporaryDir folder;
    EXPECT_EQ(runTask(SqliteCloudDatabase(folder.filePath(QStringLiteral("cloud.sqlite"))).serverTime()), std::nullopt);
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
    // The test server speaks no TLS: a URI that demands it must not fall back to plain text. On
    // the loopback address nobody is on the way, so nothing is demanded by default.
    const struct {
        const char* sslmode;
        CloudAccountStatus status;
    } cases[] = {
        {nullptr, CloudAccountStatus::available},
        {"disable", CloudAccountStatus::available},
        {"prefer", CloudAccountStatus::available},
        {"require", CloudAccountStatus::couldNotDetermine},
        {"verify-full", CloudAccountStatus::couldNotDetermine},
    };
    for (const auto& c : cases) {
        const char* mode = c.sslmode ? c.sslmode : "(none)";
        test::ConsoleCapture console;
        QString uri
            = QStringLiteral("postgresql://%1:%2@127.0.0.1:%3/%4")
                  .arg(QString::fromLatin1(test::PostgresServer::kUser),
                      QString::fromLatin1(test::PostgresServer::kPassword), QString::number(server->port()), name);
        if (c.sslmode)
            uri += u"?sslmode=" + QString::fromLatin1(c.sslmode);
        PostgresCloudDatabase database(uri);
        EXPECT_EQ(runTask(database.accountStatus()), c.status) << mode;
        if (c.status != CloudAccountStatus::available) {
            EXPECT_TRUE(console.lines().join(u'\n').contains(QStringLiteral("SSL")))
                << console.lines().join(u'\n').toStdString();
            const auto failure = failureOf([&] { runTask(database.fetchRecord(QStringLiteral("a"))); });
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->description(),
                QStringLiteral("The cloud server offers no encrypted connection, which the address asks for"));
        }
    }
}

// Stands in for whoever answers at a server's network address: it declines TLS and asks for the
// password in clear, keeping whatever arrives.
class PasswordCatcher : public QObject {
public:
    explicit PasswordCatcher(const QHostAddress& address)
    {
        m_server.listen(address);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        });
    }
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    const QByteArray& received() const { return m_received; }
    int answers() const { return m_answers; }

private:
    void answer(QTcpSocket* socket)
    {
        const QByteArray bytes = socket->readAll();
        m_received += bytes;
        ++m_answers;
        // The TLS request is 8 bytes: no TLS here. The start-up message: send the password in clear.
        socket->write(bytes.size() == 8 ? QByteArray("N") : QByteArray("R\0\0\0\x08\0\0\0\x03", 9));
    }

    QTcpServer m_server;
    QByteArray m_received;
    int m_answers = 0;
};

// An address of this computer that is reached over the network, not loopback.
std::optional<QHostAddress> networkAddress()
{
    std::optional<QHostAddress> network;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback() && !address.isLinkLocal())
            network = address;
    }
    return network;
}

bool writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A service entry, as libpq's service file holds it.
QString serviceEntry(const QString& name, const QString& host, quint16 port, const QString& extra = {},
    const QString& database = QStringLiteral("vimo"))
{
    return QStringLiteral("# the shared readings\n[%1]\nhost=%2\nport=%3\nuser=vimo\ndbname=%4\n%5")
        .arg(name, host, QString::number(port), database, extra);
}

TEST(PostgresTransportTest, ThePasswordGoesOnlyToAVerifiedServerUnlessTheUriSaysOtherwise)
{
    const std::optional<QHostAddress> network = networkAddress();
    if (!network)
        GTEST_SKIP() << "this computer has no network address";
    const QByteArray password = "caught-if-sent";
    constexpr char kExposed[] = "exposed to anyone on the way";
    const struct {
        const char* query;
        bool passwordSent;
        const char* warning; // what the console line says, if any
    } cases[] = {
        {"", false, nullptr},
        {"?sslmode=prefer", true, kExposed},
        {"?sslmode=require", false, kExposed}, // the stand-in declines TLS, so require fails before the login
        {"?sslmode=verify-ca", false, "checks the server's certificate authority but not the server's name"},
    };
    for (const auto& c : cases) {
        PasswordCatcher catcher(*network);
        ASSERT_TRUE(catcher.isListening());
        test::ConsoleCapture console;
        PostgresCloudDatabase::Options options;
        options.timeouts = {5s, 5s};
        const QString uri = QStringLiteral("postgresql://vimo:%1@%2:%3/vimo%4")
                                .arg(QString::fromLatin1(password), network->toString(),
                                    QString::number(catcher.port()), QString::fromLatin1(c.query));
        PostgresCloudDatabase database(uri, options);
        EXPECT_EQ(runTask(database.accountStatus()), CloudAccountStatus::couldNotDetermine) << c.query;
        EXPECT_GT(catcher.answers(), 0) << c.query;
        EXPECT_EQ(catcher.received().contains(password), c.passwordSent) << c.query;

        const QStringList warnings = console.lines().filter(QStringLiteral("The connection to"));
        ASSERT_EQ(warnings.size(), c.warning ? 1 : 0) << c.query << console.lines().join(u'\n').toStdString();
        if (c.warning) {
            EXPECT_TRUE(warnings.first().contains(QLatin1String(c.warning))) << warnings.first().toStdString();
        }
        for (const QString& line : console.lines())
            EXPECT_FALSE(line.contains(QString::fromLatin1(password))) << line.toStdString();
    }
}

TEST(PostgresTransportTest, AServerNamedInAServiceEntryIsVerifiedToo)
{
    const std::optional<QHostAddress> network = networkAddress();
    if (!network)
        GTEST_SKIP() << "this computer has no network address";
    const QByteArray password = "caught-if-sent";
    enum class EntryIn { homeFile, namedFile, systemFolder };
    const struct {
        const char* location;
        const char* serviceVariable; // PGSERVICE
        EntryIn entryIn;
        const char* entrySslmode;
        bool passwordSent;
    } cases[] = {
        {"postgresql:///?service=shared", nullptr, EntryIn::homeFile, nullptr, false},
        {"service=shared", nullptr, EntryIn::homeFile, nullptr, false},
        {"postgresql:///vimo", "shared", EntryIn::homeFile, nullptr, false},
        {"service=shared", nullptr, EntryIn::namedFile, nullptr, false},
        {"service=shared", nullptr, EntryIn::systemFolder, nullptr, false},
        // A weaker mode written in the entry is honoured, and said.
        {"service=shared", nullptr, EntryIn::homeFile, "sslmode=prefer\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.location) + " " + std::to_string(int(c.entryIn)));
        PasswordCatcher catcher(*network);
        ASSERT_TRUE(catcher.isListening());
        const QTemporaryDir home;
        ASSERT_TRUE(writeFile(
            home.filePath(QStringLiteral(".pgpass")), QStringLiteral("*:*:*:vimo:") + QString::fromLatin1(password)));
        const QString entry = serviceEntry(QStringLiteral("shared"), network->toString(), catcher.port(),
            QString::fromLatin1(c.entrySslmode ? c.entrySslmode : ""));
        // Where libpq does not look first, a decoy names the loopback address.
        const QString decoy = serviceEntry(QStringLiteral("shared"), QStringLiteral("127.0.0.1"), 1);
        ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("etc")));
        const QString named = home.filePath(QStringLiteral("elsewhere.conf"));
        ASSERT_TRUE(writeFile(home.filePath(QStringLiteral(".pg_service.conf")),
            c.entryIn == EntryIn::homeFile ? entry
                : c.entryIn == EntryIn::namedFile
                ? decoy
                : serviceEntry(QStringLiteral("other"), QStringLiteral("127.0.0.1"), 1)));
        ASSERT_TRUE(writeFile(named, entry));
        ASSERT_TRUE(writeFile(
            home.filePath(QStringLiteral("etc/pg_service.conf")), c.entryIn == EntryIn::systemFolder ? entry : decoy));
        const test::ScopedEnvironment environment({{"HOME", home.path().toUtf8()},
            {"PGSERVICE", c.serviceVariable ? QByteArray(c.serviceVariable) : QByteArray()},
            {"PGSERVICEFILE", c.entryIn == EntryIn::namedFile ? named.toUtf8() : QByteArray()},
            {"PGSYSCONFDIR", home.filePath(QStringLiteral("etc")).toUtf8()}, {"PGSSLMODE", QByteArray()},
            {"PGHOST", QByteArray()}, {"PGPASSWORD", QByteArray()}, {"PGPASSFILE", QByteArray()}});

        test::ConsoleCapture console;
        PostgresCloudDatabase::Options options;
        options.timeouts = {5s, 5s};
        PostgresCloudDatabase database(QString::fromLatin1(c.location), options);
        EXPECT_EQ(runTask(database.accountStatus()), CloudAccountStatus::couldNotDetermine);
        EXPECT_GT(catcher.answers(), 0) << "the entry led elsewhere";
        EXPECT_EQ(catcher.received().contains(password), c.passwordSent);
        const QStringList warnings = console.lines().filter(QStringLiteral("exposed to anyone on the way"));
        EXPECT_EQ(warnings.size(), c.passwordSent ? 1 : 0) << console.lines().join(u'\n').toStdString();
    }
}

// Tells whether anyone opened a FIFO for reading meanwhile: a reader that blocks on it is let go
// at once, so that a test of code that reads it still ends.
class FifoWatch {
public:
    explicit FifoWatch(QString path) : m_path(std::move(path))
    {
        m_thread = std::thread([this] {
            while (!m_done) {
                const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) { // only with a reader at the other end
                    m_opened = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    ~FifoWatch()
    {
        m_done = true;
        m_thread.join();
    }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    bool opened() const { return m_opened; }

private:
    QString m_path;
    std::atomic<bool> m_done = false;
    std::atomic<bool> m_opened = false;
    std::thread m_thread;
};

TEST(PostgresTransportTest, AServiceFileThatCannotBeReadIsAnEntryThatCannotBeFound)
{
    const QTemporaryDir home;
    const QString entry = serviceEntry(QStringLiteral("shared"), QStringLiteral("/nonexistent"), 5432);
    const QString fifo = home.filePath(QStringLiteral("fifo.conf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // What a shell's process substitution (PGSERVICEFILE=<(...)) hands over: a pipe, read once.
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    ASSERT_EQ(::write(pipe[1], entry.toUtf8().constData(), size_t(entry.toUtf8().size())), entry.toUtf8().size());
    ::close(pipe[1]);
    const QString substituted = QStringLiteral("/proc/self/fd/%1").arg(pipe[0]);
    const QString oversized = home.filePath(QStringLiteral("oversized.conf"));
    ASSERT_TRUE(writeFile(oversized, entry + QString(2 << 20, u'#')));
    const QString syntaxError = home.filePath(QStringLiteral("syntax.conf"));
    ASSERT_TRUE(writeFile(syntaxError, entry + QStringLiteral("this line has no equals sign\n")));
    const QString homeFile = home.filePath(QStringLiteral(".pg_service.conf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(homeFile).constData(), 0600), 0);

    const struct {
        const char* name;
        QString serviceFile; // PGSERVICEFILE; unset for none
        QString named;       // the file the line names
    } cases[] = {
        {"a FIFO", fifo, fifo},
        {"a FIFO at ~/.pg_service.conf", QString(), homeFile},
        {"a pipe", substituted, substituted},
        {"a device", QStringLiteral("/dev/zero"), QStringLiteral("/dev/zero")},
        {"an oversized file", oversized, oversized},
        {"a syntax error", syntaxError, syntaxError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ScopedEnvironment environment({{"HOME", home.path().toUtf8()}, {"PGSERVICE", QByteArray()},
            {"PGSERVICEFILE", c.serviceFile.isNull() ? QByteArray() : c.serviceFile.toUtf8()},
            {"PGSYSCONFDIR", home.filePath(QStringLiteral("etc")).toUtf8()}});
        const FifoWatch watchFifo(fifo);
        const FifoWatch watchHomeFile(homeFile);
        test::ConsoleCapture console;
        const std::shared_ptr<CloudDatabase> opened = [&] {
            const test::ScopedEnvironment location(
                {{SqliteCloudDatabase::kPathVariable, QByteArray("postgresql:///?service=shared")}});
            return openCloudDatabase();
        }();
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto failure = failureOf([&] { runTask(opened->fetchRecord(QStringLiteral("mac"))); });
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->description(), QStringLiteral("The cloud server's address cannot be read"));
        }
        EXPECT_TRUE(failureOf([&] { runTask(opened->registerForPushes()); }));
        EXPECT_FALSE(watchFifo.opened() || watchHomeFile.opened()) << "a FIFO was opened";
        ASSERT_EQ(console.lines().size(), 1) << console.lines().join(u'\n').toStdString();
        EXPECT_TRUE(console.lines().first().contains(c.named)) << console.lines().first().toStdString();
    }
    ::close(pipe[0]);
}

TEST(PostgresTransportTest, AnEmptyServiceNameIsLookedUpAsLibpqLooksItUp)
{
    const std::optional<QHostAddress> network = networkAddress();
    if (!network)
        GTEST_SKIP() << "this computer has no network address";
    const QByteArray password = "caught-if-sent";
    const struct {
        const char* location;
        const char* serviceVariable; // PGSERVICE, set even when empty
    } cases[] = {
        {"postgresql:///vimo?service=", nullptr},
        {"dbname=vimo service=''", nullptr},
        {"postgresql:///vimo", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        PasswordCatcher catcher(*network);
        ASSERT_TRUE(catcher.isListening());
        const QTemporaryDir home;
        ASSERT_TRUE(writeFile(
            home.filePath(QStringLiteral(".pgpass")), QStringLiteral("*:*:*:vimo:") + QString::fromLatin1(password)));
        ASSERT_TRUE(writeFile(home.filePath(QStringLiteral(".pg_service.conf")),
            serviceEntry(QString(), network->toString(), catcher.port())));
        const test::ScopedEnvironment environment({{"HOME", home.path().toUtf8()},
            {"PGSERVICE", c.serviceVariable ? QByteArray(c.serviceVariable, 0) : QByteArray()},
            {"PGSERVICEFILE", QByteArray()}, {"PGSYSCONFDIR", home.filePath(QStringLiteral("etc")).toUtf8()},
            {"PGSSLMODE", QByteArray()}, {"PGHOST", QByteArray()}, {"PGPASSWORD", QByteArray()},
            {"PGPASSFILE", QByteArray()}});

        test::ConsoleCapture console;
        PostgresCloudDatabase::Options options;
        options.timeouts = {5s, 5s};
        PostgresCloudDatabase database(QString::fromLatin1(c.location), options);
        EXPECT_EQ(runTask(database.accountStatus()), CloudAccountStatus::couldNotDetermine);
        EXPECT_GT(catcher.answers(), 0) << "the entry [] led elsewhere: " << console.lines().join(u'\n').toStdString();
        EXPECT_FALSE(catcher.received().contains(password));
        EXPECT_TRUE(console.lines().filter(QStringLiteral("exposed to anyone")).isEmpty());
    }
}

TEST_F(PostgresCloudDatabaseTest, TheServiceEntryIsReadOnceForEveryConnection)
{
    const std::optional<QHostAddress> network = networkAddress();
    if (!network)
        GTEST_SKIP() << "this computer has no network address";
    const QTemporaryDir home;
    const QString serviceFile = home.filePath(QStringLiteral(".pg_service.conf"));
    ASSERT_TRUE(writeFile(home.filePath(QStringLiteral(".pgpass")),
        QStringLiteral("*:*:*:vimo:") + QString::fromLatin1(test::PostgresServer::kPassword)));
    ASSERT_TRUE(writeFile(
        serviceFile, serviceEntry(QStringLiteral("shared"), server->socketDirectory(), server->port(), {}, name)));
    const test::ScopedEnvironment environment({{"HOME", home.path().toUtf8()}, {"PGSERVICE", QByteArray()},
        {"PGSERVICEFILE", QByteArray()}, {"PGSSLMODE", QByteArray()}, {"PGHOST", QByteArray()},
        {"PGPASSWORD", QByteArray()}, {"PGPASSFILE", QByteArray()}});
    PostgresCloudDatabase::Options options;
    options.timeouts = {5s, 5s};
    PostgresCloudDatabase database(QStringLiteral("postgresql:///?service=shared"), options);
    runTask(database.modifyRecords({snapshot(QStringLiteral("before"))}, {}));

    // Between two connections the entry comes to name a network address, where a stand-in answers:
    // the next connection goes where the entry read at the start said.
    PasswordCatcher catcher(*network);
    ASSERT_TRUE(writeFile(serviceFile, serviceEntry(QStringLiteral("shared"), network->toString(), catcher.port())));
    ASSERT_TRUE(server->psql(QStringLiteral("postgres"),
        QStringLiteral(
            "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE application_name = 'VimoLink'")));
    runTask(database.modifyRecords({snapshot(QStringLiteral("after"))}, {}));
    EXPECT_TRUE(holds(QStringLiteral("(SELECT count(*) FROM vimo.vimo_records) = 2")));
    EXPECT_EQ(catcher.answers(), 0);
}

TEST_F(PostgresCloudDatabaseTest, KeywordValueSettingsReachTheServerAndMaskThePassword)
{
    const QString settings = QStringLiteral("host=%1 port=%2 user=%3 password=%4 dbname=%5")
                                 .arg(server->socketDirectory(), QString::number(server->port()),
                                     QString::fromLatin1(test::PostgresServer::kUser),
                                     QString::fromLatin1(test::PostgresServer::kPassword), name);
    const std::shared_ptr<CloudDatabase> opened = [&] {
        const test::ScopedEnvironment environment({{SqliteCloudDatabase::kPathVariable, settings.toUtf8()}});
        return openCloudDatabase();
    }();

    auto* database = dynamic_cast<PostgresCloudDatabase*>(opened.get());
    ASSERT_NE(database, nullptr);
    EXPECT_FALSE(database->location().contains(QString::fromLatin1(test::PostgresServer::kPassword)));
    runTask(database->modifyRecords({snapshot(QStringLiteral("mac"))}, {}));
    EXPECT_TRUE(holds(QStringLiteral("(SELECT array_agg(name) FROM vimo_records) = ARRAY['mac']")));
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
    while (silent.hasPendingConnections())
        delete silent.nextPendingConnection();
    options.timeouts = {10min, 10min};
    auto waiting = std::make_unique<PostgresCloudDatabase>(uri, options);
    auto pending = waiting->fetchRecord(QStringLiteral("a"));
    // The worker is inside the connection attempt once its first message has arrived.
    QTcpSocket* attempt = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!attempt && silent.hasPendingConnections())
                attempt = silent.nextPendingConnection();
            return attempt && attempt->bytesAvailable() > 0;
        },
        20'000));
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
    const auto mac = listeningComputer();
    const auto phone = computer();
    QSignalSpy pushes(mac.get(), &CloudDatabase::pushReceived);
    runTask(phone->modifyRecords({snapshot(QStringLiteral("before"))}, {}));
    runTask(mac->catchUpWithPushes());
    ASSERT_EQ(pushes.count(), 1);

    test::ConsoleCapture console;
    const std::function<bool()> interruptions[] = {
        [&] { return server->stop() && server->start(); },
        [&] {
            return server->psql(QStringLiteral("postgres"),
                QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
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
    // The second break came before the listener had lasted a heartbeat: the same outage.
    EXPECT_EQ(console.lines().filter(QStringLiteral("Cloud pushes from")).size(), 1)
        << console.lines().join(u'\n').toStdString();
}

TEST_F(PostgresCloudDatabaseTest, TheListenerSaysAnOutageOnceAndANewOneAfterItListenedAHeartbeat)
{
    std::atomic<int> relistens = 0;
    test::ConsoleCapture console;
    // Long beside a break and the listening again, so that the three breaks fall in one outage even
    // on a loaded machine.
    const std::chrono::milliseconds heartbeat = 2s;
    pq::PushListener listener(
        {std::make_shared<pq::Location>(server->uri(name)), {}, QStringLiteral("writer"), 20ms, 100ms, heartbeat},
        [&] { ++relistens; }, [](qint64) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.firstAttempt().isFinished(); }, 10'000));
    // Whether the listener's connection runs the statement (it is idle in it afterwards).
    const auto listenerRan = [&](const char* statement) {
        return holds(
            QStringLiteral("EXISTS (SELECT FROM pg_stat_activity WHERE application_name = 'VimoLink' AND query = '%1')")
                .arg(QString::fromLatin1(statement)));
    };
    const auto breakAndListenAgain = [&] {
        const int before = relistens;
        EXPECT_TRUE(server->psql(QStringLiteral("postgres"),
            QStringLiteral(
                "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE application_name = 'VimoLink'")));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return relistens > before && listenerRan("LISTEN vimo_record_changes"); }, 10'000));
    };
    const auto stopLines = [&] { return console.lines().filter(QStringLiteral("Cloud pushes from")).size(); };

    breakAndListenAgain();
    breakAndListenAgain();
    breakAndListenAgain();
    EXPECT_EQ(stopLines(), 1);
    // Once its connection has lasted a heartbeat (the statement that checks it ran), a break is
    // news again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listenerRan("SELECT 1"); }, 10'000));
    breakAndListenAgain();
    EXPECT_EQ(stopLines(), 2);
}

TEST_F(PostgresCloudDatabaseTest, WhatOthersSendOnTheChannelIsNoChange)
{
    const auto mac = listeningComputer();
    const auto phone = computer();
    QSignalSpy pushes(mac.get(), &CloudDatabase::pushReceived);
    // Anything but a writer's identifier: texts, numbers, another writer's marker, near misses.
    const QString noise = QStringLiteral(
        "SELECT pg_notify('vimo_record_changes', p) FROM (SELECT 'noise-' || g AS p FROM generate_series(1, 300) g "
        "UNION ALL VALUES (''), ('12345'), ('0f0e0d0c-0b0a-0908-0706-050403020100/7'), "
        "('0f0e0d0c-0b0a-0908-0706-05040302010'), ('{0f0e0d0c-0b0a-0908-0706-050403020100}'), "
        "('0f0e0d0c-0b0a-0908-0706-050403020100x')) AS n");

    ASSERT_TRUE(server->psql(name, noise));
    runTask(mac->catchUpWithPushes());
    EXPECT_EQ(pushes.count(), 0);

    ASSERT_TRUE(server->psql(name, noise));
    runTask(phone->modifyRecords({snapshot(QStringLiteral("phone"))}, {}));
    ASSERT_TRUE(server->psql(name, noise));
    runTask(mac->catchUpWithPushes());
    EXPECT_EQ(pushes.count(), 1);
}

TEST_F(PostgresCloudDatabaseTest, NamesKeepEveryCharacterWhateverTheDatabasesEncoding)
{
    const struct {
        const char* encoding;
        const char* name;
        const char* uriOption; // the URI's own, which the application's overrides
    } cases[] = {
        {"LATIN1", "Zoë's Mac", nullptr},
        {"EUC_JP", "ゆきのiPhone", nullptr},
        {"UTF8", "Zoë's 📱", "&client_encoding=LATIN1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        name = server->createDatabase(QString::fromLatin1(c.encoding));
        ASSERT_FALSE(name.isEmpty());
        QString uri = server->uri(name);
        if (c.uriOption)
            uri += QString::fromLatin1(c.uriOption);
        PostgresCloudDatabase database(uri);
        const QString text = QString::fromUtf8(c.name);
        CloudRecord record = snapshot(QStringLiteral("mac"));
        record.setValue(QStringLiteral("name"), text);
        const CloudModifyResult saved = runTask(database.modifyRecords({record}, {}));
        EXPECT_FALSE(saved.saveResults.value(QStringLiteral("mac")).has_value());
        EXPECT_EQ(runTask(database.fetchRecord(QStringLiteral("mac"))).fields(), record.fields());
        // As the server stores it, not only as it comes back.
        EXPECT_TRUE(holds(QStringLiteral(
            "(SELECT convert_to(value, 'UTF8') FROM vimo.vimo_fields WHERE key = 'name') = '\\x%1'::bytea")
                              .arg(QString::fromLatin1(text.toUtf8().toHex()))));
    }
}

TEST(PostgresTransportTest, AServerReachedByItsAddressAloneIsNotVerifiedButToldHowToBe)
{
    const struct {
        const char* location;
        bool refused;
    } cases[] = {
        {"postgresql://vimo@/vimo?hostaddr=192.0.2.7", true},
        {"host=db.example.net, hostaddr=192.0.2.8,192.0.2.7 dbname=vimo", true},
        {"postgresql://vimo@db.example.net/vimo?hostaddr=192.0.2.7", false},
        {"postgresql://vimo@/vimo?hostaddr=192.0.2.7&sslmode=require", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        test::ConsoleCapture console;
        PostgresCloudDatabase::Options options;
        options.timeouts = {500ms, 500ms}; // nothing answers at 192.0.2.7
        PostgresCloudDatabase database(QString::fromLatin1(c.location), options);
        const auto failure = failureOf([&] { runTask(database.fetchRecord(QStringLiteral("a"))); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->description() == QStringLiteral("The cloud server's address cannot be read"), c.refused);
        EXPECT_EQ(
            console.lines().join(u'\n').contains(QStringLiteral("add host=<the name in its certificate>")), c.refused)
            << console.lines().join(u'\n').toStdString();
    }
}

TEST_F(PostgresCloudDatabaseTest, ANameTheDatabasesEncodingCannotHoldIsSaidInOneSentence)
{
    const struct {
        const char* encoding;
        const char* name;
    } cases[] = {
        {"LATIN1", "Zoë’s Mac"},
        {"EUC_JP", "ゆきの📱"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        name = server->createDatabase(QString::fromLatin1(c.encoding));
        ASSERT_FALSE(name.isEmpty());
        PostgresCloudDatabase database(server->uri(name));
        CloudRecord record = snapshot(QStringLiteral("mac"));
        record.setValue(QStringLiteral("name"), QString::fromUtf8(c.name));
        const CloudModifyResult saved = runTask(database.modifyRecords({record}, {}));
        const std::optional<CloudError> failure = saved.saveResults.value(QStringLiteral("mac"));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->description(),
            QStringLiteral("The cloud database's encoding (%1) cannot hold this name: VimoLink needs a UTF8 database")
                .arg(QString::fromLatin1(c.encoding)));
        // What it can hold is kept.
        runTask(database.modifyRecords({snapshot(QStringLiteral("plain"))}, {}));
        EXPECT_EQ(runTask(database.fetchRecord(QStringLiteral("plain"))).recordName(), QStringLiteral("plain"));
    }
}

} // namespace
} // namespace vimo
