#pragma once

#include "platform/net/byte_connection.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vimo {

enum class ListenerState { ready, failed, cancelled };

// A listening stream socket. States and connections arrive from the event loop of the listener's
// thread, never from inside start() or cancel(). After cancel() or a failure nothing more arrives.
class ConnectionListener {
public:
    using Failure = std::optional<QString>;
    using StateHandler = std::function<void(ListenerState state, const Failure& failure)>;
    using ConnectionHandler = std::function<void(std::unique_ptr<ByteConnection> connection)>;

    virtual ~ConnectionListener() = default;

    // The port the system chose.
    virtual quint16 port() const = 0;
    // Install both handlers first; the listener reports ready once the loop runs again.
    virtual void start(StateHandler onState, ConnectionHandler onConnection) = 0;
    virtual void cancel() = 0;
};

// Makes listeners on a port the system chooses.
class ConnectionListenerFactory {
public:
    virtual ~ConnectionListenerFactory() = default;
    // Throws vimo::Error with the system's description when no socket can listen.
    virtual std::unique_ptr<ConnectionListener> makeListener() = 0;
};

} // namespace vimo
