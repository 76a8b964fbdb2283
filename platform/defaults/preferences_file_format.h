#pragma once

#include "platform/defaults/user_defaults.h"

#include <QMap>

#include <variant>

namespace vimo {

// The values of a preferences file as the application writes it, or why the bytes are not one.
// The one reader of that format; every domain that reads such a file goes through it.
std::variant<QMap<QString, DefaultsValue>, QString> decodePreferencesFile(const QByteArray& bytes);

} // namespace vimo
