#pragma once

#include "platform/net/byte_connection.h"
#include "platform/net/hang_up_watch.h"
#include "platform/net/tcp_socket_options.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <deque>
#include <memory>

namespace vimo {

// A ByteConnection over a connected QTcpSocket, which it takes over (the socket's parent is
// cleared). The socket is released with deleteLater, so the connection may be destroyed from
// inside one of its own completions.
//
// A peer that sends and never reads must not make us queue its answers without end: while more
// than kWriteBacklogLimit bytes wait to be written, a receive is held back (the kernel's window
// then stops the peer), and it is delivered once the backlog falls below the limit again.
class TcpByteConnection final : public QObject, public ByteConnection {
    Q_OBJECT
public:
    static constexpr qint64 kWriteBacklogLimit = 256 * 1024;

    TcpByteConnection(QTcpSocket* socket, const TcpSocketOptions& options);
    ~TcpByteConnection() override;

    // Applies the options to a connected socket; false when the system refused one of them.
    static bool applyOptions(QTcpSocket& socket, const TcpSocketOptions& options);

    void setStateHandler(StateHandler handler) override;
    void start() override;
    void receive(qsizetype maximum, ReceiveCompletion completion) override;
    void send(const QByteArray& data, SendCompletion completion) override;
    void watchForHangUp(HangUpHandler handler) override;
    void cancel() override;
    QString peerAddress() const override { return m_peerAddress; }

private:
    struct PendingSend {
        qint64 endOffset;
        SendCompletion completion;
    };

    // By value: the handler may destroy the connection, and with it a member passed in.
    void reportState(ConnectionState state, Failure failure);
    // The peer has ended its stream: the waiting reader hears of it before the hang-up watcher.
    void handleEndOfStream();
    void handleSocketError(QAbstractSocket::SocketError error);
    void handleBytesWritten(qint64 count);
    // How much of data the kernel took at once; 0 when it must go through the socket's buffer.
    qsizetype sendNow(const QByteArray& data);
    // Completions of what has been written are called from the loop.
    void reportWrittenLater();
    void deliverReceive();
    void failPendingSends();
    // Tells the hang-up watcher, if any, once.
    void reportHangUp();
    void later(std::function<void()> work);

    QPointer<QTcpSocket> m_socket;
    QString m_peerAddress;
    HangUpHandler m_hangUp;
    std::unique_ptr<HangUpWatch> m_hangUpWatch;
    StateHandler m_stateHandler;
    ReceiveCompletion m_receive;
    qsizetype m_receiveMaximum = 0;
    std::deque<PendingSend> m_sends;
    qint64 m_bytesQueued = 0;
    qint64 m_bytesWritten = 0;
    bool m_started = false;
    bool m_cancelled = false;
    bool m_endOfStream = false;
    // Inside send()'s own flush: what it writes is reported from the loop, as every completion is.
    bool m_flushing = false;
    bool m_writtenReportQueued = false;
    Failure m_failure;
};

} // namespace vimo
