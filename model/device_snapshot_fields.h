#pragma once

#include "model/device_snapshot.h"

#include <array>

namespace vimo::snapshot_fields {

// The names of a reading's fields, alike in its JSON form and in its cloud record.
inline const QString kName = QStringLiteral("name");
inline const QString kType = QStringLiteral("type");
inline const QString kBatteryLevel = QStringLiteral("batteryLevel");
inline const QString kBatteryState = QStringLiteral("batteryState");
inline const QString kUpdatedAt = QStringLiteral("updatedAt");

struct OptionalText {
    QString key;
    std::optional<QString> DeviceSnapshot::*field;
};

// The four optional texts, each written only when present.
inline const std::array<OptionalText, 4> kOptionalTexts{{
    {QStringLiteral("systemVersion"), &DeviceSnapshot::systemVersion},
    {QStringLiteral("appVersion"), &DeviceSnapshot::appVersion},
    {QStringLiteral("detail"), &DeviceSnapshot::detail},
    {QStringLiteral("seenOn"), &DeviceSnapshot::seenOn},
}};

} // namespace vimo::snapshot_fields
