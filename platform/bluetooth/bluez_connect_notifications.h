#pragma once

#include "platform/bluetooth/bluetooth_connect_notifications.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace vimo {

// Connections as the Bluetooth service announces them: a device's "Connected" property turning
// true. Only signals whose sender owns the service's name count.
class BluezConnectNotifications final : public BluetoothConnectNotifications {
public:
    explicit BluezConnectNotifications(QDBusConnection systemBus) : m_bus(std::move(systemBus)) { }

    std::unique_ptr<Registration> registerForConnects(std::function<void()> onConnect) override;

private:
    QDBusConnection m_bus;
};

// One subscription to the service's property changes, dropped with the object.
class BluezConnectRegistration final : public QObject, public BluetoothConnectNotifications::Registration {
    Q_OBJECT
public:
    BluezConnectRegistration(QDBusConnection bus, std::function<void()> onConnect);
    ~BluezConnectRegistration() override;

    bool isSubscribed() const { return m_subscribed; }

private Q_SLOTS:
    void propertiesChanged(const QString& interfaceName, const QVariantMap& changed, const QStringList& invalidated);

private:
    QDBusConnection m_bus;
    std::function<void()> m_onConnect;
    bool m_subscribed = false;
};

} // namespace vimo
