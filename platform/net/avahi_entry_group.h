#pragma once

#include "platform/net/service_advertiser.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QObject>

#include <QCoroTask>

namespace vimo {

// One published service: an Avahi entry group that follows the daemon's restarts and the group's
// collisions, and is freed with the advertisement.
class AvahiEntryGroup final : public QObject, public ServiceAdvertisement {
    Q_OBJECT
public:
    AvahiEntryGroup(QDBusConnection bus, ServiceDescription service);
    ~AvahiEntryGroup() override;

private Q_SLOTS:
    void handleStateChanged(int state, const QString& error);

private:
    [[nodiscard]] QCoro::Task<void> publish();
    [[nodiscard]] QCoro::Task<void> rename();
    [[nodiscard]] QCoro::Task<bool> addAndCommit();
    void forgetGroup();
    void warnOnce(const QString& message);

    QDBusConnection m_bus;
    ServiceDescription m_service;
    QDBusServiceWatcher m_watcher;
    QString m_groupPath;
    bool m_warned = false;
};

} // namespace vimo
