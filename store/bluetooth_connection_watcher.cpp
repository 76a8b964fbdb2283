#include "store/bluetooth_connection_watcher.h"

namespace vimo {

BluetoothConnectionWatcher::BluetoothConnectionWatcher(BluetoothConnectNotifications& notifications)
    : m_notifications(notifications)
{
}

void BluetoothConnectionWatcher::start(std::function<void()> onConnect)
{
    m_onConnect = std::move(onConnect);
    if (!m_registration)
        m_registration = m_notifications.registerForConnects([this] { deviceConnected(); });
}

void BluetoothConnectionWatcher::deviceConnected()
{
    // A copy, so a handler that restarts the watcher does not destroy itself mid-call.
    if (const auto handler = m_onConnect)
        handler();
}

} // namespace vimo
