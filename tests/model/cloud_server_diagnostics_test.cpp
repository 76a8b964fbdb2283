// What the diagnostics page shows of a PostgreSQL server that takes the login, refuses it, or is
// not there, and what the console says of one that takes no writes.
#include "model/cloud_error_text.h"
#include "model/device_identity.h"
#include "model/device_repository.h"
#include "platform/cloud/postgres_cloud_database.h"
#include "tests/fakes/console_capture.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/device_builder.h"
#include "tests/support/postgres_server.h"
#include "tests/support/required_service.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

TEST(CloudServerDiagnosticsTest, ShowTheAccountStatusAndTheFirstFailure)
{
    test::PostgresServer server;
    VIMO_REQUIRE_SERVICE(server.isRunning(), "PostgreSQL: " << server.problem().toStdString());
    const QString database = server.createDatabase();
    const struct {
        const char* name;
        QString uri;
        const char* accountStatus;
        const char* lastError;
    } cases[] = {
        {"the login taken", server.uri(database), "available", "none"},
        {"a wrong password", server.uri(database, QStringLiteral("wrong")), "noAccount",
            "The cloud server refused the login"},
        {"no server", QStringLiteral("postgresql://vimo@/vimo?host=/nonexistent/vimo-socket"), "couldNotDetermine",
            "The cloud server cannot be reached"},
        {"no such database", server.uri(QStringLiteral("nowhere")), "noAccount",
            "The cloud server refused the connection"},
    };
    for (const auto& c : cases) {
        test::InMemoryUserDefaults defaults;
        DeviceIdentity identity(defaults);
        const auto repository = DeviceRepository::create(DevicePersistence(defaults),
            std::make_shared<PostgresCloudDatabase>(c.uri), identity, QStringLiteral("iCloud.test.vimo"));
        const CloudDiagnostics diagnostics = test::runTask(repository->diagnostics());
        EXPECT_EQ(diagnostics.accountStatus, QString::fromLatin1(c.accountStatus)) << c.name;
        EXPECT_EQ(diagnostics.lastError, QString::fromLatin1(c.lastError)) << c.name;
        EXPECT_EQ(diagnostics.userRecordName.startsWith(u'_'), diagnostics.accountStatus == u"available") << c.name;
    }
}

TEST(CloudServerDiagnosticsTest, AnUploadRefusedAtEveryHeartbeatIsSaidOnceUntilOneSucceeds)
{
    test::PostgresServer server;
    VIMO_REQUIRE_SERVICE(server.isRunning(), "PostgreSQL: " << server.problem().toStdString());
    const QString database = server.createDatabase();
    test::InMemoryUserDefaults defaults;
    DeviceIdentity identity(defaults);
    const auto repository = DeviceRepository::create(DevicePersistence(defaults),
        std::make_shared<PostgresCloudDatabase>(server.uri(database)), identity, QStringLiteral("iCloud.test.vimo"));
    const DeviceSnapshot mac = test::device(QStringLiteral("mac"));
    test::runTask(repository->upload(mac));
    test::ConsoleCapture console;
    // The database takes no writes from the next connection on, as a standby server would.
    const auto readOnly = [&](bool on) {
        return server.psql(QStringLiteral("postgres"),
                   QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = %2")
                       .arg(database, on ? u"on" : u"off"))
            && server.psql(QStringLiteral("postgres"),
                QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE application_name = "
                               "'VimoLink'"));
    };
    const auto uploadFails = [&] {
        try {
            test::runTask(repository->upload(mac));
        } catch (const CloudError& error) {
            EXPECT_EQ(cloudErrorText(error), QStringLiteral("The cloud database is read-only"));
            return true;
        }
        return false;
    };

    ASSERT_TRUE(readOnly(true));
    for (int heartbeat = 0; heartbeat < 3; ++heartbeat)
        EXPECT_TRUE(uploadFails());
    EXPECT_EQ(console.lines().filter(QStringLiteral("CloudKit upload failed")).size(), 1)
        << console.lines().join(u'\n').toStdString();

    ASSERT_TRUE(readOnly(false));
    EXPECT_FALSE(uploadFails());
    ASSERT_TRUE(readOnly(true));
    EXPECT_TRUE(uploadFails());
    EXPECT_EQ(console.lines().filter(QStringLiteral("CloudKit upload failed")).size(), 2);
}

} // namespace
} // namespace vimo
