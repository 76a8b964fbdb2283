#pragma once

#include "platform/bluetooth/bluetooth_connect_notifications.h"
#include "platform/bluetooth/bluetooth_devices.h"

#include <memory>
#include <vector>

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
        auto handler = std::make_shared<std::function<void()>>(std::move(onConnect));
        m_handlers.push_back(handler);
        return std::make_unique<Handle>(std::move(handler));
    }

    void connectDevice()
    {
        for (const auto& weak : m_handlers) {
            if (const auto handler = weak.lock())
                (*handler)();
        }
    }

    int liveRegistrations() const
    {
        int count = 0;
        for (const auto& weak : m_handlers)
            count += weak.expired() ? 0 : 1;
        return count;
    }

private:
    struct Handle final : Registration {
        explicit Handle(std::shared_ptr<std::function<void()>> h) : handler(std::move(h)) {}
        std::shared_ptr<std::function<void()>> handler;
    };
    std::vector<std::weak_ptr<std::function<void()>>> m_handlers;
};

} // namespace vimo::test
