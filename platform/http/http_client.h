#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <variant>

namespace vimo {

// Bounds of one request. idleSeconds: no byte for that long fails it; totalSeconds: the whole
// request; maxBodyBytes: a larger body (counted after decompression) fails it at once.
struct HttpLimits {
    double idleSeconds = 12;
    double totalSeconds = 60;
    qint64 maxBodyBytes = 64 * 1024;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
};

// The request did not complete: no connection, a refused certificate, a redirect to a less safe
// address, a time-out or a body over the limit. reason is for the console.
struct HttpFailure {
    QString reason;
};

using HttpResult = std::variant<HttpFailure, HttpResponse>;

// Plain GETs without cache. Certificates are always checked. The client must outlive the tasks
// it hands out.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    [[nodiscard]] virtual QCoro::Task<HttpResult> get(QUrl url, HttpLimits limits) = 0;
};

} // namespace vimo
