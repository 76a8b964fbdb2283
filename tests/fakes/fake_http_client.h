#pragma once

#include "platform/http/http_client.h"

#include <QCoroSignal>
#include <QList>
#include <QObject>

namespace vimo::test {

// Answers every GET with answer. While held, requests wait until release(); each records its URL.
class FakeHttpClient final : public QObject, public HttpClient {
    Q_OBJECT
public:
    HttpResult answer = HttpFailure{QStringLiteral("no answer set")};
    bool hold = false;
    QList<QUrl> requests;

    QCoro::Task<HttpResult> get(QUrl url, HttpLimits) override
    {
        requests.append(url);
        if (hold)
            co_await qCoro(this, &FakeHttpClient::released);
        HttpResult copy = answer; // co_return of a member would move from it
        co_return copy;
    }

    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};

} // namespace vimo::test
