#pragma once

#include "platform/bluetooth/bluetooth_connect_notifications.h"
#include "platform/bluetooth/bluetooth_devices.h"
#include "tests/fakes/fake_listeners.h"

namespace vimo::test {

class FakeBluetoothDevices final : public BluetoothDevices {
public:
    // nullopt: the system gives no list.
    std::optional<QList<BluetoothDevice>> devices = QList<BluetoothDevice>();
    mutable int readCount = 0;

    std::optional<QList<BluetoothDevice>> pairedDevices() const override
    {
        ++readCount;
        return devices;
    }
};

// Every registration hears of each connectDevice() for as long as it lives.
class FakeBluetoothConnectNotifications final : public BluetoothConnectNotifications {
public:
    bool refuse = false;
    int registrationRequests = 0;

    std::unique_ptr<Registration> registerForConnects(std::function<void()> onConnect) override
    {
        ++registrationRequests;
        if (refuse)
            return nullptr;
        return m_listeners.add(std::move(onConnect));
    }

    void connectDevice() const { m_listeners.notify(); }
    int liveRegistrations() const { return m_listeners.liveCount(); }

private:
    FakeListeners<Registration> m_listeners;
};

} // namespace vimo::test
