#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vimo {

// A paired Bluetooth device as the system reports it. The name comes from the device itself and
// is untrusted text.
struct BluetoothDevice {
    std::optional<QString> name;
    bool isConnected = false;
    quint32 majorDeviceClass = 0; // 4: audio
    std::optional<QString> address;

    bool operator==(const BluetoothDevice&) const = default;
};

inline constexpr quint32 kAudioMajorDeviceClass = 4;

class BluetoothDevices {
public:
    virtual ~BluetoothDevices() = default;
    // Every paired device in a fixed order; nothing when the system gives no list (no bus, no
    // Bluetooth service, no answer in time).
    virtual std::optional<QList<BluetoothDevice>> pairedDevices() const = 0;
};

} // namespace vimo
