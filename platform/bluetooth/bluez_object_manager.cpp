#include "platform/bluetooth/bluez_object_manager.h"

#include "platform/bluetooth/bluez_names.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>

#include <algorithm>

namespace vimo {
namespace {

const QString kObjectManagerInterface = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kInterfacesAdded = QStringLiteral("InterfacesAdded");
const QString kInterfacesRemoved = QStringLiteral("InterfacesRemoved");
const QString kPropertiesChanged = QStringLiteral("PropertiesChanged");

template <typename T> std::optional<T> typed(const QVariantMap& properties, const QString& key, QMetaType::Type type)
{
    const QVariant value = properties.value(key);
    if (value.typeId() != type)
        return std::nullopt;
    return value.value<T>();
}

// A signal's a{sv} or a{sa{sv}} argument, as the bus library hands it over: still marshalled, or
// already read.
template <typename T> T demarshalled(const QVariant& argument)
{
    if (argument.canConvert<QDBusArgument>())
        return qdbus_cast<T>(argument.value<QDBusArgument>());
    return argument.value<T>();
}

} // namespace

BluezDevice bluezDevice(const QString& path, const QVariantMap& device, const std::optional<QVariantMap>& battery)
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

BluezObjectManager::BluezObjectManager(QDBusConnection systemBus, Timers& timers, int callTimeoutMs, QObject* parent)
    : QObject(parent),
      m_bus(std::move(systemBus)),
      m_owners(bluez::kService, m_bus, QDBusServiceWatcher::WatchForOwnerChange),
      m_timers(timers),
      m_callTimeoutMs(callTimeoutMs)
{
    if (!m_bus.isConnected())
        return;
    connect(&m_owners, &QDBusServiceWatcher::serviceOwnerChanged, this, &BluezObjectManager::ownerChanged);
    subscribe();
    fetch();
}

void BluezObjectManager::subscribe()
{
    // Naming the service (not an empty sender) makes the bus library accept only the current
    // owner of that name.
    const QString service = bluez::kService;
    m_bus.connect(service, QStringLiteral("/"), kObjectManagerInterface, kInterfacesAdded, QStringLiteral("oa{sa{sv}}"),
        this, SLOT(signalReceived(QDBusMessage)));
    m_bus.connect(service, QStringLiteral("/"), kObjectManagerInterface, kInterfacesRemoved, QStringLiteral("oas"),
        this, SLOT(signalReceived(QDBusMessage)));
    m_bus.connect(service, QString(), kPropertiesInterface, kPropertiesChanged, QStringLiteral("sa{sv}as"), this,
        SLOT(signalReceived(QDBusMessage)));
}

void BluezObjectManager::fetch()
{
    const quint64 generation = ++m_generation;
    m_retry.reset();
    m_awaiting.emplace();
    QDBusMessage call = QDBusMessage::createMethodCall(
        bluez::kService, QStringLiteral("/"), kObjectManagerInterface, QStringLiteral("GetManagedObjects"));
    // Reading must not start a Bluetooth service that the user left off.
    call.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        if (generation == m_generation)
            fetched(answer->reply());
    });
}

void BluezObjectManager::ownerChanged(const QString& /*service*/, const QString& /*oldOwner*/, const QString& newOwner)
{
    ++m_generation; // an answer of the previous owner no longer counts
    m_objects.reset();
    m_awaiting.reset();
    m_retry.reset();
    m_retryWait = kFirstRetryWait;
    if (!newOwner.isEmpty())
        fetch();
}

void BluezObjectManager::fetched(const QDBusMessage& reply)
{
    const QList<QDBusMessage> waiting = m_awaiting.value_or(QList<QDBusMessage>());
    m_awaiting.reset();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Without a service there is nobody to ask: its arrival is an owner change, which asks.
        const QString error = reply.errorName();
        if (error != u"org.freedesktop.DBus.Error.ServiceUnknown"
            && error != u"org.freedesktop.DBus.Error.NameHasNoOwner")
            retryLater();
        return;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != u"a{oa{sa{sv}}}")
        return;
    m_retryWait = kFirstRetryWait;

    QMap<QString, Interfaces> objects;
    const auto answer = reply.arguments().constFirst().value<QDBusArgument>();
    answer.beginMap();
    while (!answer.atEnd()) {
        QDBusObjectPath path;
        Interfaces interfaces;
        answer.beginMapEntry();
        answer >> path >> interfaces;
        answer.endMapEntry();
        objects.insert(path.path(), interfaces);
    }
    answer.endMap();
    m_objects = std::move(objects);
    for (const QDBusMessage& signal : waiting)
        apply(signal);
}

// Signals that came before the next call need not be kept: its answer holds what they changed.
// Those that come while it is awaited are kept and replayed over it.
void BluezObjectManager::retryLater()
{
    const double wait = m_retryWait;
    m_retryWait = std::min(m_retryWait * 2, kLongestRetryWait);
    m_retry = m_timers.after(wait, [this] { fetch(); });
}

void BluezObjectManager::signalReceived(const QDBusMessage& message)
{
    if (m_awaiting)
        m_awaiting->append(message);
    else if (m_objects)
        apply(message);
}

void BluezObjectManager::apply(const QDBusMessage& signal)
{
    const QVariantList arguments = signal.arguments();
    if (signal.member() == kPropertiesChanged && arguments.size() == 3) {
        const auto object = m_objects->find(signal.path());
        const QString interface = arguments.at(0).toString();
        if (object == m_objects->end() || !object->contains(interface))
            return; // its properties come with the interface's InterfacesAdded
        QVariantMap& properties = (*object)[interface];
        properties.insert(demarshalled<QVariantMap>(arguments.at(1)));
        for (const QString& name : arguments.at(2).toStringList())
            properties.remove(name);
    } else if (signal.member() == kInterfacesAdded && arguments.size() == 2) {
        const QString path = arguments.at(0).value<QDBusObjectPath>().path();
        (*m_objects)[path].insert(demarshalled<Interfaces>(arguments.at(1)));
    } else if (signal.member() == kInterfacesRemoved && arguments.size() == 2) {
        const QString path = arguments.at(0).value<QDBusObjectPath>().path();
        const auto object = m_objects->find(path);
        if (object == m_objects->end())
            return;
        for (const QString& interface : arguments.at(1).toStringList())
            object->remove(interface);
        if (object->isEmpty())
            m_objects->erase(object);
    }
}

std::optional<QList<BluezDevice>> BluezObjectManager::devices() const
{
    if (!m_objects)
        return std::nullopt;
    QList<BluezDevice> result;
    // QMap keeps the paths sorted.
    for (auto object = m_objects->cbegin(); object != m_objects->cend(); ++object) {
        const auto device = object->constFind(bluez::kDeviceInterface);
        if (device == object->constEnd())
            continue;
        const auto battery = object->constFind(bluez::kBatteryInterface);
        result.append(
            bluezDevice(object.key(), *device, battery == object->constEnd() ? std::nullopt : std::optional(*battery)));
    }
    return result;
}

} // namespace vimo
