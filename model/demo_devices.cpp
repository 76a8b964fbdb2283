#include "model/demo_devices.h"

namespace vimo {

DeviceList demoDevices(const QString& currentDeviceID, TimePoint now)
{
    const QString thisMac = QStringLiteral("MacBook Air");
    auto reading
        = [now](QString id, QString name, DeviceType type, qint64 level, DeviceBatteryState state, double age) {
              DeviceSnapshot device;
              device.id = std::move(id);
              device.name = std::move(name);
              device.type = type;
              device.batteryLevel = level;
              device.batteryState = state;
              device.updatedAt = now - age;
              return device;
          };

    DeviceSnapshot pods = reading(QStringLiteral("demo-pods"), QStringLiteral("AirPods Pro"), DeviceType::airPods, 78,
        DeviceBatteryState::unplugged, 60);
    pods.detail = QStringLiteral("L 80% • R 78% • Case 55%");
    pods.seenOn = thisMac;
    DeviceSnapshot max = reading(QStringLiteral("demo-max"), QStringLiteral("AirPods Max"), DeviceType::airPods, 17,
        DeviceBatteryState::unplugged, 1'560);
    max.seenOn = thisMac;

    return {
        reading(currentDeviceID, thisMac, DeviceType::mac, 100, DeviceBatteryState::full, 0),
        reading(QStringLiteral("demo-phone"), QStringLiteral("iPhone"), DeviceType::iPhone, 84,
            DeviceBatteryState::unplugged, 60),
        reading(QStringLiteral("demo-ipad"), QStringLiteral("iPad Pro"), DeviceType::iPad, 41,
            DeviceBatteryState::charging, 180),
        reading(QStringLiteral("demo-watch"), QStringLiteral("Apple Watch"), DeviceType::appleWatch, 62,
            DeviceBatteryState::unplugged, 120),
        pods,
        max,
    };
}

} // namespace vimo
