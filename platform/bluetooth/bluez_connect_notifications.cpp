#include "platform/bluetooth/bluez_connect_notifications.h"

#include "platform/bluetooth/bluez_names.h"

namespace vimo {
namespace {

const QString kService = bluez::kService;
const QString kDeviceInterface = bluez::kDeviceInterface;
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kPropertiesChanged = QStringLiteral("PropertiesChanged");
const QString kSignature = QStringLiteral("sa{sv}as");

} // namespace

std::unique_ptr<BluetoothConnectNotifications::Registration> BluezConnectNotifications::registerForConnects(
    std::function<void()> onConnect)
{
    auto registration = std::make_unique<BluezConnectRegistration>(m_bus, std::move(onConnect));
    if (!registration->isSubscribed())
        return nullptr;
    return registration;
}

BluezConnectRegistration::BluezConnectRegistration(QDBusConnection bus, std::function<void()> onConnect)
    : m_bus(std::move(bus)), m_onConnect(std::move(onConnect))
{
    // Naming the service (not an empty sender) makes the bus library accept only the current
    // owner of that name, so no other client can fake a connection. Any object path.
    m_subscribed = m_bus.connect(kService, QString(), kPropertiesInterface, kPropertiesChanged, {kDeviceInterface},
        kSignature, this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

BluezConnectRegistration::~BluezConnectRegistration()
{
    if (m_subscribed) {
        m_bus.disconnect(kService, QString(), kPropertiesInterface, kPropertiesChanged, {kDeviceInterface}, kSignature,
            this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    }
}

void BluezConnectRegistration::propertiesChanged(
    const QString& interfaceName, const QVariantMap& changed, const QStringList& /*invalidated*/)
{
    if (interfaceName != kDeviceInterface)
        return;
    const QVariant connected = changed.value(QStringLiteral("Connected"));
    if (connected.typeId() == QMetaType::Bool && connected.toBool() && m_onConnect)
        m_onConnect();
}

} // namespace vimo
