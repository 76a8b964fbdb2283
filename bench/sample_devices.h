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

// A person's own devices of the four kinds, the newest read at now and each next one 30 s earlier.
inline DeviceList recentDevices(int count, TimePoint now)
{
    const DeviceType types[] = {DeviceType::iPhone, DeviceType::iPad, DeviceType::appleWatch, DeviceType::mac};
    DeviceList devices;
    devices.reserve(count);
    for (int i = 0; i < count; ++i) {
        DeviceSnapshot device;
        device.id = QStringLiteral("device-%1").arg(i, 4, 10, QLatin1Char('0'));
        device.name = QStringLiteral("Device %1").arg(i + 1);
        device.type = types[i % 4];
        device.batteryLevel = (i * 17) % 101;
        device.batteryState = i % 5 == 0 ? DeviceBatteryState::charging : DeviceBatteryState::unplugged;
        device.updatedAt = now - i * 30;
        devices.append(device);
    }
    return devices;
}

} // namespace vimo::bench
