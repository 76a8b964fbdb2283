#pragma once

#include "platform/keychain/keychain_worker.h"
#include "platform/net/tcp_connection_listener.h"
#include "remote/mac_remote_server.h"
#include "remote/peer_keys.h"
#include "remote/remote_channel.h"
#include "tests/fakes/console_capture.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_connection_listener.h"
#include "tests/fakes/fake_host_info.h"
#include "tests/fakes/fake_random_source.h"
#include "tests/fakes/fake_remote_controls.h"
#include "tests/fakes/fake_service_advertiser.h"
#include "tests/fakes/fake_timers.h"
#include "tests/fakes/in_memory_keychain.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/remote/test_phone.h"
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTest>

#include <functional>
#include <memory>

namespace vimo::test {

// Holds the keychain's thread while it lives (a keyring that does not answer): every keychain call
// made meanwhile waits behind it, in order.
class KeychainHold {
public:
    explicit KeychainHold(KeychainWorker& keychain) : m_gate(std::make_shared<QSemaphore>())
    {
        (void)keychain.run([gate = m_gate](Keychain&) {
            gate->acquire();
            return true;
        });
    }
    ~KeychainHold() { release(); }
    KeychainHold(const KeychainHold&) = delete;
    KeychainHold& operator=(const KeychainHold&) = delete;

    void release()
    {
        if (!m_released)
            m_gate->release();
        m_released = true;
    }

private:
    std::shared_ptr<QSemaphore> m_gate;
    bool m_released = false;
};

// One connection from the phone's side, over a fake connection: frames in, payloads out.
struct FakeLink {
    std::shared_ptr<FakeConnectionScript> script;
    PhoneCodec phone;
    qsizetype read = 0;

    void push(const QByteArray& payload) { ASSERT_TRUE(script->deliver(framed(payload))); }
    void pushBytes(const QByteArray& bytes) { ASSERT_TRUE(script->deliver(bytes)); }

    // The payloads sent since the last call; waits for at least one (or the close) when asked to,
    // since keychain calls finish on their own thread.
    QList<QByteArray> replies(bool wait = true)
    {
        if (wait)
            eventually([this] { return script->sends.size() > read || script->cancelled; });
        QList<QByteArray> payloads;
        for (; read < script->sends.size(); ++read)
            payloads.append(script->sends.at(read).data.sliced(4));
        return payloads;
    }
    QByteArray reply()
    {
        const auto payloads = replies();
        return payloads.size() == 1 ? payloads.first() : QByteArray();
    }
    // Lets the connection report every sent frame as written (closing it when one asked to).
    void flush()
    {
        for (qsizetype index = 0; index < script->sends.size(); ++index)
            script->completeSend(index);
    }
    std::optional<QJsonObject> ask(const QJsonObject& message)
    {
        push(phone.seal(message));
        return phone.open(reply());
    }
};

inline QJsonObject kind(const char* name)
{
    return {{QStringLiteral("kind"), QString::fromLatin1(name)}};
}

struct RemoteServerTest : ::testing::Test {
    FakeClock clock{725'760'000};
    FakeTimers timers{clock};
    FakeTimers pairingTimers{clock};
    FakeRandomSource random;
    InMemoryUserDefaults defaults;
    FakeHostInfo hostInfo;
    FakeConnectionListenerFactory listeners;
    FakeServiceAdvertiser advertiser;
    KeychainWorker keychain{[] { return std::make_unique<InMemoryKeychain>(); }};
    // The keychain the server is made with: the one above unless a test brings another.
    KeychainWorker* keychainInUse = &keychain;
    FakeVolumeController volume;
    FakeInputController input;
    // The controller the server is made with: the fake above unless a test brings a real one.
    InputController* inputController = &input;
    FakeVolumeHUD hud;
    ConsoleCapture console;
    bool screenshotMode = false;
    std::unique_ptr<MacRemoteServer> server;

    MacRemoteServer& make() { return make(listeners); }
    MacRemoteServer& make(ConnectionListenerFactory& factory)
    {
        server = std::make_unique<MacRemoteServer>(
            MacRemoteServer::Parts{clock, timers, pairingTimers, random, defaults, hostInfo, factory, advertiser,
                *keychainInUse, volume, *inputController, hud, QStringLiteral("HOST-ID"), screenshotMode, {}});
        return *server;
    }
    MacRemoteServer& started()
    {
        make().start();
        listeners.last().report(ListenerState::ready);
        return *server;
    }

    // A connection from address (the fake's one address unless given); the server may refuse it.
    FakeLink connect(const std::optional<QString>& address = std::nullopt)
    {
        auto script = listeners.last().connect(address);
        script->setState(ConnectionState::ready);
        return {script, PhoneCodec(), 0};
    }

    // Runs a keychain call on the keychain's own thread and waits for it.
    template <typename Work> auto withKeychain(Work work)
    {
        return keychain.run([work](Keychain& store) { return work(static_cast<InMemoryKeychain&>(store)); }).result();
    }
    void storeDeviceKey(const QString& deviceID, const QByteArray& key)
    {
        withKeychain(
            [=](InMemoryKeychain& store) { return store.addItem(keychainQuery(peerKeyAccount(deviceID)), key); });
    }

    // A phone whose session hello was accepted.
    FakeLink establish(const QString& deviceID, const QByteArray& deviceKey)
    {
        storeDeviceKey(deviceID, deviceKey);
        FakeLink link = connect();
        link.push(link.phone.hello(QStringLiteral("session"), deviceID));
        const QJsonObject reply = link.phone.readReply(link.reply(), deviceKey, PhoneCodec::kSessionInfo);
        EXPECT_TRUE(reply.value(QLatin1String("accepted")).toBool()) << QJsonDocument(reply).toJson().toStdString();
        return link;
    }
};

// The server on a real listener bound to loopback, for phones on real sockets (TcpPhone).
struct LoopbackServerTest : RemoteServerTest {
    TcpConnectionListenerFactory loopback{kRemoteSocketOptions, timers, QHostAddress::LocalHost};

    // Started and listening; false when the listener does not come up.
    bool startOnLoopback()
    {
        make(loopback).start();
        return eventually([this] { return server->isListening(); });
    }
};

} // namespace vimo::test
