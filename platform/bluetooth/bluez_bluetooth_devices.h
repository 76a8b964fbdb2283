#pragma once

#include "platform/bluetooth/bluetooth_devices.h"
#include "platform/bluetooth/bluez_object_manager.h"

namespace vimo {

// The paired devices that the Bluetooth service knows.
class BluezBluetoothDevices final : public BluetoothDevices {
public:
    explicit BluezBluetoothDevices(const BluezObjectManager& objects) : m_objects(objects) { }

    std::optional<QList<BluetoothDevice>> pairedDevices() const override;

private:
    const BluezObjectManager& m_objects;
};

} // namespace vimo
