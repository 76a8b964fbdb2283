#include "platform/http/network_http_client.h"

#include <QCoroSignal>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <chrono>
#include <memory>

namespace vimo {
namespace {

struct LaterDeleter {
    void operator()(QNetworkReply* reply) const
    {
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
};

std::chrono::milliseconds milliseconds(double seconds)
{
    return std::chrono::milliseconds(qint64(std::max(seconds, 0.001) * 1000));
}

} // namespace

NetworkHttpClient::NetworkHttpClient(QList<QSslCertificate> extraAuthorities)
    : m_extraAuthorities(std::move(extraAuthorities))
{
    m_manager.setCache(nullptr);
}

NetworkHttpClient::~NetworkHttpClient() = default;

QCoro::Task<HttpResult> NetworkHttpClient::get(QUrl url, HttpLimits limits)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(int(milliseconds(limits.idleSeconds).count()));
    if (!m_extraAuthorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> authorities = tls.caCertificates();
        authorities.append(m_extraAuthorities);
        tls.setCaCertificates(authorities);
        request.setSslConfiguration(tls);
    }

    const std::unique_ptr<QNetworkReply, LaterDeleter> reply(m_manager.get(request));
    QNetworkReply* const raw = reply.get();
    auto body = std::make_shared<QByteArray>();
    auto failure = std::make_shared<QString>();
    const auto fail = [raw, failure](QString reason) {
        if (failure->isEmpty())
            *failure = std::move(reason);
        raw->abort();
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, limits, fail] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limits.maxBodyBytes)
            fail(QStringLiteral("the answer announces more than %1 bytes").arg(limits.maxBodyBytes));
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, body, limits, fail] {
        body->append(raw->read(limits.maxBodyBytes + 1 - body->size()));
        if (body->size() > limits.maxBodyBytes)
            fail(QStringLiteral("the answer is larger than %1 bytes").arg(limits.maxBodyBytes));
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, raw,
        [fail, limits] { fail(QStringLiteral("no complete answer within %1 s").arg(limits.totalSeconds)); });
    deadline.start(milliseconds(limits.totalSeconds));

    if (!raw->isFinished())
        co_await qCoro(raw, &QNetworkReply::finished);

    if (!failure->isEmpty())
        co_return HttpFailure{*failure};
    // Qt reports an HTTP status of 4xx or 5xx as a content or server error; the caller judges
    // the status. Every other error (connection, TLS, redirect, protocol) is a failure.
    const QNetworkReply::NetworkError error = raw->error();
    // Only the transfer time-out cancels a request that we did not end ourselves.
    if (error == QNetworkReply::OperationCanceledError)
        co_return HttpFailure{QStringLiteral("no answer came within %1 s").arg(limits.idleSeconds)};
    const bool statusError
        = (error >= QNetworkReply::ContentAccessDenied && error < QNetworkReply::ProtocolUnknownError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    if (error != QNetworkReply::NoError && !statusError)
        co_return HttpFailure{raw->errorString()};
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return HttpFailure{raw->errorString()};
    body->append(raw->read(limits.maxBodyBytes + 1 - body->size()));
    if (body->size() > limits.maxBodyBytes)
        co_return HttpFailure{QStringLiteral("the answer is larger than %1 bytes").arg(limits.maxBodyBytes)};
    HttpResponse response;
    response.status = status.toInt();
    response.body = *body;
    co_return response;
}

} // namespace vimo
