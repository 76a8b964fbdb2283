#pragma once

#include "app/device_list_source.h"

namespace vimo::test {

// The device store's list in memory. Removal keeps this computer's own entry, as the store does.
class FakeDeviceList final : public DeviceListSource {
    Q_OBJECT
public:
    QString thisComputerID = QStringLiteral("this-computer");
    DeviceList removed;

    DeviceList devices() const override { return m_devices; }

    void removeDevice(const DeviceSnapshot& device) override
    {
        removed.append(device);
        if (device.id == thisComputerID)
            return;
        m_devices.removeIf([&](const DeviceSnapshot& entry) { return entry.id == device.id; });
        Q_EMIT devicesChanged();
    }

    void set(DeviceList devices)
    {
        m_devices = std::move(devices);
        Q_EMIT devicesChanged();
    }

private:
    DeviceList m_devices;
};

} // namespace vimo::test
