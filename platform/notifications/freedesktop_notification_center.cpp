#include "platform/notifications/freedesktop_notification_center.h"

#include "platform/console/console.h"
#include "platform/core/detached_task.h"
#include "platform/core/error.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QScopeGuard>

#include <QCoroDBusPendingCall>

#include <algorithm>

namespace vimo {
namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");

QString service()
{
    return QString::fromLatin1(FreedesktopNotificationCenter::kService);
}

QDBusMessage serverCall(const QString& method)
{
    return QDBusMessage::createMethodCall(service(), kPath, kInterface, method);
}

QDBusMessage busCall(const QString& method)
{
    return QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, method);
}

// The reply's first argument, or the call's failure as an Error.
QVariant firstArgument(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw Error(reply.errorMessage().isEmpty() ? QStringLiteral("The notification server did not answer")
                                                   : reply.errorMessage());
    if (reply.arguments().isEmpty())
        throw Error(QStringLiteral("The notification server gave an empty answer"));
    return reply.arguments().constFirst();
}

} // namespace

QString FreedesktopNotificationCenter::withoutGuid(const QString& address)
{
    QStringList entries = address.split(u';', Qt::SkipEmptyParts);
    for (QString& entry : entries) {
        QStringList parts = entry.split(u',');
        parts.removeIf([](const QString& part) { return part.startsWith(u"guid="); });
        entry = parts.join(u',');
    }
    return entries.join(u';');
}

FreedesktopNotificationCenter::BusConnector FreedesktopNotificationCenter::sessionBus()
{
    return [](const QString& connectionName) {
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        if (address.isEmpty())
            return QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
        return QDBusConnection::connectToBus(withoutGuid(address), connectionName);
    };
}

FreedesktopNotificationCenter::FreedesktopNotificationCenter(
    BusConnector connectBus, Timers& timers, QString attachmentFolder, QObject* parent)
    : NotificationCenter(parent),
      m_connectBus(std::move(connectBus)),
      m_bus(QString()),
      m_timers(timers),
      m_attachments(std::move(attachmentFolder))
{
    openBus();
    if (!noticeLostBus())
        m_busCheck = m_timers.every(kBusCheckInterval, [this] { noticeLostBus(); });
}

FreedesktopNotificationCenter::~FreedesktopNotificationCenter()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
}

void FreedesktopNotificationCenter::openBus()
{
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
    m_connectionName = QStringLiteral("vimo-notifications-%1").arg(++m_connectionCount);
    m_bus = m_connectBus(m_connectionName);
    // Bound to the server's name: the bus delivers these only from its current owner.
    m_bus.connect(service(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
        SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    m_bus.connect(service(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
        SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
    // The server that showed ours is gone, and its notifications with it. Such news may come after
    // a new server's answers: only the loss of the server we follow counts.
    m_ownerWatcher = std::make_unique<QDBusServiceWatcher>(service(), m_bus, QDBusServiceWatcher::WatchForOwnerChange);
    connect(m_ownerWatcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString& /*name*/, const QString& oldOwner, const QString& newOwner) {
            if (!m_server.isEmpty() && oldOwner == m_server)
                followServer(QString());
            // A server that starts after the bus came back gets what fell due meanwhile.
            if (!newOwner.isEmpty() && !m_dueWhileAway.isEmpty())
                startDetached(showDueWhileAway(), "notifications");
        });
}

bool FreedesktopNotificationCenter::noticeLostBus()
{
    if (m_busLost)
        return true;
    if (m_bus.isConnected())
        return false;
    m_busLost = true;
    console::warning("notifications",
        QStringLiteral("The session bus cannot be reached: no notification can be posted until it is back. "
                       "Connecting again"));
    // The server went with the bus, and our notifications with it.
    followServer(QString());
    m_busCheck.reset(); // may be the wait that runs this
    m_reconnectWait = kFirstReconnectWait;
    m_reconnect = m_timers.after(m_reconnectWait, [this] { reconnect(); });
    Q_EMIT canPostChanged();
    return true;
}

void FreedesktopNotificationCenter::reconnect()
{
    openBus();
    if (!m_bus.isConnected()) {
        m_reconnectWait = std::min(2 * m_reconnectWait, kLongestReconnectWait);
        m_reconnect = m_timers.after(m_reconnectWait, [this] { reconnect(); });
        return;
    }
    m_reconnect.reset(); // the wait that runs this
    m_busLost = false;
    m_busCheck = m_timers.every(kBusCheckInterval, [this] { noticeLostBus(); });
    Q_EMIT canPostChanged();
    startDetached(resumeOnNewBus(), "notifications");
}

QCoro::Task<void> FreedesktopNotificationCenter::resumeOnNewBus()
{
    const QPointer<FreedesktopNotificationCenter> self(this);
    const QDBusMessage capabilities
        = co_await m_bus.asyncCall(serverCall(QStringLiteral("GetCapabilities")), kCallTimeoutMs);
    // Without a server yet, what fell due waits for one to start.
    if (self && capabilities.type() == QDBusMessage::ReplyMessage) {
        followServer(capabilities.service());
        co_await showDueWhileAway();
    }
}

QCoro::Task<void> FreedesktopNotificationCenter::showDueWhileAway()
{
    const QPointer<FreedesktopNotificationCenter> self(this);
    const QList<NotificationRequest> due = std::exchange(m_dueWhileAway, {});
    for (const NotificationRequest& request : due) {
        try {
            co_await show(request);
        } catch (const Error&) {
            // As for a reminder shown in time: nobody waits for its outcome.
        }
        if (!self)
            co_return;
    }
}

QCoro::Task<NotificationAuthorizationStatus> FreedesktopNotificationCenter::authorizationStatus()
{
    const QPointer<FreedesktopNotificationCenter> self(this);
    if (noticeLostBus())
        co_return NotificationAuthorizationStatus::denied;
    QDBusMessage hasOwner = busCall(QStringLiteral("NameHasOwner"));
    hasOwner << service();
    const QDBusMessage owned = co_await m_bus.asyncCall(hasOwner, kCallTimeoutMs);
    if (!self)
        co_return NotificationAuthorizationStatus::denied;
    if (owned.type() == QDBusMessage::ReplyMessage && !owned.arguments().isEmpty()
        && owned.arguments().constFirst().toBool())
        co_return NotificationAuthorizationStatus::authorized;

    // Many servers are started by the bus on the first call.
    const QDBusMessage activatable
        = co_await m_bus.asyncCall(busCall(QStringLiteral("ListActivatableNames")), kCallTimeoutMs);
    if (activatable.type() == QDBusMessage::ReplyMessage && !activatable.arguments().isEmpty()
        && activatable.arguments().constFirst().toStringList().contains(service()))
        co_return NotificationAuthorizationStatus::authorized;
    co_return NotificationAuthorizationStatus::denied;
}

QCoro::Task<bool> FreedesktopNotificationCenter::requestAuthorization()
{
    co_return co_await authorizationStatus() == NotificationAuthorizationStatus::authorized;
}

void FreedesktopNotificationCenter::setCategories(QList<NotificationCategory> categories)
{
    m_categories.clear();
    for (NotificationCategory& category : categories)
        m_categories.insert(category.identifier, std::move(category.actions));
}

QCoro::Task<void> FreedesktopNotificationCenter::add(NotificationRequest request)
{
    // A newer request of the same identifier replaces one that still waits.
    if (const auto waiting = m_pending.find(request.identifier); waiting != m_pending.end()) {
        removeAttachmentFiles(waiting->second.request, request);
        m_pending.erase(waiting);
    }
    if (request.delaySeconds && *request.delaySeconds > 0) {
        const QString identifier = request.identifier;
        const double delay = *request.delaySeconds;
        Pending& pending = m_pending[identifier];
        pending.request = std::move(request);
        pending.wait
            = m_timers.after(delay, [this, identifier] { startDetached(showWhenDue(identifier), "notifications"); });
        co_return;
    }
    co_await show(std::move(request));
}

QCoro::Task<void> FreedesktopNotificationCenter::showWhenDue(QString identifier)
{
    const auto found = m_pending.find(identifier);
    if (found == m_pending.end())
        co_return;
    NotificationRequest request = std::move(found->second.request);
    m_pending.erase(found);
    if (noticeLostBus()) {
        m_dueWhileAway.append(std::move(request));
        co_return;
    }
    try {
        co_await show(std::move(request));
    } catch (const Error&) {
        // Nobody waits for a reminder's outcome.
    }
}

QCoro::Task<void> FreedesktopNotificationCenter::show(NotificationRequest request)
{
    const QPointer<FreedesktopNotificationCenter> self(this);
    // A notification that is never shown is never closed either: its files go with the failure.
    auto unshown = qScopeGuard([self, request] {
        if (self)
            self->removeAttachmentFiles(request);
    });
    if (noticeLostBus())
        throw Error(QStringLiteral("The session bus cannot be reached"));
    const QDBusMessage capabilitiesReply
        = co_await m_bus.asyncCall(serverCall(QStringLiteral("GetCapabilities")), kCallTimeoutMs);
    const QStringList capabilities = firstArgument(capabilitiesReply).toStringList();
    if (!self)
        co_return;
    // Before the identifier is looked up: a new server must not be asked to replace another's notification.
    followServer(capabilitiesReply.service());

    QStringList actions;
    if (capabilities.contains(QStringLiteral("actions"))) {
        for (const NotificationAction& action : m_categories.value(request.content.categoryIdentifier))
            actions << action.identifier << action.title;
    }
    QVariantMap hints;
    if (!request.content.attachments.isEmpty())
        hints.insert(
            QStringLiteral("image-path"), request.content.attachments.constFirst().url.toString(QUrl::FullyEncoded));
    // Names come from other devices: never let them read as markup.
    const QString body = capabilities.contains(QStringLiteral("body-markup")) ? request.content.body.toHtmlEscaped()
                                                                              : request.content.body;
    QDBusMessage notify = serverCall(QStringLiteral("Notify"));
    notify << QString::fromLatin1(kApplicationName) << m_shownIDs.value(request.identifier, 0u) << QString()
           << request.content.title << body << actions << hints << qint32(-1);
    const QDBusMessage reply = co_await m_bus.asyncCall(notify, kCallTimeoutMs);
    const uint id = firstArgument(reply).toUInt();
    if (!self)
        co_return;
    followServer(reply.service());

    unshown.dismiss();
    if (const uint previous = m_shownIDs.value(request.identifier, 0u); previous != 0) {
        if (const auto replaced = m_posted.constFind(previous); replaced != m_posted.cend())
            removeAttachmentFiles(*replaced, request);
        if (previous != id)
            m_posted.remove(previous);
    }
    m_shownIDs.insert(request.identifier, id);
    m_posted.insert(id, std::move(request));
}

void FreedesktopNotificationCenter::onActionInvoked(uint id, const QString& actionKey, const QDBusMessage& signal)
{
    if (signal.service() != m_server)
        return;
    const auto found = m_posted.constFind(id);
    if (found == m_posted.cend())
        return;
    NotificationResponse response;
    response.actionIdentifier = actionKey;
    response.request = *found;
    Q_EMIT responseReceived(response);
}

void FreedesktopNotificationCenter::onNotificationClosed(uint id, uint /*reason*/, const QDBusMessage& signal)
{
    if (signal.service() != m_server)
        return;
    const auto found = m_posted.find(id);
    if (found == m_posted.end())
        return;
    m_shownIDs.remove(found->identifier);
    removeAttachmentFiles(*found);
    m_posted.erase(found);
}

std::optional<QUrl> FreedesktopNotificationCenter::makeAttachmentFile(
    const QByteArray& data, const QString& prefix, const QString& suffix)
{
    return m_attachments.write(data, prefix, suffix);
}

void FreedesktopNotificationCenter::removeAttachmentFiles(
    const NotificationRequest& gone, const NotificationRequest& successor) const
{
    for (const NotificationAttachment& attachment : gone.content.attachments) {
        if (!successor.content.attachments.contains(attachment))
            m_attachments.remove(attachment.url);
    }
}

void FreedesktopNotificationCenter::followServer(const QString& uniqueName)
{
    if (uniqueName == m_server)
        return;
    // Another server numbers its notifications afresh; ours from the last one mean nothing to it,
    // and the last one's are gone with it.
    for (const NotificationRequest& request : std::as_const(m_posted))
        removeAttachmentFiles(request);
    m_posted.clear();
    m_shownIDs.clear();
    m_server = uniqueName;
}

} // namespace vimo
