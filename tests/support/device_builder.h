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

// A reading with every optional text, and texts and a time that are hard to keep exactly.
inline DeviceSnapshot fullDevice()
{
    DeviceSnapshot d = device(QStringLiteral("9F2C"), 123'456'789.123456789, 80);
    d.systemVersion = QStringLiteral("14.5");
    d.appVersion = QStringLiteral("1.2 (7)");
    d.detail = QStringLiteral("L 80% • R 78% • Case 55%");
    d.seenOn = QStringLiteral("MacBook \"Air\" 🍎");
    return d;
}

} // namespace vimo::test
