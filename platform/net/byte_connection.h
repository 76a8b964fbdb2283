#pragma once

#include "platform/core/enum_strings.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace vimo {

enum class ConnectionState { setup, preparing, ready, waiting, failed, cancelled };

template <> struct EnumStrings<ConnectionState> {
    static constexpr std::array table{
        std::pair{ConnectionState::setup, std::string_view{"setup"}},
        std::pair{ConnectionState::preparing, std::string_view{"preparing"}},
        std::pair{ConnectionState::ready, std::string_view{"ready"}},
        std::pair{ConnectionState::waiting, std::string_view{"waiting"}},
        std::pair{ConnectionState::failed, std::string_view{"failed"}},
        std::pair{ConnectionState::cancelled, std::string_view{"cancelled"}},
    };
};

// One accepted stream connection. Every completion and state update arrives later, from the event
// loop of the connection's thread, never from inside the call that asked for it. After cancel()
// nothing more is delivered.
class ByteConnection {
public:
    // A failure is the platform's localized description.
    using Failure = std::optional<QString>;
    using StateHandler = std::function<void(ConnectionState state, const Failure& failure)>;
    // Received bytes (possibly none), the peer's end of stream, or an error.
    using ReceiveCompletion = std::function<void(const QByteArray& data, bool isComplete, const Failure& failure)>;
    // Called once the bytes have been handed to the network, or with the error that stopped them.
    using SendCompletion = std::function<void(const Failure& failure)>;
    // The peer ended its stream (no failure) or the connection failed.
    using HangUpHandler = std::function<void(const Failure& failure)>;

    virtual ~ByteConnection() = default;

    // An empty handler removes the current one.
    virtual void setStateHandler(StateHandler handler) = 0;
    virtual void start() = 0;
    // At most one receive is outstanding. It completes with 1 to maximum bytes, or with none at
    // the end of the stream or on a failure.
    virtual void receive(qsizetype maximum, ReceiveCompletion completion) = 0;
    virtual void send(const QByteArray& data, SendCompletion completion) = 0;
    // While a handler is set, it is called once when the peer ends its stream or the connection
    // fails, although bytes sent before that end wait unread: a reader that holds back still hears
    // of a hang-up. An empty handler ends the watch.
    virtual void watchForHangUp(HangUpHandler handler) = 0;
    virtual void cancel() = 0;
    // The peer's address (an IPv4 peer of a dual-stack socket in its IPv4 form), fixed at accept;
    // empty when unknown.
    virtual QString peerAddress() const = 0;
};

} // namespace vimo
