#include "platform/bluetooth/bluez_object_manager.h"

#include "platform/bluetooth/bluez_names.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

#include <algorithm>

namespace vimo {
namespace {

template <typename T>
std::optional<T> typed(const QVariantMap& properties, const QString& key, QMetaType::Type type)
{
    const QVariant value = properties.value(key);
    if (value.typeId() != type)
        return std::nullopt;
    return value.value<T>();
}

BluezDevice deviceFrom(const QString& path, const QVariantMap& device, const std::optional<QVariantMap>& battery)
{
    BluezDevice result;
    result.objectPath = path;
    result.name = typed<QString>(device, QStringLiteral("Name"), QMetaType::QString);
    result.address = typed<QString>(device, QStringLiteral("Address"), QMetaType::QString);
    if (result.address && result.address->isEmpty())
        result.address.reset();
    result.isPaired = typed<bool>(device, QStringLiteral("Paired"), QMetaType::Bool).value_or(false);
    result.isConnected = typed<bool>(device, QStringLiteral("Connected"), QMetaType::Bool).value_or(false);
    result.deviceClass = typed<quint32>(device, QStringLiteral("Class"), QMetaType::UInt);
    if (battery) {
        if (const auto percentage = typed<uchar>(*battery, QStringLiteral("Percentage"), QMetaType::UChar))
            result.batteryPercentage = int(*percentage);
    }
    return result;
}

} // namespace

BluezObjectManager::BluezObjectManager(QDBusConnection systemBus, int timeoutMs)
    : m_bus(std::move(systemBus)), m_timeoutMs(timeoutMs)
{
}

std::optional<QList<BluezDevice>> BluezObjectManager::devices() const
{
    if (!m_bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(bluez::kService, QStringLiteral("/"),
                                                       QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                       QStringLiteral("GetManagedObjects"));
    // Polling must not start a Bluetooth service that the user left off.
    call.setAutoStartService(false);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != u"a{oa{sa{sv}}}")
        return std::nullopt;

    QList<BluezDevice> result;
    const auto objects = reply.arguments().constFirst().value<QDBusArgument>();
    objects.beginMap();
    while (!objects.atEnd()) {
        QDBusObjectPath path;
        QMap<QString, QVariantMap> interfaces;
        objects.beginMapEntry();
        objects >> path >> interfaces;
        objects.endMapEntry();
        const auto device = interfaces.constFind(bluez::kDeviceInterface);
        if (device == interfaces.constEnd())
            continue;
        const auto battery = interfaces.constFind(bluez::kBatteryInterface);
        result.append(deviceFrom(path.path(), *device,
                                 battery == interfaces.constEnd() ? std::nullopt : std::optional(*battery)));
    }
    objects.endMap();
    std::sort(result.begin(), result.end(),
              [](const BluezDevice& a, const BluezDevice& b) { return a.objectPath < b.objectPath; });
    return result;
}

} // namespace vimo
