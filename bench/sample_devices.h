#pragma once

#include "model/device_snapshot.h"

namespace vimo::bench {

// Accessory readings with every optional text, as the larger lists of a real user hold.
inline DeviceSnapshot sampleDevice(int i)
{
    DeviceSnapshot d;
    d.id = QStringLiteral("audio-%1").arg(i, 12, 16, QLatin1Char('0'));
    d.name = QStringLiteral("AirPods Pro %1").arg(i);
    d.type = DeviceType::airPods;
    d.batteryLevel = i % 101;
    d.batteryState = DeviceBatteryState::unplugged;
    d.updatedAt = 800'000'000.125 + i;
    d.detail = QStringLiteral("L 80% • R 78% • Case 55%");
    d.seenOn = QStringLiteral("MacBook Air");
    return d;
}

inline DeviceList sampleDevices(int count)
{
    DeviceList devices;
    devices.reserve(count);
    for (int i = 0; i < count; ++i)
        devices.append(sampleDevice(i));
    return devices;
}

} // namespace vimo::bench
