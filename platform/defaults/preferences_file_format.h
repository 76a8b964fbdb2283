#pragma once

#include "platform/defaults/user_defaults.h"

#include <QMap>

#include <variant>

namespace vimo {

// The values of the preferences file at path, read as the application's own domains read it (a
// regular file of bounded size; entries of a kind this version cannot take are left out), or why
// it cannot be read or is no preferences file. Reads only: nothing is moved aside or written.
std::variant<QMap<QString, DefaultsValue>, QString> readPreferencesFile(const QString& path);

} // namespace vimo
