#pragma once

#include "model/device_snapshot.h"

#include <QString>

#include <ostream>

// Readable failure messages for the Qt and model types that tests compare.

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vimo {

inline void PrintTo(const DeviceSnapshot& d, std::ostream* out)
{
    const auto optional = [](const std::optional<QString>& text) {
        return text ? '"' + text->toStdString() + '"' : std::string("none");
    };
    *out << "{id " << d.id.toStdString() << ", name \"" << d.name.toStdString() << "\", "
         << toString(d.type).toStdString() << ", level " << d.batteryLevel << ", "
         << toString(d.batteryState).toStdString() << ", at " << std::to_string(d.updatedAt) << ", detail "
         << optional(d.detail) << ", seenOn " << optional(d.seenOn) << ", system " << optional(d.systemVersion)
         << ", app " << optional(d.appVersion) << '}';
}

} // namespace vimo
