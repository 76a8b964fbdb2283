#pragma once

#include "platform/net/service_advertiser.h"

#include <QDBusConnection>

namespace vimo {

// Publishes services through the Avahi daemon on the system bus. Each advertisement keeps one entry
// group: a name collision picks Avahi's alternative name and publishes again, and when the daemon
// restarts the service is published anew. Without a bus or a daemon the service is simply not
// announced (one warning line); listening goes on.
class AvahiServiceAdvertiser final : public ServiceAdvertiser {
public:
    // The longest service name DNS-SD carries, in UTF-8 bytes.
    static constexpr qsizetype kMaximumNameBytes = 63;

    explicit AvahiServiceAdvertiser(QDBusConnection systemBus) : m_bus(std::move(systemBus)) { }

    std::unique_ptr<ServiceAdvertisement> advertise(const ServiceDescription& service) override;

    // The name cut to kMaximumNameBytes on a character boundary.
    static QString fittedName(const QString& name);

private:
    QDBusConnection m_bus;
};

} // namespace vimo
