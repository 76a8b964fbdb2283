#pragma once

#include "platform/cloud/cloud_database.h"

#include <memory>

namespace vimo {

// Whether a VIMO_CLOUD_DATABASE value names a PostgreSQL server (libpq's URI or keyword=value form)
// rather than a file.
bool isServerLocation(const QString& location);

// The cloud database that VIMO_CLOUD_DATABASE names: the server of a "postgresql://" or
// "postgres://" URI or of keyword=value settings, else the SQLite file at the path (or the default
// file when unset).
std::shared_ptr<CloudDatabase> openCloudDatabase();

} // namespace vimo
