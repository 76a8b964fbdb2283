#include "tests/remote/test_phone.h"

#include "platform/crypto/crypto.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTest>
#include <QtEndian>

namespace vimo::test {

QByteArray framed(const QByteArray& payload)
{
    QByteArray frame(4, '\0');
    qToBigEndian(quint32(payload.size()), frame.data());
    return frame + payload;
}

QByteArray PhoneCodec::hello(const QString& mode, const QString& deviceID, const QString& deviceName, int version) const
{
    const QJsonObject object{{QStringLiteral("version"), version}, {QStringLiteral("mode"), mode},
        {QStringLiteral("deviceID"), deviceID}, {QStringLiteral("deviceName"), deviceName},
        {QStringLiteral("nonce"), QString::fromLatin1(m_nonce.toBase64())}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject PhoneCodec::readReply(const QByteArray& payload, const QByteArray& secret, const char* info)
{
    const QJsonObject reply = QJsonDocument::fromJson(payload).object();
    if (reply.value(QLatin1String("accepted")).toBool()) {
        const QByteArray serverNonce
            = QByteArray::fromBase64(reply.value(QLatin1String("nonce")).toString().toLatin1());
        m_key = crypto::hkdfSha256(secret, QByteArray(m_nonce + serverNonce), QByteArray(info), 32);
    }
    return reply;
}

QByteArray PhoneCodec::nonceFor(quint64 counter, bool fromServer)
{
    QByteArray nonce(12, '\0');
    nonce[0] = fromServer ? '\x02' : '\x01';
    qToBigEndian(counter, nonce.data() + 4);
    return nonce;
}

QByteArray PhoneCodec::sealWithCounter(const QJsonObject& message, quint64 counter) const
{
    const QByteArray nonce = nonceFor(counter, false);
    return nonce + crypto::chaCha20Poly1305Seal(m_key, nonce, QJsonDocument(message).toJson(QJsonDocument::Compact));
}

QByteArray PhoneCodec::seal(const QJsonObject& message)
{
    return sealWithCounter(message, m_sendCounter++);
}

std::optional<QJsonObject> PhoneCodec::open(const QByteArray& box)
{
    if (box.size() < 28 || box.first(12) != nonceFor(m_receiveCounter, true))
        return std::nullopt;
    const auto plaintext = crypto::chaCha20Poly1305Open(m_key, box.first(12), box.sliced(12));
    if (!plaintext)
        return std::nullopt;
    ++m_receiveCounter;
    return QJsonDocument::fromJson(*plaintext).object();
}

bool TcpPhone::connectTo(quint16 port, const QHostAddress& from)
{
    if (!m_socket.bind(from))
        return false;
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    const QDeadlineTimer deadline(kWaitMs);
    while (m_socket.state() != QAbstractSocket::ConnectedState && !deadline.hasExpired()
        && m_socket.state() != QAbstractSocket::UnconnectedState)
        QTest::qWait(5);
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void TcpPhone::sendFrame(const QByteArray& payload)
{
    sendRaw(framed(payload));
}

void TcpPhone::sendRaw(const QByteArray& bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

std::optional<QByteArray> TcpPhone::takeFrame()
{
    m_buffer += m_socket.readAll();
    if (m_buffer.size() < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    if (m_buffer.size() < 4 + qsizetype(length))
        return std::nullopt;
    QByteArray payload = m_buffer.sliced(4, length);
    m_buffer.remove(0, 4 + length);
    return payload;
}

std::optional<QByteArray> TcpPhone::nextFrame(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    while (true) {
        if (auto frame = takeFrame())
            return frame;
        if (deadline.hasExpired() || m_socket.state() != QAbstractSocket::ConnectedState)
            return takeFrame();
        QTest::qWait(5);
    }
}

bool TcpPhone::waitForClose(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    while (m_socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        m_buffer += m_socket.readAll();
        QTest::qWait(5);
    }
    return m_socket.state() != QAbstractSocket::ConnectedState;
}

std::optional<QByteArray> pairOverTcp(
    quint16 port, const QString& deviceID, const QString& code, const QString& deviceName, const QHostAddress& from)
{
    TcpPhone phone;
    PhoneCodec codec;
    if (!phone.connectTo(port, from))
        return std::nullopt;
    phone.sendFrame(codec.hello(QStringLiteral("pair"), deviceID, deviceName));
    const auto reply = phone.nextFrame();
    if (!reply
        || !codec.readReply(*reply, code.toUtf8(), PhoneCodec::kPairInfo).value(QLatin1String("accepted")).toBool())
        return std::nullopt;
    const auto answer = ask(phone, codec, {{QStringLiteral("kind"), QStringLiteral("pairConfirm")}});
    if (!answer || !phone.waitForClose())
        return std::nullopt;
    return QByteArray::fromBase64(answer->value(QLatin1String("key")).toString().toLatin1());
}

bool openSession(TcpPhone& phone, PhoneCodec& codec, quint16 port, const QString& deviceID, const QByteArray& key,
    const QHostAddress& from)
{
    if (!phone.connectTo(port, from))
        return false;
    phone.sendFrame(codec.hello(QStringLiteral("session"), deviceID));
    const auto reply = phone.nextFrame();
    return reply && codec.readReply(*reply, key, PhoneCodec::kSessionInfo).value(QLatin1String("accepted")).toBool();
}

std::optional<QJsonObject> ask(TcpPhone& phone, PhoneCodec& codec, const QJsonObject& message)
{
    phone.sendFrame(codec.seal(message));
    const auto box = phone.nextFrame();
    return box ? codec.open(*box) : std::nullopt;
}

} // namespace vimo::test
