#include "platform/cloud/open_cloud_database.h"

#include "platform/cloud/postgres_cloud_database.h"
#include "platform/cloud/sqlite_cloud_database.h"

namespace vimo {

bool isServerLocation(const QString& location)
{
    return location.startsWith(u"postgresql://") || location.startsWith(u"postgres://");
}

std::shared_ptr<CloudDatabase> openCloudDatabase()
{
    const QString location = qEnvironmentVariable(SqliteCloudDatabase::kPathVariable);
    if (isServerLocation(location))
        return std::make_shared<PostgresCloudDatabase>(location);
    return std::make_shared<SqliteCloudDatabase>();
}

} // namespace vimo
