// What the diagnostics page shows of a PostgreSQL server that takes the login, refuses it, or is
// not there.
#include "model/device_identity.h"
#include "model/device_repository.h"
#include "platform/cloud/postgres_cloud_database.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/postgres_server.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

TEST(CloudServerDiagnosticsTest, ShowTheAccountStatusAndTheFirstFailure)
{
    test::PostgresServer server;
    ASSERT_TRUE(server.isRunning()) << server.problem().toStdString();
    const QString database = server.createDatabase();
    const struct {
        const char* name;
        QString uri;
        const char* accountStatus;
        const char* lastError;
    } cases[] = {
        {"the login taken", server.uri(database), "available", "none"},
        {"a wrong password", server.uri(database, QStringLiteral("wrong")), "noAccount", "The cloud server refused the login"},
        {"no server", QStringLiteral("postgresql://vimo@/vimo?host=/nonexistent/vimo-socket"), "couldNotDetermine",
         "The cloud server cannot be reached"},
    };
    for (const auto& c : cases) {
        test::InMemoryUserDefaults defaults;
        DeviceIdentity identity(defaults);
        const auto repository = DeviceRepository::create(DevicePersistence(defaults), std::make_shared<PostgresCloudDatabase>(c.uri),
                                                         identity, QStringLiteral("iCloud.test.vimo"));
        const CloudDiagnostics diagnostics = test::runTask(repository->diagnostics());
        EXPECT_EQ(diagnostics.accountStatus, QString::fromLatin1(c.accountStatus)) << c.name;
        EXPECT_EQ(diagnostics.lastError, QString::fromLatin1(c.lastError)) << c.name;
        EXPECT_EQ(diagnostics.userRecordName.startsWith(u'_'), diagnostics.accountStatus == u"available") << c.name;
    }
}

} // namespace
} // namespace vimo
