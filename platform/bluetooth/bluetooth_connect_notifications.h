#pragma once

#include <functional>
#include <memory>

namespace vimo {

// Tells about every Bluetooth device that connects, of any kind.
class BluetoothConnectNotifications {
public:
    // Notifications last as long as their registration.
    class Registration {
    public:
        virtual ~Registration() = default;
    };

    virtual ~BluetoothConnectNotifications() = default;

    // Calls onConnect on the main thread for each connection; nothing when the system refused
    // the registration.
    virtual std::unique_ptr<Registration> registerForConnects(std::function<void()> onConnect) = 0;
};

} // namespace vimo
