#pragma once

#include "platform/net/service_advertiser.h"

#include <QList>

#include <memory>

namespace vimo::test {

// Lists the services published now, in the order they were published.
class FakeServiceAdvertiser final : public ServiceAdvertiser {
public:
    std::unique_ptr<ServiceAdvertisement> advertise(const ServiceDescription& service) override
    {
        m_published->append(service);
        return std::make_unique<Advertisement>(m_published, service);
    }

    QList<ServiceDescription> published() const { return *m_published; }

private:
    class Advertisement final : public ServiceAdvertisement {
    public:
        Advertisement(std::shared_ptr<QList<ServiceDescription>> published, ServiceDescription service)
            : m_published(std::move(published)), m_service(std::move(service))
        {
        }
        ~Advertisement() override { m_published->removeOne(m_service); }

    private:
        std::shared_ptr<QList<ServiceDescription>> m_published;
        ServiceDescription m_service;
    };

    std::shared_ptr<QList<ServiceDescription>> m_published = std::make_shared<QList<ServiceDescription>>();
};

} // namespace vimo::test
