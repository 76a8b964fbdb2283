#include "platform/net/tcp_byte_connection.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <memory>
#include <utility>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace vimo {
namespace {

// Enough for one frame of the largest size plus its prefix: beyond it the kernel's window holds
// the peer back instead of our memory.
constexpr qint64 kReadBufferSize = 64 * 1024 + 16;

bool setIntOption(int descriptor, int level, int name, int value)
{
    return ::setsockopt(descriptor, level, name, &value, sizeof value) == 0;
}

// Closing a socket with unread input makes the kernel send a reset, which can destroy the reply
// still on its way. So the last bytes go out first, then our side half-closes and the peer's
// input is read and dropped until it closes too, or kLingerMs has passed.
constexpr int kLingerMs = 1'000;
// A flood of connections refused or closed by the server must not keep descriptors for a second
// each: past this many lingering at once, a socket is closed at once (the peer may see a reset).
constexpr int kMostLingering = 16;
std::atomic<int> lingering = 0;

void lingerThenClose(QTcpSocket* socket)
{
    if (lingering.load() >= kMostLingering) {
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++lingering;
    // Sockets still lingering when the application ends go with it.
    if (QCoreApplication* application = QCoreApplication::instance();
        application && application->thread() == socket->thread())
        socket->setParent(application);
    auto* deadline = new QTimer(socket);
    const auto finish = [socket, deadline, done = std::make_shared<bool>(false)] {
        if (std::exchange(*done, true))
            return;
        --lingering;
        deadline->stop();
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    };
    const auto drain = [socket] { socket->readAll(); };
    const auto halfClose = [socket] {
        if (socket->bytesToWrite() > 0)
            return;
        ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    QObject::connect(deadline, &QTimer::timeout, socket, finish);
    QObject::connect(socket, &QIODevice::readyRead, socket, drain);
    QObject::connect(socket, &QIODevice::bytesWritten, socket, halfClose);
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, finish);
    QObject::connect(socket, &QIODevice::readChannelFinished, socket, finish);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, finish);
    deadline->setSingleShot(true);
    deadline->start(kLingerMs);
    if (socket->state() != QAbstractSocket::ConnectedState) {
        QMetaObject::invokeMethod(socket, finish, Qt::QueuedConnection);
        return;
    }
    // The peer has finished sending: nothing unread can arrive, a plain close after the last bytes.
    if (socket->error() == QAbstractSocket::RemoteHostClosedError) {
        socket->disconnectFromHost();
        return;
    }
    drain();
    halfClose();
}

QString addressText(QHostAddress address)
{
    bool isIPv4 = false;
    if (const quint32 ipv4 = address.toIPv4Address(&isIPv4); isIPv4)
        address = QHostAddress(ipv4);
    return address.isNull() ? QString() : address.toString();
}

} // namespace

TcpByteConnection::TcpByteConnection(QTcpSocket* socket, const TcpSocketOptions& options)
    : m_socket(socket), m_peerAddress(addressText(socket->peerAddress()))
{
    m_socket->setParent(nullptr);
    m_socket->setReadBufferSize(kReadBufferSize);
    applyOptions(*m_socket, options);
}

TcpByteConnection::~TcpByteConnection()
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    // We may be inside one of the socket's own signals.
    m_socket->deleteLater();
}

bool TcpByteConnection::applyOptions(QTcpSocket& socket, const TcpSocketOptions& options)
{
    const auto descriptor = int(socket.socketDescriptor());
    if (descriptor < 0)
        return false;
    return setIntOption(descriptor, IPPROTO_TCP, TCP_NODELAY, options.noDelay ? 1 : 0)
        && setIntOption(descriptor, SOL_SOCKET, SO_KEEPALIVE, options.keepAliveIdleSeconds > 0 ? 1 : 0)
        && (options.keepAliveIdleSeconds <= 0
            || (setIntOption(descriptor, IPPROTO_TCP, TCP_KEEPIDLE, options.keepAliveIdleSeconds)
                && setIntOption(descriptor, IPPROTO_TCP, TCP_KEEPINTVL, options.keepAliveIntervalSeconds)
                && setIntOption(descriptor, IPPROTO_TCP, TCP_KEEPCNT, options.keepAliveProbeCount)));
}

void TcpByteConnection::setStateHandler(StateHandler handler)
{
    m_stateHandler = std::move(handler);
}

void TcpByteConnection::start()
{
    if (m_started || m_cancelled || !m_socket)
        return;
    m_started = true;
    connect(m_socket, &QIODevice::readyRead, this, &TcpByteConnection::deliverReceive);
    connect(m_socket, &QIODevice::readChannelFinished, this, &TcpByteConnection::handleEndOfStream);
    connect(m_socket, &QAbstractSocket::disconnected, this, &TcpByteConnection::handleEndOfStream);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &TcpByteConnection::handleSocketError);
    // Not bytesWritten: the socket leaves that out for what a send from inside it writes, and the
    // count of written bytes would fall behind for good.
    connect(m_socket, &QIODevice::channelBytesWritten, this, [this](int, qint64 count) { handleBytesWritten(count); });
    later([this] {
        if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
            reportState(ConnectionState::ready, std::nullopt);
        else
            reportState(ConnectionState::failed, m_socket ? m_socket->errorString() : QString());
    });
}

void TcpByteConnection::receive(qsizetype maximum, ReceiveCompletion completion)
{
    if (m_cancelled || !m_socket)
        return;
    m_receive = std::move(completion);
    m_receiveMaximum = std::max<qsizetype>(maximum, 1);
    // With nothing to hand out yet, the socket's own signals deliver it: no turn of the loop is
    // spent asking.
    if (m_socket->bytesAvailable() > 0 || m_failure || m_endOfStream
        || m_socket->state() != QAbstractSocket::ConnectedState)
        later([this] { deliverReceive(); });
}

void TcpByteConnection::send(const QByteArray& data, SendCompletion completion)
{
    if (m_cancelled || !m_socket)
        return;
    if (!m_failure && !data.isEmpty()) {
        // Out now rather than on the loop's next turn: the peer is waiting for it.
        const qsizetype sentNow = sendNow(data);
        if (sentNow == data.size()) {
            m_bytesQueued += sentNow;
            m_bytesWritten += sentNow;
            if (completion)
                m_sends.push_back({m_bytesQueued, std::move(completion)});
            reportWrittenLater();
            return;
        }
        const QByteArray rest = sentNow == 0 ? data : data.sliced(sentNow);
        if (m_socket->write(rest) == rest.size()) {
            m_bytesQueued += data.size();
            m_bytesWritten += sentNow;
            m_sends.push_back({m_bytesQueued, std::move(completion)});
            const QPointer<TcpByteConnection> self(this);
            m_flushing = true;
            m_socket->flush();
            if (self)
                m_flushing = false;
            return;
        }
    }
    const Failure failure = data.isEmpty() ? Failure() : Failure(m_failure.value_or(m_socket->errorString()));
    later([completion = std::move(completion), failure] {
        if (completion)
            completion(failure);
    });
}

void TcpByteConnection::watchForHangUp(HangUpHandler handler)
{
    m_hangUpWatch.reset();
    m_hangUp = std::move(handler);
    if (!m_hangUp || m_cancelled || !m_socket)
        return;
    if (m_endOfStream || m_failure || m_socket->state() != QAbstractSocket::ConnectedState) {
        later([this] { reportHangUp(); });
        return;
    }
    // What the socket has not read yet: its own signals tell of the end only once it reads again.
    m_hangUpWatch = HangUpWatch::watch(int(m_socket->socketDescriptor()), [this] { reportHangUp(); });
}

void TcpByteConnection::reportHangUp()
{
    m_hangUpWatch.reset();
    if (m_cancelled || !m_hangUp)
        return;
    const HangUpHandler handler = std::exchange(m_hangUp, nullptr);
    handler(m_failure);
}

void TcpByteConnection::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_stateHandler = nullptr;
    m_receive = nullptr;
    m_hangUp = nullptr;
    m_hangUpWatch.reset();
    m_sends.clear();
    if (m_socket) {
        m_socket->disconnect(this);
        lingerThenClose(m_socket);
        m_socket = nullptr;
    }
}

void TcpByteConnection::reportState(ConnectionState state, Failure failure)
{
    if (m_cancelled || !m_stateHandler)
        return;
    const StateHandler handler = m_stateHandler;
    handler(state, failure);
}

void TcpByteConnection::handleEndOfStream()
{
    m_endOfStream = true;
    const QPointer<TcpByteConnection> self(this);
    deliverReceive();
    if (self)
        reportHangUp();
}

void TcpByteConnection::handleSocketError(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError) {
        handleEndOfStream();
        return;
    }
    if (m_failure)
        return;
    m_failure = m_socket->errorString();
    const QPointer<TcpByteConnection> self(this);
    failPendingSends();
    if (self)
        deliverReceive();
    if (self)
        reportHangUp();
    if (self)
        reportState(ConnectionState::failed, m_failure);
}

// Straight to the kernel while nothing of ours waits in the socket's buffer: a buffered write
// would arm the socket's write notifier, and the event loop would change its poll set twice
// (each time waking itself) before the bytes went out. What the kernel does not take now, and
// every failure, goes the socket's own way, so errors read as they always do.
qsizetype TcpByteConnection::sendNow(const QByteArray& data)
{
    if (m_socket->bytesToWrite() > 0 || m_socket->state() != QAbstractSocket::ConnectedState)
        return 0;
    const ssize_t sent
        = ::send(int(m_socket->socketDescriptor()), data.constData(), size_t(data.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    return sent > 0 ? qsizetype(sent) : 0;
}

void TcpByteConnection::reportWrittenLater()
{
    // Sends nobody waits on are done with here; a completion is still called from the loop.
    while (!m_sends.empty() && m_sends.front().endOffset <= m_bytesWritten && !m_sends.front().completion)
        m_sends.pop_front();
    const bool reported = m_sends.empty() || m_sends.front().endOffset > m_bytesWritten;
    if (!reported && !std::exchange(m_writtenReportQueued, true)) {
        later([this] {
            m_writtenReportQueued = false;
            handleBytesWritten(0);
        });
    }
}

void TcpByteConnection::handleBytesWritten(qint64 count)
{
    m_bytesWritten += count;
    if (m_flushing) {
        reportWrittenLater();
        return;
    }
    const QPointer<TcpByteConnection> self(this);
    while (self && !m_cancelled && !m_sends.empty() && m_sends.front().endOffset <= m_bytesWritten) {
        const SendCompletion completion = std::move(m_sends.front().completion);
        m_sends.pop_front();
        if (completion)
            completion(std::nullopt);
    }
    // A receive held back by the backlog may go now.
    if (self)
        deliverReceive();
}

void TcpByteConnection::failPendingSends()
{
    std::deque<PendingSend> sends = std::move(m_sends);
    m_sends.clear();
    const Failure failure = m_failure;
    const QPointer<TcpByteConnection> self(this);
    for (PendingSend& send : sends) {
        if (!self || m_cancelled)
            return;
        if (send.completion)
            send.completion(failure);
    }
}

// Hands out at most one result per receive; nothing touches the connection after the completion,
// which may destroy it.
void TcpByteConnection::deliverReceive()
{
    if (!m_receive || m_cancelled || !m_socket)
        return;
    if (!m_failure && m_socket->bytesToWrite() > kWriteBacklogLimit)
        return;
    QByteArray data;
    Failure failure;
    if (const qint64 available = m_socket->bytesAvailable(); available > 0) {
        // Asking for no more than is there lets the socket hand over its buffer without a copy.
        data = m_socket->read(std::min<qint64>(m_receiveMaximum, available));
    } else if (m_failure) {
        failure = m_failure;
    } else if (!m_endOfStream && m_socket->state() == QAbstractSocket::ConnectedState) {
        return;
    }
    const bool isComplete = !failure && m_socket->bytesAvailable() == 0
        && (m_endOfStream || m_socket->state() != QAbstractSocket::ConnectedState);
    const ReceiveCompletion completion = std::move(m_receive);
    m_receive = nullptr;
    completion(data, isComplete, failure);
}

void TcpByteConnection::later(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

} // namespace vimo
