#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace vimo::test {

// A throw-away certificate for 127.0.0.1, made with the openssl program.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;

    static TestCertificate make();
};

// An HTTPS server on 127.0.0.1 (any free port) that answers every request with the script of the
// current case: the script gets the socket once the request's head has arrived and writes what
// it likes, when it likes.
class TlsTestServer final : public QObject {
public:
    using Script = std::function<void(QSslSocket& socket)>;

    explicit TlsTestServer(const TestCertificate& certificate);

    void setScript(Script script) { m_script = std::move(script); }
    QUrl url(const QString& path) const;
    QString base() const;
    int requestCount() const { return m_requests; }

private:
    QSslServer m_server;
    Script m_script;
    int m_requests = 0;
};

// A whole HTTP/1.1 answer.
QByteArray httpAnswer(int status, const QByteArray& body, const QList<QByteArray>& extraHeaders = {});

} // namespace vimo::test
