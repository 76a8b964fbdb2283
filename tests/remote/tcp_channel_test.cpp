#include "remote/remote_channel.h"

#include "platform/net/tcp_byte_connection.h"
#include "remote/remote_protocol.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace vimo {
namespace {

constexpr int kIoTimeoutMs = 5'000;

int socketOption(const QTcpSocket& socket, int level, int name)
{
    int value = -1;
    socklen_t size = sizeof value;
    ::getsockopt(int(socket.socketDescriptor()), level, name, &value, &size);
    return value;
}

// A real phone-side socket connected to the server side of a loopback connection.
struct TcpByteConnectionTest : ::testing::Test {
    QTcpServer listener;
    QTcpSocket phone;
    QPointer<QTcpSocket> accepted;

    void SetUp() override
    {
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        phone.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        ASSERT_TRUE(phone.waitForConnected(kIoTimeoutMs));
        ASSERT_TRUE(listener.waitForNewConnection(kIoTimeoutMs));
        accepted = listener.nextPendingConnection();
        ASSERT_TRUE(accepted);
    }
};

// The same with a channel on the server side.
struct LoopbackTest : TcpByteConnectionTest {
    std::unique_ptr<RemoteChannel> channel;
    QList<QByteArray> frames;
    QList<std::optional<QString>> closes;

    void SetUp() override
    {
        TcpByteConnectionTest::SetUp();
        if (HasFatalFailure())
            return;
        channel = std::make_unique<RemoteChannel>(std::make_unique<TcpByteConnection>(accepted, kRemoteSocketOptions));
        channel->onFrame = [this](const QByteArray& payload) { frames.append(payload); };
        channel->onClose = [this](const std::optional<QString>& reason) { closes.append(reason); };
        channel->start();
    }
};

TEST_F(LoopbackTest, DeliversFramesThenTheEndOfStreamAndAnswersThePhone)
{
    EXPECT_EQ(socketOption(*accepted, IPPROTO_TCP, TCP_NODELAY), 1);
    EXPECT_EQ(socketOption(*accepted, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(socketOption(*accepted, IPPROTO_TCP, TCP_KEEPIDLE), 10);
    EXPECT_EQ(socketOption(*accepted, IPPROTO_TCP, TCP_KEEPINTVL), 5);
    EXPECT_EQ(socketOption(*accepted, IPPROTO_TCP, TCP_KEEPCNT), 3);

    const QByteArray large(40'000, 'z');
    const QByteArray bytes = lengthPrefixedFrame("hello") + lengthPrefixedFrame(large) + lengthPrefixedFrame({});
    phone.write(bytes.left(3));
    ASSERT_TRUE(phone.waitForBytesWritten(kIoTimeoutMs));
    phone.write(bytes.mid(3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.size() == 3; }, kIoTimeoutMs));
    EXPECT_EQ(frames, (QList<QByteArray>{"hello", large, QByteArray()}));

    channel->send("state");
    channel->send("bye", /*closeAfterSend=*/true);
    // The close follows the last frame out, and the phone reads both before its connection ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closes.isEmpty(); }, kIoTimeoutMs));
    QByteArray received;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            received += phone.readAll();
            return phone.state() == QAbstractSocket::UnconnectedState;
        },
        kIoTimeoutMs));
    received += phone.readAll();
    EXPECT_EQ(received, lengthPrefixedFrame("state") + lengthPrefixedFrame("bye"));
    EXPECT_EQ(closes, (QList<std::optional<QString>>{std::nullopt}));
}

// The phone's last bytes and its close arrive together; the close is the end of the stream,
// not an error, and comes after the frames.
TEST_F(LoopbackTest, APhoneThatClosesAfterItsLastBytesEndsTheStream)
{
    phone.write(lengthPrefixedFrame("one") + lengthPrefixedFrame("two") + lengthPrefixedFrame("cut").left(5));
    phone.disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closes.isEmpty(); }, kIoTimeoutMs));
    EXPECT_EQ(frames, (QList<QByteArray>{"one", "two"}));
    EXPECT_EQ(closes, (QList<std::optional<QString>>{std::nullopt}));
}

TEST_F(LoopbackTest, TheChannelMayBeDestroyedFromInsideItsFrameCallback)
{
    channel->onFrame = [this](const QByteArray& payload) {
        frames.append(payload);
        channel.reset();
    };
    phone.write(lengthPrefixedFrame("one") + lengthPrefixedFrame("two"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return channel == nullptr; }, kIoTimeoutMs));
    EXPECT_EQ(frames, (QList<QByteArray>{"one"}));
    // The server side went away: the phone sees its connection end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return phone.state() == QAbstractSocket::UnconnectedState; }, kIoTimeoutMs));
}

// An answer goes straight to the kernel; what it cannot take at once waits in the socket, and
// the frames after it queue behind, so the phone reads them whole and in order, and a close asked
// for with the last comes only once everything is out.
TEST_F(LoopbackTest, AFrameTheKernelCannotTakeAtOnceIsFollowedInOrder)
{
    const QByteArray large(24 * 1024 * 1024, 'L');
    channel->send(large);
    EXPECT_GT(accepted->bytesToWrite(), 0) << "more than the kernel's buffers take";
    channel->send("after");
    channel->send("last", /*closeAfterSend=*/true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(closes.isEmpty()) << "closed before its frames were out";

    QByteArray received;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            received += phone.readAll();
            return phone.state() == QAbstractSocket::UnconnectedState;
        },
        60'000));
    received += phone.readAll();
    EXPECT_TRUE(received == lengthPrefixedFrame(large) + lengthPrefixedFrame("after") + lengthPrefixedFrame("last"))
        << received.size() << " bytes";
    EXPECT_EQ(closes, (QList<std::optional<QString>>{std::nullopt}));
}

// A send made from inside a send's completion, while later bytes still wait in the socket, is
// counted like any other: every completion after it comes, and the bytes arrive in order.
TEST_F(TcpByteConnectionTest, ASendFromACompletionKeepsTheCountOfWhatWasWritten)
{
    TcpByteConnection connection(accepted, kRemoteSocketOptions);
    connection.start();

    const QByteArray first(16 * 1024 * 1024, 'a'); // more than the kernel takes at once
    const QByteArray queued(64 * 1024, 'c');
    const QByteArray fromCompletion(64 * 1024, 'b');
    QStringList done;
    connection.send(first, [&](const ByteConnection::Failure&) {
        done.append(QStringLiteral("first"));
        connection.send(
            fromCompletion, [&](const ByteConnection::Failure&) { done.append(QStringLiteral("from completion")); });
    });
    ASSERT_GT(accepted->bytesToWrite(), 0) << "the first send went out whole";
    connection.send(queued, [&](const ByteConnection::Failure&) { done.append(QStringLiteral("queued")); });

    QByteArray received;
    const qsizetype total = first.size() + queued.size() + fromCompletion.size();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            received += phone.readAll();
            return done.size() == 3 && received.size() == total;
        },
        60'000))
        << done.join(QStringLiteral(", ")).toStdString() << "; " << received.size() << " of " << total << " bytes";
    EXPECT_EQ(
        done, (QStringList{QStringLiteral("first"), QStringLiteral("queued"), QStringLiteral("from completion")}));
    EXPECT_TRUE(received == first + queued + fromCompletion);
}

// A reader that holds back still hears of the phone's end, whatever waits unread before it: also
// more than the socket reads ahead, which it then no longer reads.
TEST(TcpByteConnectionHangUp, IsHeardWithoutReadingWhatWaitsBeforeIt)
{
    const struct {
        const char* name;
        qsizetype unread;
        bool reset;
    } cases[] = {
        {"an end of stream", 0, false},
        {"an end of stream behind a frame", 100, false},
        {"an end of stream behind more than is read ahead", 100'000, false},
        {"a reset behind more than is read ahead", 100'000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTcpServer listener;
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        QTcpSocket phone;
        phone.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        ASSERT_TRUE(phone.waitForConnected(kIoTimeoutMs));
        ASSERT_TRUE(listener.waitForNewConnection(kIoTimeoutMs));
        TcpByteConnection connection(listener.nextPendingConnection(), kRemoteSocketOptions);
        connection.start();
        EXPECT_EQ(connection.peerAddress(), QStringLiteral("127.0.0.1"));
        std::optional<ByteConnection::Failure> heard;
        connection.watchForHangUp([&](const ByteConnection::Failure& failure) { heard = failure; });

        phone.write(QByteArray(c.unread, 'x'));
        ASSERT_TRUE(QTest::qWaitFor([&] { return phone.bytesToWrite() == 0; }, kIoTimeoutMs));
        if (c.reset) {
            const linger immediately{1, 0};
            ::setsockopt(int(phone.socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
            phone.abort();
        } else {
            phone.disconnectFromHost();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return heard.has_value(); }, kIoTimeoutMs));
    }
}

// A phone that sends and never reads: its requests are no longer read while our answers pile up,
// and are read again once it takes them.
TEST_F(TcpByteConnectionTest, ReadsStopWhileMuchWaitsToBeWrittenAndResumeBelowTheLimit)
{
    phone.setReadBufferSize(1); // takes nothing from the kernel beyond one byte
    TcpByteConnection connection(accepted, kRemoteSocketOptions);
    connection.start();

    // More than the kernel's buffers of both ends can take.
    connection.send(QByteArray(32 * 1024 * 1024, 'x'), {});
    QByteArray received;
    connection.receive(1024, [&](const QByteArray& data, bool, const ByteConnection::Failure&) { received = data; });
    phone.write("request");
    ASSERT_TRUE(phone.waitForBytesWritten(kIoTimeoutMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty() || accepted->bytesAvailable() > 0; }, kIoTimeoutMs));
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.isEmpty()) << "read while " << accepted->bytesToWrite() << " bytes wait to be written";
    EXPECT_GT(accepted->bytesToWrite(), TcpByteConnection::kWriteBacklogLimit);

    phone.setReadBufferSize(0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            phone.readAll();
            return !received.isEmpty();
        },
        60'000));
    EXPECT_EQ(received, QByteArray("request"));
    EXPECT_LE(accepted->bytesToWrite(), TcpByteConnection::kWriteBacklogLimit);
}

} // namespace
} // namespace vimo
