#pragma once

#include "model/device_snapshot.h"

namespace vimo::test {

// A reading with sensible defaults; tests change only what they are about.
inline DeviceSnapshot device(QString id, TimePoint updatedAt = 0, qint64 level = 50,
                             DeviceType type = DeviceType::airPods, QString name = QStringLiteral("AirPods Pro"))
{
    DeviceSnapshot d;
    d.id = std::move(id);
    d.name = std::move(name);
    d.type = type;
    d.batteryLevel = level;
    d.batteryState = DeviceBatteryState::unplugged;
    d.updatedAt = updatedAt;
    return d;
}

} // namespace vimo::test
