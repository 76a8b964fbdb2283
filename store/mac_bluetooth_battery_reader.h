#pragma once

#include "model/device_snapshot.h"
#include "platform/bluetooth/bluetooth_devices.h"
#include "platform/clock/clock.h"
#include "platform/host/host_info.h"
#include "platform/input_devices/input_device_registry.h"
#include "platform/power/power_sources.h"
#include "platform/process/process_launcher.h"
#include "store/accessory_memory.h"
#include "store/accessory_sources.h"

namespace vimo {

// Reads the batteries of the Bluetooth audio accessories connected to this computer as device
// readings: first the input devices that publish their own levels, then the connected audio
// devices with levels from the accessory power sources (or the power manager's listing when
// those give none). Runs synchronously on the main thread; never throws, never logs.
class MacBluetoothBatteryReader {
public:
    struct Sources {
        const InputDeviceRegistry& registry;
        const BluetoothDevices& bluetooth;
        const PowerSources& accessoryPowerSources;
        ProcessLauncher& launcher;
        const HostInfo& host;
        const Clock& clock;
    };

    explicit MacBluetoothBatteryReader(Sources sources);

    DeviceList read();

    static constexpr qsizetype kMaxDebugInfoLength = 1000;

    // One line on the last Bluetooth pass, for the diagnostics page; at most kMaxDebugInfoLength
    // characters.
    const QString& debugInfo() const { return m_debugInfo; }
    // Which provider gave the last source table: "iops", "pmset" or "none".
    const QString& accessoryMethod() const { return m_accessoryMethod; }
    // The name that this computer's accessory readings carry as seenOn.
    QString seenOn() const;

private:
    DeviceList registryPass(const QList<InputDeviceProperties>& services, TimePoint now) const;
    std::optional<DeviceSnapshot> registryReading(
        const InputDeviceProperties& properties, TimePoint now, const QString& host) const;
    DeviceList connectedAudioDevices(TimePoint now, const DeviceList& registryReadings);
    AccessorySourceTable accessorySources();
    AccessorySourceTable ioPowerSources() const;
    AccessorySourceTable pmsetSources();

    Sources m_sources;
    QString m_debugInfo = QStringLiteral("not read yet");
    AccessoryMemory m_memory;
    QString m_accessoryMethod = QStringLiteral("none");
};

} // namespace vimo
