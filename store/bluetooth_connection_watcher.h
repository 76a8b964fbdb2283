#pragma once

#include "platform/bluetooth/bluetooth_connect_notifications.h"

#include <functional>
#include <memory>

namespace vimo {

// Calls the store's handler whenever any Bluetooth device connects, so that it can read again.
// Registers with the system once and keeps that registration for its whole life.
class BluetoothConnectionWatcher {
public:
    explicit BluetoothConnectionWatcher(BluetoothConnectNotifications& notifications);
    BluetoothConnectionWatcher(const BluetoothConnectionWatcher&) = delete;
    BluetoothConnectionWatcher& operator=(const BluetoothConnectionWatcher&) = delete;

    // Replaces the handler; registers on the first call that the system accepts.
    void start(std::function<void()> onConnect);

    // Every connection, of any device, lands here.
    void deviceConnected();

private:
    BluetoothConnectNotifications& m_notifications;
    std::function<void()> m_onConnect;
    // Last, so it goes first: its callback reaches back into this object.
    std::unique_ptr<BluetoothConnectNotifications::Registration> m_registration;
};

} // namespace vimo
