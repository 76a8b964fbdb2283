#include "platform/net/tcp_connection_listener.h"

#include "platform/core/error.h"
#include "platform/timer/boot_time_timers.h"
#include "platform/timer/qt_timers.h"
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTest>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace vimo {
namespace {

constexpr TcpSocketOptions kOptions{
    .keepAliveIdleSeconds = 10, .keepAliveIntervalSeconds = 5, .keepAliveProbeCount = 3, .noDelay = true};

using test::eventually;

TEST(TcpConnectionListenerTest, ReportsReadyFromTheLoopThenHandsOverEveryConnection)
{
    QtTimers timers;
    TcpConnectionListener listener(QHostAddress::LocalHost, kOptions, timers);
    ASSERT_NE(listener.port(), 0);
    QList<ListenerState> states;
    std::vector<std::unique_ptr<ByteConnection>> connections;
    listener.start([&](ListenerState state, const ConnectionListener::Failure&) { states.append(state); },
        [&](std::unique_ptr<ByteConnection> connection) { connections.push_back(std::move(connection)); });
    EXPECT_TRUE(states.isEmpty()) << "ready comes later, so the caller's starting state is seen first";

    QList<std::shared_ptr<QTcpSocket>> phones;
    for (int index = 0; index < 3; ++index) {
        phones.append(std::make_shared<QTcpSocket>());
        phones.last()->connectToHost(QHostAddress::LocalHost, listener.port());
    }
    ASSERT_TRUE(eventually([&] { return connections.size() == 3; }));
    EXPECT_EQ(states, QList<ListenerState>{ListenerState::ready});

    // The adapter's options are on the accepted socket: the bytes flow both ways.
    QByteArray received;
    connections.front()->setStateHandler([&](ConnectionState state, const ByteConnection::Failure&) {
        if (state == ConnectionState::ready)
            connections.front()->receive(
                100, [&](const QByteArray& data, bool, const ByteConnection::Failure&) { received = data; });
    });
    connections.front()->start();
    ASSERT_TRUE(eventually([&] { return phones.first()->state() == QAbstractSocket::ConnectedState; }));
    phones.first()->write("ping");
    EXPECT_TRUE(eventually([&] { return received == "ping"; }));
}

TEST(TcpConnectionListenerTest, AnAddressThatCannotBeListenedOnFailsAtCreation)
{
    // 192.0.2.1 is a documentation address: no interface of this machine has it.
    QtTimers timers;
    TcpConnectionListenerFactory factory(kOptions, timers, QHostAddress(QStringLiteral("192.0.2.1")));
    try {
        factory.makeListener();
        FAIL() << "creation should have failed";
    } catch (const Error& error) {
        EXPECT_FALSE(error.description().isEmpty());
    }
}

TEST(TcpConnectionListenerTest, NothingIsReportedAfterCancel)
{
    QtTimers timers;
    TcpConnectionListener listener(QHostAddress::LocalHost, kOptions, timers);
    QList<ListenerState> states;
    int connections = 0;
    listener.start([&](ListenerState state, const ConnectionListener::Failure&) { states.append(state); },
        [&](std::unique_ptr<ByteConnection>) { ++connections; });
    listener.cancel();
    QTcpSocket phone;
    phone.connectToHost(QHostAddress::LocalHost, listener.port());
    // Both come after anything the listener could still report.
    EXPECT_TRUE(eventually([&] { return phone.error() == QAbstractSocket::ConnectionRefusedError; }))
        << "the port is closed with the cancel";
    EXPECT_TRUE(eventually([&] { return states.contains(ListenerState::cancelled); }));
    EXPECT_EQ(connections, 0);
    EXPECT_EQ(states, QList<ListenerState>{ListenerState::cancelled});
}

TEST(BootTimeTimersTest, FiresOnceFromTheLoopAndNotAfterTheHandleIsGone)
{
    BootTimeTimers timers;
    int fired = 0;
    auto handle = timers.after(0, [&] { ++fired; });
    EXPECT_EQ(fired, 0) << "never inside after()";
    EXPECT_TRUE(eventually([&] { return fired == 1; }));

    // A timer due later fires after any that was due before it.
    int cancelled = 0;
    auto gone = timers.after(0.01, [&] { ++cancelled; });
    gone.reset();
    bool later = false;
    auto marker = timers.after(0.03, [&] { later = true; });
    EXPECT_TRUE(eventually([&] { return later; }));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelled, 0);

    int repeats = 0;
    auto every = timers.every(0.005, [&] { ++repeats; });
    EXPECT_TRUE(eventually([&] { return repeats >= 3; }));
}

} // namespace
} // namespace vimo
