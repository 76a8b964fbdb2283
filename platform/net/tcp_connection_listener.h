#pragma once

#include "platform/net/connection_listener.h"
#include "platform/net/tcp_socket_options.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>

#include <memory>

namespace vimo {

class TimerHandle;
class Timers;

// A QTcpServer on every address (both IP versions) or the one given; each accepted socket gets the
// options and becomes a TcpByteConnection. Connections are accepted here rather than by the
// server, so that running out of descriptors or buffers (a flood, a busy system) is told apart:
// accepting then pauses for kAcceptRetry, the waiting connections kept in the backlog, instead of
// ending the listener or spinning on a socket that stays readable. A peer gone before its turn is
// skipped; only another error of accept() ends the listener.
class TcpConnectionListener final : public QObject, public ConnectionListener {
    Q_OBJECT
public:
    // Seconds.
    static constexpr double kAcceptRetry = 0.25;

    // Listens at once; throws vimo::Error when it cannot. The pause runs on timers.
    TcpConnectionListener(const QHostAddress& address, const TcpSocketOptions& options, Timers& timers);
    ~TcpConnectionListener() override;

    quint16 port() const override;
    void start(StateHandler onState, ConnectionHandler onConnection) override;
    void cancel() override;

private:
    void acceptPending();
    void stopAccepting();
    void fail(const QString& description);

    QTcpServer m_server;
    std::unique_ptr<QSocketNotifier> m_incoming;
    Timers& m_timers;
    std::unique_ptr<TimerHandle> m_resume;
    TcpSocketOptions m_options;
    StateHandler m_onState;
    ConnectionHandler m_onConnection;
    bool m_started = false;
    bool m_finished = false;
};

class TcpConnectionListenerFactory final : public ConnectionListenerFactory {
public:
    TcpConnectionListenerFactory(
        const TcpSocketOptions& options, Timers& timers, QHostAddress address = QHostAddress::Any)
        : m_options(options), m_timers(timers), m_address(std::move(address))
    {
    }

    std::unique_ptr<ConnectionListener> makeListener() override;

private:
    TcpSocketOptions m_options;
    Timers& m_timers;
    QHostAddress m_address;
};

} // namespace vimo
