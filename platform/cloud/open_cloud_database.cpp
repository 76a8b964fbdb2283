#include "platform/cloud/open_cloud_database.h"

#include "platform/cloud/postgres_cloud_database.h"
#include "platform/cloud/postgres_location.h"
#include "platform/cloud/sqlite_cloud_database.h"

namespace vimo {

bool isServerLocation(const QString& location)
{
    // libpq's keyword=value settings are a server's address too: taken for a file, they would
    // name a file after the password.
    return pq::Location(location).namesServer();
}

std::shared_ptr<CloudDatabase> openCloudDatabase()
{
    const QString location = qEnvironmentVariable(SqliteCloudDatabase::kPathVariable);
    if (isServerLocation(location))
        return std::make_shared<PostgresCloudDatabase>(location);
    return std::make_shared<SqliteCloudDatabase>();
}

} // namespace vimo
