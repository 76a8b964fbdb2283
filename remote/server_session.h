#pragma once

#include "remote/remote_channel.h"
#include "remote/remote_records.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace vimo {

class SessionHost;
class TimerHandle;
class Timers;

// How long a connection may take before it has said who it is.
struct SessionTimeouts {
    double hello = 10;
    // From the accepted pairing hello: the user may still be typing the code.
    double confirmation = 120;
    // From the accepted session hello to the first sealed frame: a phone that holds its key sends
    // it at once; anyone else has proved nothing and holds no place for long.
    double firstMessage = 10;
};

// The server's side of one connection: answers the hello, then either hands out a device key for a
// proven pairing code or carries out sealed commands and answers each with this computer's state.
// Frames are handled one at a time in arrival order, also while a keychain call is awaited.
// Failures close the channel; the close is reported through onClosed, after which the owner may
// destroy the session (deleteLater: the channel may still be inside its close).
class ServerSession final : public QObject {
    Q_OBJECT
public:
    enum class Stage { awaitingHello, awaitingPairConfirm, established };

    static constexpr qsizetype kMaximumDeviceIDLength = 256;

    ServerSession(SessionHost& host, std::unique_ptr<RemoteChannel> channel, Timers& timers,
        SessionTimeouts timeouts = {}, QObject* parent = nullptr);
    ~ServerSession() override;

    // Starts the channel and the hello's time limit.
    void start();
    // Closes the channel without a reason; nothing is sent.
    void close();

    Stage stage() const { return m_stage; }
    bool isClosed() const { return m_channel->isClosed(); }
    QString peerAddress() const { return m_channel->peerAddress(); }
    // The phone of an accepted session hello.
    const std::optional<QString>& establishedDeviceID() const { return m_establishedDeviceID; }
    // The phone a session hello names, from the start of its key's load: accepted or not yet.
    const std::optional<QString>& sessionDeviceID() const { return m_sessionDeviceID; }
    // The phone, once one of its sealed frames has opened.
    std::optional<QString> connectedDeviceID() const;
    bool hasOpenedFrame() const { return m_rxCounter > 0; }
    // A pairing hello was accepted and its confirmation is awaited: the user may be typing the code.
    bool awaitsPairConfirmation() const { return m_stage == Stage::awaitingPairConfirm; }
    quint64 rxCounter() const { return m_rxCounter; }
    quint64 txCounter() const { return m_txCounter; }

    std::function<void()> onClosed;

private:
    void handleFrame(const QByteArray& payload);
    // Handles the queued frames in order, after first when given.
    [[nodiscard]] QCoro::Task<void> drain(std::optional<QCoro::Task<void>> first = std::nullopt);
    [[nodiscard]] QCoro::Task<void> handleHello(QByteArray payload);
    [[nodiscard]] QCoro::Task<void> handlePairConfirm(QByteArray payload);
    // Carries out one sealed command and answers it; a task when the answer must wait for it.
    [[nodiscard]] std::optional<QCoro::Task<void>> handleMessage(const QByteArray& payload);
    [[nodiscard]] QCoro::Task<void> answerAfter(QCoro::Task<void> setting);
    void act(const RemoteMessage& message);
    RemoteMessage stateMessage();

    void reject(const QString& reason, const QByteArray& nonce);
    void sendReply(const RemoteHelloReply& reply, bool closeAfterSend);
    void send(const RemoteMessage& message, bool closeAfterSend);
    // The message as JSON; throws vimo::Error as encodeRemoteMessage does.
    QByteArray encoded(const RemoteMessage& message);
    // The plaintext of the next sealed frame from the peer, advancing rxCounter; nothing when the
    // frame is not the next one under the key.
    std::optional<RemoteMessage> openNext(const QByteArray& payload);
    void closeWith(const QString& reason);
    void limitTime(double seconds);

    SessionHost& m_host;
    std::unique_ptr<RemoteChannel> m_channel;
    Timers& m_timers;
    SessionTimeouts m_timeouts;
    std::unique_ptr<TimerHandle> m_deadline;

    std::optional<QString> m_establishedDeviceID;
    std::optional<QString> m_sessionDeviceID;
    Stage m_stage = Stage::awaitingHello;
    std::optional<QByteArray> m_key;
    quint64 m_rxCounter = 0;
    quint64 m_txCounter = 0;
    std::optional<QString> m_pairingDeviceID;
    QString m_pairingDeviceName;

    struct EncodedState {
        RemoteMessage message;
        QByteArray json;
    };
    std::optional<EncodedState> m_lastState;

    std::deque<QByteArray> m_queue;
    bool m_draining = false;
};

} // namespace vimo
