#pragma once

#include "platform/core/error.h"
#include "platform/net/connection_listener.h"
#include "tests/fakes/fake_byte_connection.h"

#include <QList>

#include <memory>

namespace vimo::test {

// What a test drives of the listeners a FakeConnectionListenerFactory made.
struct FakeListenerScript {
    ConnectionListener::StateHandler onState;
    ConnectionListener::ConnectionHandler onConnection;
    bool started = false;
    bool cancelled = false;
    bool destroyed = false;
    quint16 port = 0;

    void report(ListenerState state, const ConnectionListener::Failure& failure = std::nullopt)
    {
        if (const auto handler = onState)
            handler(state, failure);
    }

    // A new connection from a peer at address (one fixed address unless given); the returned script
    // drives it.
    std::shared_ptr<FakeConnectionScript> connect(const std::optional<QString>& address = std::nullopt)
    {
        auto script = std::make_shared<FakeConnectionScript>();
        if (address)
            script->peerAddress = *address;
        if (const auto handler = onConnection)
            handler(std::make_unique<FakeByteConnection>(script));
        return script;
    }
};

class FakeConnectionListener final : public ConnectionListener {
public:
    explicit FakeConnectionListener(std::shared_ptr<FakeListenerScript> script) : m_script(std::move(script)) { }
    ~FakeConnectionListener() override { m_script->destroyed = true; }

    quint16 port() const override { return m_script->port; }
    void start(StateHandler onState, ConnectionHandler onConnection) override
    {
        m_script->started = true;
        m_script->onState = std::move(onState);
        m_script->onConnection = std::move(onConnection);
    }
    void cancel() override
    {
        m_script->cancelled = true;
        m_script->onState = nullptr;
        m_script->onConnection = nullptr;
    }

private:
    std::shared_ptr<FakeListenerScript> m_script;
};

// Each listener made is listed; failure makes the next creation throw with that description.
class FakeConnectionListenerFactory final : public ConnectionListenerFactory {
public:
    std::optional<QString> failure;
    QList<std::shared_ptr<FakeListenerScript>> made;

    std::unique_ptr<ConnectionListener> makeListener() override
    {
        if (failure)
            throw Error(*failure);
        auto script = std::make_shared<FakeListenerScript>();
        script->port = quint16(50'000 + made.size());
        made.append(script);
        return std::make_unique<FakeConnectionListener>(script);
    }

    FakeListenerScript& last() { return *made.last(); }
};

} // namespace vimo::test
