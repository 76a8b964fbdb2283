#include "platform/input_devices/linux_input_device_registry.h"

#include <QSet>

namespace vimo {

std::optional<QList<InputDeviceProperties>> LinuxInputDeviceRegistry::accessoryServices() const
{
    QList<InputDeviceProperties> services;
    QSet<QString> listedAddresses;
    for (const BluezDevice& device : m_bluetooth.devices().value_or(QList<BluezDevice>())) {
        if (!device.isConnected || !device.batteryPercentage)
            continue;
        InputDeviceProperties properties;
        if (device.name)
            properties.insert(input_device::kProduct, *device.name);
        properties.insert(input_device::kBatteryPercent, *device.batteryPercentage);
        if (device.address) {
            properties.insert(input_device::kDeviceAddress, *device.address);
            listedAddresses.insert(device.address->toUpper());
        }
        services.append(std::move(properties));
    }

    for (const PowerSupply& supply : m_powerSupplies.supplies()) {
        if (!supply.isBattery() || !supply.isDeviceScope() || !supply.capacity)
            continue;
        // The same headset may publish its battery both ways; list it once.
        if (supply.deviceAddress && listedAddresses.contains(*supply.deviceAddress))
            continue;
        InputDeviceProperties properties;
        if (!supply.modelName.isEmpty())
            properties.insert(input_device::kProduct, supply.modelName);
        properties.insert(input_device::kBatteryPercent, *supply.capacity);
        if (supply.deviceAddress)
            properties.insert(input_device::kDeviceAddress, *supply.deviceAddress);
        services.append(std::move(properties));
    }
    return services;
}

} // namespace vimo
