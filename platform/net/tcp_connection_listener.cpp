#include "platform/net/tcp_connection_listener.h"

#include "platform/core/error.h"
#include "platform/net/tcp_byte_connection.h"
#include "platform/timer/timers.h"

#include <QPointer>
#include <QTcpSocket>

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace vimo {

TcpConnectionListener::TcpConnectionListener(
    const QHostAddress& address, const TcpSocketOptions& options, Timers& timers)
    : m_timers(timers), m_options(options)
{
    if (!m_server.listen(address, 0))
        throw Error(m_server.errorString());
    // The server only listens; nothing is accepted before start(): the backlog holds early
    // connections.
    m_server.pauseAccepting();
    m_incoming = std::make_unique<QSocketNotifier>(m_server.socketDescriptor(), QSocketNotifier::Read);
    m_incoming->setEnabled(false);
    connect(m_incoming.get(), &QSocketNotifier::activated, this, &TcpConnectionListener::acceptPending);
}

TcpConnectionListener::~TcpConnectionListener()
{
    m_server.disconnect(this);
}

quint16 TcpConnectionListener::port() const
{
    return m_server.serverPort();
}

void TcpConnectionListener::start(StateHandler onState, ConnectionHandler onConnection)
{
    if (m_started || m_finished)
        return;
    m_started = true;
    m_onState = std::move(onState);
    m_onConnection = std::move(onConnection);
    // Reported from the loop, so whoever started the listener sees its "starting" state first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_finished)
                return;
            m_incoming->setEnabled(true);
            if (const StateHandler handler = m_onState)
                handler(ListenerState::ready, std::nullopt);
            acceptPending();
        },
        Qt::QueuedConnection);
}

void TcpConnectionListener::cancel()
{
    if (m_finished)
        return;
    m_finished = true;
    stopAccepting();
    m_onConnection = nullptr;
    const StateHandler handler = std::exchange(m_onState, nullptr);
    if (handler && m_started)
        QMetaObject::invokeMethod(
            this, [handler] { handler(ListenerState::cancelled, std::nullopt); }, Qt::QueuedConnection);
}

void TcpConnectionListener::acceptPending()
{
    const QPointer<TcpConnectionListener> self(this);
    while (self && !m_finished) {
        const int descriptor
            = ::accept4(int(m_server.socketDescriptor()), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            switch (errno) {
            case EINTR:
            case ECONNABORTED: // the peer left before its turn
                continue;
            case EAGAIN: return;
            case EMFILE:
            case ENFILE:
            case ENOBUFS:
            case ENOMEM:
                m_incoming->setEnabled(false);
                m_resume = m_timers.after(kAcceptRetry, [this] {
                    m_resume.reset();
                    m_incoming->setEnabled(true);
                    acceptPending();
                });
                return;
            default: fail(qt_error_string(errno)); return;
            }
        }
        auto* socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            ::close(descriptor);
            continue;
        }
        auto connection = std::make_unique<TcpByteConnection>(socket, m_options);
        if (const ConnectionHandler handler = m_onConnection)
            handler(std::move(connection));
    }
}

void TcpConnectionListener::stopAccepting()
{
    m_resume.reset();
    m_incoming.reset(); // before the descriptor it watches is closed
    m_server.close();
}

void TcpConnectionListener::fail(const QString& description)
{
    if (m_finished)
        return;
    m_finished = true;
    stopAccepting();
    m_onConnection = nullptr;
    if (const StateHandler handler = std::exchange(m_onState, nullptr))
        handler(ListenerState::failed, description);
}

std::unique_ptr<ConnectionListener> TcpConnectionListenerFactory::makeListener()
{
    return std::make_unique<TcpConnectionListener>(m_address, m_options, m_timers);
}

} // namespace vimo
