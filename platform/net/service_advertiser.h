#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace vimo {

// One DNS-SD service on the local network, in the default domain.
struct ServiceDescription {
    QString name;
    QString type;
    quint16 port = 0;
    // Each entry is "key=value".
    QList<QByteArray> txt;

    bool operator==(const ServiceDescription&) const = default;
};

// Published until destroyed.
class ServiceAdvertisement {
public:
    virtual ~ServiceAdvertisement() = default;
};

class ServiceAdvertiser {
public:
    virtual ~ServiceAdvertiser() = default;
    // Never fails: without the system's service the announcement is skipped with one warning line.
    virtual std::unique_ptr<ServiceAdvertisement> advertise(const ServiceDescription& service) = 0;
};

} // namespace vimo
