#pragma once

#include "platform/net/byte_connection.h"

#include <QList>

#include <memory>

namespace vimo::test {

// What a test sees and drives of a FakeByteConnection. It outlives the connection, so a test can
// still fire a completion after the connection's owner is gone.
struct FakeConnectionScript {
    struct Send {
        QByteArray data;
        ByteConnection::SendCompletion completion;
    };

    ByteConnection::StateHandler stateHandler;
    ByteConnection::ReceiveCompletion pendingReceive;
    ByteConnection::HangUpHandler hangUpWatcher;
    QString peerAddress = QStringLiteral("192.0.2.1");
    qsizetype receiveMaximum = 0;
    int receiveRequests = 0;
    QList<Send> sends;
    bool started = false;
    bool cancelled = false;
    bool destroyed = false;

    bool hasPendingReceive() const { return bool(pendingReceive); }

    // Runs the pending receive's completion; false when none was asked for.
    bool deliver(const QByteArray& data, bool isComplete = false, const ByteConnection::Failure& failure = std::nullopt)
    {
        if (!pendingReceive)
            return false;
        const auto completion = std::move(pendingReceive);
        pendingReceive = nullptr;
        completion(data, isComplete, failure);
        return true;
    }

    // The peer hangs up (or the connection fails): a pending receive ends with it, else the
    // hang-up watcher hears of it; false when neither listens.
    bool hangUp(const ByteConnection::Failure& failure = std::nullopt)
    {
        if (pendingReceive)
            return deliver({}, !failure, failure);
        if (!hangUpWatcher)
            return false;
        const auto watcher = std::move(hangUpWatcher);
        hangUpWatcher = nullptr;
        watcher(failure);
        return true;
    }

    void setState(ConnectionState state, const ByteConnection::Failure& failure = std::nullopt)
    {
        if (const auto handler = stateHandler)
            handler(state, failure);
    }

    void completeSend(qsizetype index, const ByteConnection::Failure& failure = std::nullopt)
    {
        if (const auto completion = sends.at(index).completion)
            completion(failure);
    }
};

class FakeByteConnection final : public ByteConnection {
public:
    explicit FakeByteConnection(std::shared_ptr<FakeConnectionScript> script) : m_script(std::move(script)) { }
    ~FakeByteConnection() override { m_script->destroyed = true; }

    void setStateHandler(StateHandler handler) override { m_script->stateHandler = std::move(handler); }
    void start() override { m_script->started = true; }
    void receive(qsizetype maximum, ReceiveCompletion completion) override
    {
        ++m_script->receiveRequests;
        m_script->receiveMaximum = maximum;
        m_script->pendingReceive = std::move(completion);
    }
    void send(const QByteArray& data, SendCompletion completion) override
    {
        m_script->sends.append({data, std::move(completion)});
    }
    void watchForHangUp(HangUpHandler handler) override { m_script->hangUpWatcher = std::move(handler); }
    void cancel() override
    {
        m_script->cancelled = true;
        m_script->hangUpWatcher = nullptr;
    }
    QString peerAddress() const override { return m_script->peerAddress; }

private:
    std::shared_ptr<FakeConnectionScript> m_script;
};

} // namespace vimo::test
