#include "platform/wake/logind_wake_notices.h"

#include "platform/console/console.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace vimo {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSignal = QStringLiteral("PrepareForSleep");

void warnNoNotices(const QString& reason)
{
    console::warning("sync", QStringLiteral("Wake notices unavailable: ") + reason);
}

} // namespace

std::unique_ptr<WakeNotices::Registration> LogindWakeNotices::registerForWakes(std::function<void()> onWake)
{
    if (!m_bus.isConnected()) {
        warnNoNotices(QStringLiteral("no system bus"));
        return nullptr;
    }
    auto registration = std::make_unique<LogindWakeRegistration>(m_bus, std::move(onWake));
    if (!registration->isSubscribed()) {
        warnNoNotices(m_bus.lastError().message());
        return nullptr;
    }
    return registration;
}

LogindWakeRegistration::LogindWakeRegistration(QDBusConnection bus, std::function<void()> onWake)
    : m_bus(std::move(bus)), m_onWake(std::move(onWake))
{
    // Naming the service (not an empty sender) makes the bus library accept only the current
    // owner of that name, so no other client can fake a resume.
    m_subscribed = m_bus.connect(kService, kPath, kInterface, kSignal, this, SLOT(prepareForSleep(bool)));
    if (m_subscribed)
        warnWithoutManager();
}

LogindWakeRegistration::~LogindWakeRegistration()
{
    if (m_subscribed)
        m_bus.disconnect(kService, kPath, kInterface, kSignal, this, SLOT(prepareForSleep(bool)));
}

void LogindWakeRegistration::prepareForSleep(bool sleeping)
{
    if (!sleeping && m_onWake)
        m_onWake();
}

// The subscription stays: a manager that starts later is heard. Asked without waiting, since
// this runs on the main thread.
void LogindWakeRegistration::warnWithoutManager()
{
    QDBusConnectionInterface* daemon = m_bus.interface();
    if (!daemon)
        return;
    auto* watcher = new QDBusPendingCallWatcher(daemon->asyncCall(QStringLiteral("NameHasOwner"), kService), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<bool> reply = *call;
        if (reply.isValid() && !reply.value())
            warnNoNotices(QStringLiteral("no login manager"));
        call->deleteLater();
    });
}

} // namespace vimo
