#pragma once

#include "platform/net/connection_listener.h"
#include "platform/net/tcp_socket_options.h"

#include <QHostAddress>
#include <QTcpServer>

namespace vimo {

// A QTcpServer on every address (both IP versions) or the one given; each accepted socket gets the
// options and becomes a TcpByteConnection.
class TcpConnectionListener final : public QObject, public ConnectionListener {
    Q_OBJECT
public:
    // Listens at once; throws vimo::Error when it cannot.
    TcpConnectionListener(const QHostAddress& address, const TcpSocketOptions& options);
    ~TcpConnectionListener() override;

    quint16 port() const override;
    void start(StateHandler onState, ConnectionHandler onConnection) override;
    void cancel() override;

private:
    void acceptPending();
    void fail(const QString& description);

    QTcpServer m_server;
    TcpSocketOptions m_options;
    StateHandler m_onState;
    ConnectionHandler m_onConnection;
    bool m_started = false;
    bool m_finished = false;
};

class TcpConnectionListenerFactory final : public ConnectionListenerFactory {
public:
    explicit TcpConnectionListenerFactory(const TcpSocketOptions& options, QHostAddress address = QHostAddress::Any)
        : m_options(options), m_address(std::move(address))
    {
    }

    std::unique_ptr<ConnectionListener> makeListener() override;

private:
    TcpSocketOptions m_options;
    QHostAddress m_address;
};

} // namespace vimo
