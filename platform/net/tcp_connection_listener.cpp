#include "platform/net/tcp_connection_listener.h"

#include "platform/core/error.h"
#include "platform/net/tcp_byte_connection.h"

#include <QPointer>
#include <QTcpSocket>

namespace vimo {

TcpConnectionListener::TcpConnectionListener(const QHostAddress& address, const TcpSocketOptions& options)
    : m_options(options)
{
    if (!m_server.listen(address, 0))
        throw Error(m_server.errorString());
    // Nothing is accepted before start(): the backlog holds early connections.
    m_server.pauseAccepting();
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
    connect(&m_server, &QTcpServer::newConnection, this, &TcpConnectionListener::acceptPending);
    connect(&m_server, &QTcpServer::acceptError, this,
            [this](QAbstractSocket::SocketError) { fail(m_server.errorString()); });
    // Reported from the loop, so whoever started the listener sees its "starting" state first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_finished)
                return;
            m_server.resumeAccepting();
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
    m_server.close();
    m_onConnection = nullptr;
    const StateHandler handler = std::exchange(m_onState, nullptr);
    if (handler && m_started)
        QMetaObject::invokeMethod(
            this, [handler] { handler(ListenerState::cancelled, std::nullopt); }, Qt::QueuedConnection);
}

void TcpConnectionListener::acceptPending()
{
    const QPointer<TcpConnectionListener> self(this);
    while (self && !m_finished && m_server.hasPendingConnections()) {
        QTcpSocket* socket = m_server.nextPendingConnection();
        if (!socket)
            break;
        auto connection = std::make_unique<TcpByteConnection>(socket, m_options);
        if (const ConnectionHandler handler = m_onConnection)
            handler(std::move(connection));
    }
}

void TcpConnectionListener::fail(const QString& description)
{
    if (m_finished)
        return;
    m_finished = true;
    m_server.close();
    m_onConnection = nullptr;
    if (const StateHandler handler = std::exchange(m_onState, nullptr))
        handler(ListenerState::failed, description);
}

std::unique_ptr<ConnectionListener> TcpConnectionListenerFactory::makeListener()
{
    return std::make_unique<TcpConnectionListener>(m_address, m_options);
}

} // namespace vimo
