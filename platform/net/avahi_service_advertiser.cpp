#include "platform/net/avahi_service_advertiser.h"

#include "platform/console/console.h"
#include "platform/core/detached_task.h"
#include "platform/net/avahi_entry_group.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QPointer>

#include <QCoroDBus>

namespace vimo {
namespace {

const QString kAvahi = QStringLiteral("org.freedesktop.Avahi");
const QString kServerInterface = QStringLiteral("org.freedesktop.Avahi.Server");
const QString kGroupInterface = QStringLiteral("org.freedesktop.Avahi.EntryGroup");

// Avahi's entry group states.
constexpr int kCollision = 3;
constexpr int kFailure = 4;

QDBusMessage serverCall(const QString& method)
{
    return QDBusMessage::createMethodCall(kAvahi, QStringLiteral("/"), kServerInterface, method);
}

QDBusArgument txtRecord(const QList<QByteArray>& entries)
{
    QDBusArgument record;
    record.beginArray(QMetaType::fromType<QByteArray>());
    for (const QByteArray& entry : entries)
        record << entry;
    record.endArray();
    return record;
}

} // namespace

QString AvahiServiceAdvertiser::fittedName(const QString& name)
{
    QString fitted;
    qsizetype bytes = 0;
    for (const char32_t codePoint : name.toUcs4()) {
        const QString character = QString::fromUcs4(&codePoint, 1);
        bytes += character.toUtf8().size();
        if (bytes > kMaximumNameBytes)
            break;
        fitted += character;
    }
    return fitted;
}

std::unique_ptr<ServiceAdvertisement> AvahiServiceAdvertiser::advertise(const ServiceDescription& service)
{
    ServiceDescription fitted = service;
    fitted.name = fittedName(service.name);
    return std::make_unique<AvahiEntryGroup>(m_bus, std::move(fitted));
}

AvahiEntryGroup::AvahiEntryGroup(QDBusConnection bus, ServiceDescription service)
    : m_bus(std::move(bus)),
      m_service(std::move(service)),
      m_watcher(kAvahi, m_bus, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration)
{
    if (!m_bus.isConnected()) {
        warnOnce(QStringLiteral("No system bus: the remote control is not announced on the network"));
        return;
    }
    connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { startDetached(publish(), "sync"); });
    connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { forgetGroup(); });
    startDetached(publish(), "sync");
}

AvahiEntryGroup::~AvahiEntryGroup()
{
    if (!m_groupPath.isEmpty())
        m_bus.asyncCall(QDBusMessage::createMethodCall(kAvahi, m_groupPath, kGroupInterface, QStringLiteral("Free")));
}

void AvahiEntryGroup::forgetGroup()
{
    if (m_groupPath.isEmpty())
        return;
    m_bus.disconnect(kAvahi, m_groupPath, kGroupInterface, QStringLiteral("StateChanged"), this,
        SLOT(handleStateChanged(int, QString)));
    m_groupPath.clear();
}

QCoro::Task<void> AvahiEntryGroup::publish()
{
    const QPointer<AvahiEntryGroup> self(this);
    forgetGroup();
    const QDBusMessage reply = co_await m_bus.asyncCall(serverCall(QStringLiteral("EntryGroupNew")));
    if (!self || !m_groupPath.isEmpty())
        co_return;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        warnOnce(QStringLiteral("Avahi is not available: the remote control is not announced on the network"));
        co_return;
    }
    m_groupPath = qdbus_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    // Signals are taken from the daemon that owns the name only.
    m_bus.connect(kAvahi, m_groupPath, kGroupInterface, QStringLiteral("StateChanged"), this,
        SLOT(handleStateChanged(int, QString)));
    co_await addAndCommit();
}

QCoro::Task<bool> AvahiEntryGroup::addAndCommit()
{
    const QPointer<AvahiEntryGroup> self(this);
    const QString path = m_groupPath;
    QDBusMessage add = QDBusMessage::createMethodCall(kAvahi, path, kGroupInterface, QStringLiteral("AddService"));
    // The port must go out as q and the TXT as aay, or Avahi refuses the call.
    add << qint32(-1) << qint32(-1) << quint32(0) << m_service.name << m_service.type << QString() << QString()
        << QVariant::fromValue(quint16(m_service.port)) << QVariant::fromValue(txtRecord(m_service.txt));
    const QDBusMessage added = co_await m_bus.asyncCall(add);
    if (!self || m_groupPath != path)
        co_return false;
    if (added.type() != QDBusMessage::ReplyMessage) {
        warnOnce(QStringLiteral("Avahi refused the remote control's service: ") + added.errorMessage());
        co_return false;
    }
    const QDBusMessage committed = co_await m_bus.asyncCall(
        QDBusMessage::createMethodCall(kAvahi, path, kGroupInterface, QStringLiteral("Commit")));
    if (!self || m_groupPath != path)
        co_return false;
    if (committed.type() != QDBusMessage::ReplyMessage) {
        warnOnce(QStringLiteral("Avahi refused the remote control's service: ") + committed.errorMessage());
        co_return false;
    }
    co_return true;
}

void AvahiEntryGroup::handleStateChanged(int state, const QString& error)
{
    if (state == kCollision)
        startDetached(rename(), "sync");
    else if (state == kFailure)
        console::warning("sync", QStringLiteral("Avahi could not announce the remote control: ") + error);
}

QCoro::Task<void> AvahiEntryGroup::rename()
{
    const QPointer<AvahiEntryGroup> self(this);
    const QString path = m_groupPath;
    QDBusMessage ask = serverCall(QStringLiteral("GetAlternativeServiceName"));
    ask << m_service.name;
    const QDBusMessage alternative = co_await m_bus.asyncCall(ask);
    if (!self || m_groupPath != path)
        co_return;
    if (alternative.type() != QDBusMessage::ReplyMessage || alternative.arguments().isEmpty())
        co_return;
    m_service.name = AvahiServiceAdvertiser::fittedName(alternative.arguments().constFirst().toString());
    const QDBusMessage reset = co_await m_bus.asyncCall(
        QDBusMessage::createMethodCall(kAvahi, path, kGroupInterface, QStringLiteral("Reset")));
    if (!self || m_groupPath != path || reset.type() != QDBusMessage::ReplyMessage)
        co_return;
    co_await addAndCommit();
}

void AvahiEntryGroup::warnOnce(const QString& message)
{
    if (m_warned)
        return;
    m_warned = true;
    console::warning("sync", message);
}

} // namespace vimo
