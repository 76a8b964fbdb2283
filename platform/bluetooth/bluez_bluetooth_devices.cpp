#include "platform/bluetooth/bluez_bluetooth_devices.h"

namespace vimo {

std::optional<QList<BluetoothDevice>> BluezBluetoothDevices::pairedDevices() const
{
    const auto devices = m_objects.devices();
    if (!devices)
        return std::nullopt;
    QList<BluetoothDevice> paired;
    for (const BluezDevice& device : *devices) {
        if (!device.isPaired)
            continue;
        // Bits 8 to 12 of the class of device hold its major class.
        const quint32 majorClass = device.deviceClass ? (*device.deviceClass >> 8) & 0x1f : 0;
        paired.append({device.name, device.isConnected, majorClass, device.address});
    }
    return paired;
}

} // namespace vimo
