#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QString>
#include <QTcpSocket>

#include <optional>

namespace vimo::test {

// The phone's side of the remote-control protocol, written from the wire description alone with
// the JSON and crypto primitives, never with the server's own code: a mistake made on both sides
// still shows.

// The 4-byte big-endian length, then the payload.
QByteArray framed(const QByteArray& payload);

// One connection's worth of phone state: its nonce, the derived key and both counters.
class PhoneCodec {
public:
    static constexpr char kPairInfo[] = "vimolink/pair/v1";
    static constexpr char kSessionInfo[] = "vimolink/session/v1";

    explicit PhoneCodec(QByteArray nonce = QByteArray(16, '\x5a')) : m_nonce(std::move(nonce)) { }

    QByteArray hello(const QString& mode, const QString& deviceID,
        const QString& deviceName = QStringLiteral("Test Phone"), int version = 1) const;
    // Reads the server's plaintext reply; when it is accepted, derives the connection's key from
    // secret (the code's bytes or the device key) and the two nonces.
    QJsonObject readReply(const QByteArray& payload, const QByteArray& secret, const char* info);

    QByteArray seal(const QJsonObject& message);
    QByteArray sealWithCounter(const QJsonObject& message, quint64 counter) const;
    // The message the server sealed under its next counter; nothing when it does not open.
    std::optional<QJsonObject> open(const QByteArray& box);

    const QByteArray& key() const { return m_key; }
    quint64 sendCounter() const { return m_sendCounter; }

    static QByteArray nonceFor(quint64 counter, bool fromServer);

private:
    QByteArray m_nonce;
    QByteArray m_key;
    quint64 m_sendCounter = 0;
    quint64 m_receiveCounter = 0;
};

// A phone on a real socket. Every wait runs the thread's event loop, so a server on the same
// thread keeps working meanwhile.
class TcpPhone {
public:
    static constexpr int kWaitMs = 5'000;

    // From a loopback address of the phone's own (127.0.0.2, ...: another host, as the server sees it).
    bool connectTo(quint16 port, const QHostAddress& from = QHostAddress::LocalHost);
    void sendFrame(const QByteArray& payload);
    void sendRaw(const QByteArray& bytes);
    // The next whole frame's payload; nothing when the connection ends or nothing comes in time.
    std::optional<QByteArray> nextFrame(int waitMs = kWaitMs);
    // True once the server has closed the connection (after any frames it sent).
    bool waitForClose(int waitMs = kWaitMs);
    QTcpSocket& socket() { return m_socket; }

private:
    std::optional<QByteArray> takeFrame();

    QTcpSocket m_socket;
    QByteArray m_buffer;
};

// A phone's steps over real connections to port. Each gives nothing (or false) when a step fails;
// the server's reasons stay on the server.

// Pairs with code as the user types it; the device key the server handed out and then closed on.
std::optional<QByteArray> pairOverTcp(quint16 port, const QString& deviceID, const QString& code,
    const QString& deviceName = QStringLiteral("Test Phone"), const QHostAddress& from = QHostAddress::LocalHost);
// Connects phone and has its session hello accepted under key; codec then holds the session key.
bool openSession(TcpPhone& phone, PhoneCodec& codec, quint16 port, const QString& deviceID, const QByteArray& key,
    const QHostAddress& from = QHostAddress::LocalHost);
// Sends message sealed on an open session; the server's sealed answer, opened.
std::optional<QJsonObject> ask(TcpPhone& phone, PhoneCodec& codec, const QJsonObject& message);

} // namespace vimo::test
