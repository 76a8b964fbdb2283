#pragma once

#include "platform/net/byte_connection.h"
#include "platform/net/tcp_socket_options.h"
#include "remote/remote_protocol.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vimo {

// What the server sets on each accepted socket: a peer that vanishes is noticed within about 25 s.
inline constexpr TcpSocketOptions kRemoteSocketOptions{
    .keepAliveIdleSeconds = 10, .keepAliveIntervalSeconds = 5, .keepAliveProbeCount = 3, .noDelay = true};

// Received bytes that do not yet form a whole frame.
struct FrameBuffer {
    QByteArray storage;

    // The next complete payload, taken out of storage, or nothing while the frame is incomplete.
    // Throws RemoteError::frameTooLarge for a length above the limit, leaving storage as it was.
    std::optional<QByteArray> nextFrame();
};

// One connection of the remote control: cuts the byte stream into frames for its owner, sends
// framed payloads and closes exactly once. The owner may destroy the channel from inside any of
// the callbacks (deleteLater is the polite way); the channel touches nothing of itself afterwards.
class RemoteChannel final : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kReadSize = 16'384;

    explicit RemoteChannel(std::unique_ptr<ByteConnection> connection, QObject* parent = nullptr);
    ~RemoteChannel() override;

    // Install onFrame and onClose first. Events arrive from the thread's event loop.
    void start();
    // Dropped silently once the channel is closed.
    void send(const QByteArray& payload, bool closeAfterSend = false);
    // The first call cancels the connection and runs onClose with the reason; later calls do nothing.
    void close(std::optional<QString> reason = std::nullopt);
    // What a paused channel reads.
    enum class WhilePaused {
        // Nothing more: the peer is held back by the connection's window.
        readNothing,
        // Up to kReadAhead bytes, so that the peer's end is heard behind a few whole frames.
        readAhead,
    };
    static constexpr qsizetype kReadAhead = 4 * (kFramePrefixSize + kMaximumFramePayload);

    // While paused no frame is delivered; bytes already read wait. The peer's hang-up is still
    // heard: it closes the channel at once, and what waits is dropped. Resuming delivers what waits
    // (from inside the call) and reads on.
    void pauseReceiving(WhilePaused reading = WhilePaused::readNothing);
    void resumeReceiving();

    bool isClosed() const { return m_isClosed; }
    QString peerAddress() const { return m_connection->peerAddress(); }
    const QString& stateDescription() const { return m_stateDescription; }

    std::function<void()> onReady;
    std::function<void(const QByteArray& payload)> onFrame;
    std::function<void(const std::optional<QString>& reason)> onClose;

private:
    void handleState(ConnectionState state, const ByteConnection::Failure& failure);
    void receiveNext();
    void handleReceive(const QByteArray& data, bool isComplete, const ByteConnection::Failure& failure);
    void handleSendCompletion(const ByteConnection::Failure& failure, bool closeAfterSend);
    // Hands out the buffered frames while not paused; false when the channel closed meanwhile.
    bool deliverBuffered();
    // After the frames: the peer's end, the next read, or nothing while paused.
    void continueReceiving();

    std::unique_ptr<ByteConnection> m_connection;
    FrameBuffer m_buffer;
    bool m_isClosed = false;
    bool m_isReadable = false;
    bool m_isReceiving = false;
    bool m_isPaused = false;
    qsizetype m_pausedReadLimit = 0;
    bool m_peerEnded = false;
    QString m_stateDescription = QStringLiteral("new");
};

} // namespace vimo
