#pragma once

#include "platform/bluetooth/bluez_object_manager.h"
#include "platform/input_devices/input_device_registry.h"
#include "platform/power/power_supply_directory.h"

namespace vimo {

// Batteries of connected Bluetooth devices first, then the device-scope batteries of the
// power_supply class that belong to no device listed already. Neither source publishes the
// levels of single earbuds or their case, so each entry has one level. A machine without a
// Bluetooth service or without the power_supply class simply lists fewer devices.
class LinuxInputDeviceRegistry final : public InputDeviceRegistry {
public:
    LinuxInputDeviceRegistry(const BluezObjectManager& bluetooth, PowerSupplyDirectory powerSupplies)
        : m_bluetooth(bluetooth), m_powerSupplies(std::move(powerSupplies))
    {
    }

    std::optional<QList<InputDeviceProperties>> accessoryServices() const override;

private:
    const BluezObjectManager& m_bluetooth;
    PowerSupplyDirectory m_powerSupplies;
};

} // namespace vimo
