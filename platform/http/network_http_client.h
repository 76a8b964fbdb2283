#pragma once

#include "platform/http/http_client.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>

namespace vimo {

// HttpClient over one QNetworkAccessManager: certificate checks on (the system's authorities, plus
// extraAuthorities when given: tests trust their own), Qt's default redirect rule (never from
// https to http), no cache. Keep one client per trust setting: the manager remembers the first
// TLS outcome per host and port.
class NetworkHttpClient final : public HttpClient {
public:
    explicit NetworkHttpClient(QList<QSslCertificate> extraAuthorities = {});
    ~NetworkHttpClient() override;

    [[nodiscard]] QCoro::Task<HttpResult> get(QUrl url, HttpLimits limits) override;

private:
    QNetworkAccessManager m_manager;
    QList<QSslCertificate> m_extraAuthorities;
};

} // namespace vimo
