#include "platform/bluetooth/bluez_battery_sources.h"

namespace vimo {

QList<PowerSourceDescription> BluezBatterySources::descriptions() const
{
    QList<PowerSourceDescription> sources;
    for (const BluezDevice& device : m_objects.devices().value_or(QList<BluezDevice>())) {
        if (!device.isConnected || !device.batteryPercentage || !device.name || device.name->isEmpty())
            continue;
        PowerSourceDescription description;
        description.insert(power_source::kName, *device.name);
        description.insert(power_source::kType, QString(power_source::kAccessoryType));
        description.insert(power_source::kCurrentCapacity, *device.batteryPercentage);
        description.insert(power_source::kMaxCapacity, 100);
        sources.append(std::move(description));
    }
    return sources;
}

} // namespace vimo
