#pragma once

#include "platform/wake/wake_notices.h"

#include <QDBusConnection>
#include <QObject>

namespace vimo {

// Resumes as the login manager announces them: PrepareForSleep(false). Only signals sent by the
// current owner of the manager's name count. Without a system bus or a login manager there are
// no notices, and one warning line says so.
class LogindWakeNotices final : public WakeNotices {
public:
    explicit LogindWakeNotices(QDBusConnection systemBus) : m_bus(std::move(systemBus)) { }

    std::unique_ptr<Registration> registerForWakes(std::function<void()> onWake) override;

private:
    QDBusConnection m_bus;
};

// One subscription to the manager's sleep signal, dropped with the object.
class LogindWakeRegistration final : public QObject, public WakeNotices::Registration {
    Q_OBJECT
public:
    LogindWakeRegistration(QDBusConnection bus, std::function<void()> onWake);
    ~LogindWakeRegistration() override;

    bool isSubscribed() const { return m_subscribed; }

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    void warnWithoutManager();

    QDBusConnection m_bus;
    std::function<void()> m_onWake;
    bool m_subscribed = false;
};

} // namespace vimo
