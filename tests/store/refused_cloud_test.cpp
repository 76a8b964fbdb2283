// A cloud database that its adapter refuses, met at start: another role's tables under the role's
// schema name on a server, another program's table in the file, a server address that cannot be
// used. The adapter explains it once; the store's and the alerts' failure lines do not say it
// again, while the status and the diagnostics still tell that nothing is shared.
#include "platform/cloud/postgres_cloud_database.h"
#include "platform/cloud/sqlite_cloud_database.h"
#include "tests/fakes/console_capture.h"
#include "tests/fakes/gated_cloud_database.h"
#include "tests/store/store_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/postgres_server.h"
#include "tests/support/required_service.h"

#include <QTemporaryDir>

#include <sqlite3.h>

namespace vimo {
namespace {

// Starts a computer as the application does and lets every request of the start end.
void startBesideARefusedDatabase(std::shared_ptr<CloudDatabase> refused, const QString& refusal)
{
    const auto database = std::make_shared<test::GatedCloudDatabase>(std::move(refused));
    test::ConsoleCapture capture;
    test::StoreRig computer(database);
    computer.idle.idleSeconds = 10; // somebody at the keyboard: the alerts mark this computer in use
    MacDeviceStore& store = computer.makeStore();
    store.registerForPushes();
    computer.alerts.configure();
    store.start();
    computer.timers.fireDue();
    ASSERT_TRUE(test::eventually([&] { return database->inFlight() == 0 && !store.isSyncing(); }, 60'000));

    const QString said = capture.lines().join(u'\n');
    EXPECT_EQ(capture.lines().filter(refusal).size(), 1) << said.toStdString();
    for (const char* line : {"CloudKit upload failed", "CloudKit push subscription failed", "Low battery state",
             "Remote notifications unavailable"})
        EXPECT_TRUE(capture.lines().filter(QString::fromLatin1(line)).isEmpty()) << said.toStdString();

    EXPECT_TRUE(store.statusText().contains(refusal)) << store.statusText().toStdString();
    QSignalSpy diagnosed(&store, &MacDeviceStore::diagnosticsChanged);
    store.refreshDiagnostics();
    ASSERT_TRUE(test::eventually([&] { return !diagnosed.isEmpty() && database->inFlight() == 0; }, 60'000));
    EXPECT_TRUE(store.diagnostics().lastError.contains(refusal)) << store.diagnostics().lastError.toStdString();
    EXPECT_EQ(capture.lines().filter(refusal).size(), 1) << capture.lines().join(u'\n').toStdString();
}

TEST(RefusedCloud, AnotherRolesTablesOnTheServerAreExplainedOnceAtStart)
{
    test::PostgresServer server;
    VIMO_REQUIRE_SERVICE(server.isRunning(), "PostgreSQL: " << server.problem().toStdString());
    const QString name = server.createDatabase();
    ASSERT_FALSE(name.isEmpty());
    // The schema named after the application's role, taken first by another role, with a table
    // of ours in it.
    ASSERT_TRUE(server.psql(name,
        QStringLiteral("CREATE ROLE intruder; CREATE SCHEMA %1 AUTHORIZATION intruder; SET ROLE intruder; "
                       "CREATE TABLE %1.vimo_records (name text PRIMARY KEY, type text NOT NULL)")
            .arg(QString::fromLatin1(test::PostgresServer::kUser))));

    startBesideARefusedDatabase(
        std::make_shared<PostgresCloudDatabase>(server.uri(name)), QStringLiteral("changed by another role"));
    EXPECT_TRUE(server.psql(name,
        QStringLiteral("DO $$BEGIN IF EXISTS (SELECT FROM %1.vimo_records) THEN RAISE EXCEPTION 'written'; END IF; "
                       "END$$")
            .arg(QString::fromLatin1(test::PostgresServer::kUser))));
}

TEST(RefusedCloud, AnotherProgramsTableInTheFileIsExplainedOnceAtStart)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cloud.sqlite"));
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &file), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(file, "CREATE TABLE notes (text)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(file);

    startBesideARefusedDatabase(
        std::make_shared<SqliteCloudDatabase>(path), QStringLiteral("objects this application does not make"));
}

// An address that cannot be used (one slash after the scheme) stays so for the run.
TEST(RefusedCloud, AnAddressThatCannotBeUsedIsExplainedOnceAtStart)
{
    startBesideARefusedDatabase(
        std::make_shared<PostgresCloudDatabase>(QStringLiteral("postgresql:/vimo:s3cret@db.example.net/vimo")),
        QStringLiteral("address cannot be read"));
}

} // namespace
} // namespace vimo
