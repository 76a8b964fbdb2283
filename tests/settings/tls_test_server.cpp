#include "tests/settings/tls_test_server.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>

#include <stdexcept>

namespace vimo::test {

TestCertificate TestCertificate::make()
{
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString certificate = dir.filePath(QStringLiteral("certificate.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
            "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", certificate});
    if (!openssl.waitForFinished(60'000) || openssl.exitCode() != 0)
        throw std::runtime_error("openssl could not make a test certificate");
    QFile keyFile(key);
    QFile certificateFile(certificate);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("the test certificate is unreadable");
    return {QSslCertificate(certificateFile.readAll()), QSslKey(keyFile.readAll(), QSsl::Rsa)};
}

TlsTestServer::TlsTestServer(const TestCertificate& certificate)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate.certificate);
    tls.setPrivateKey(certificate.key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(tls);
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the test server cannot listen");
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* next = m_server.nextPendingConnection()) {
            auto* socket = static_cast<QSslSocket*>(next);
            socket->setParent(this);
            auto head = std::make_shared<QByteArray>();
            connect(socket, &QSslSocket::readyRead, socket, [this, socket, head] {
                if (head->contains("\r\n\r\n")) {
                    socket->readAll(); // one request per connection; the rest is ignored
                    return;
                }
                head->append(socket->readAll());
                if (!head->contains("\r\n\r\n"))
                    return;
                ++m_requests;
                if (m_script)
                    m_script(*socket);
            });
        }
    });
}

QUrl TlsTestServer::url(const QString& path) const
{
    return QUrl(base() + path);
}

QString TlsTestServer::base() const
{
    return QStringLiteral("https://127.0.0.1:%1/").arg(m_server.serverPort());
}

QByteArray httpAnswer(int status, const QByteArray& body, const QList<QByteArray>& extraHeaders)
{
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    answer += "Connection: close\r\n";
    for (const QByteArray& header : extraHeaders)
        answer += header + "\r\n";
    answer += "\r\n" + body;
    return answer;
}

} // namespace vimo::test
