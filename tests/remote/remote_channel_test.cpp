#include "remote/remote_channel.h"

#include "remote/remote_error.h"
#include "remote/remote_protocol.h"
#include "tests/fakes/fake_byte_connection.h"

#include <gtest/gtest.h>

#include <QPointer>

namespace vimo {
namespace {

using test::FakeConnectionScript;

QByteArray frame(const QByteArray& payload)
{
    return lengthPrefixedFrame(payload);
}

QByteArray lengthOnly(quint32 length)
{
    QByteArray prefix(4, '\0');
    prefix[0] = char(length >> 24);
    prefix[1] = char(length >> 16);
    prefix[2] = char(length >> 8);
    prefix[3] = char(length);
    return prefix;
}

TEST(FrameBuffer, CutsFramesAtTheirLength)
{
    const QByteArray largest(65'536, 'L');
    const struct {
        const char* name;
        QByteArray storage;
        QList<QByteArray> frames;
        QByteArray left;
    } cases[] = {
        {"nothing", {}, {}, {}},
        {"a partial prefix", QByteArray("\0\0", 2), {}, QByteArray("\0\0", 2)},
        {"an empty frame", frame({}), {QByteArray()}, {}},
        {"a partial payload", frame("hello").left(7), {}, frame("hello").left(7)},
        {"two frames and a partial third", frame("one") + frame("two") + frame("three").left(5), {"one", "two"},
            frame("three").left(5)},
        {"the largest frame", frame(largest), {largest}, {}},
    };
    for (const auto& c : cases) {
        FrameBuffer buffer{c.storage};
        QList<QByteArray> frames;
        while (const auto payload = buffer.nextFrame())
            frames.append(*payload);
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_EQ(buffer.storage, c.left) << c.name;
    }
}

TEST(FrameBuffer, RefusesALengthAboveTheLimitAndKeepsItsBytes)
{
    for (const quint32 length : {65'537u, 0xffffffffu}) {
        const QByteArray storage = lengthOnly(length) + QByteArray(65'537, 'x');
        FrameBuffer buffer{storage};
        try {
            buffer.nextFrame();
            ADD_FAILURE() << length;
        } catch (const RemoteError& error) {
            EXPECT_EQ(error.errorCase(), RemoteError::Case::frameTooLarge);
            EXPECT_EQ(error.description(), QStringLiteral("Message is too large"));
        }
        EXPECT_EQ(buffer.storage, storage);
    }
}

// A channel on a scripted connection, with everything it hands its owner written down.
struct ChannelTest : ::testing::Test {
    std::shared_ptr<FakeConnectionScript> script = std::make_shared<FakeConnectionScript>();
    std::unique_ptr<RemoteChannel> channel
        = std::make_unique<RemoteChannel>(std::make_unique<test::FakeByteConnection>(script));
    QList<QByteArray> frames;
    QList<std::optional<QString>> closes;
    int readyCount = 0;

    void SetUp() override
    {
        channel->onReady = [this] { ++readyCount; };
        channel->onFrame = [this](const QByteArray& payload) { frames.append(payload); };
        channel->onClose = [this](const std::optional<QString>& reason) { closes.append(reason); };
    }

    void startReadyWithoutRead()
    {
        channel->start();
        script->setState(ConnectionState::ready);
    }

    void startReady()
    {
        channel->start();
        ASSERT_TRUE(script->started);
        script->setState(ConnectionState::preparing);
        script->setState(ConnectionState::ready);
        ASSERT_TRUE(script->hasPendingReceive());
    }
};

TEST_F(ChannelTest, ReadsOnceReadyAtMostOneReadAtATime)
{
    EXPECT_EQ(channel->stateDescription(), QStringLiteral("new"));
    startReady();
    EXPECT_EQ(readyCount, 1);
    EXPECT_EQ(channel->stateDescription(), QStringLiteral("ready"));
    EXPECT_EQ(script->receiveRequests, 1);
    EXPECT_EQ(script->receiveMaximum, 16'384);

    // Two frames in one read are both delivered, in order, before the next read is asked for.
    int requestsSeenByFrames = -1;
    channel->onFrame = [&](const QByteArray& payload) {
        frames.append(payload);
        requestsSeenByFrames = script->receiveRequests;
    };
    script->deliver(frame("first") + frame("second"));
    EXPECT_EQ(frames, (QList<QByteArray>{"first", "second"}));
    EXPECT_EQ(requestsSeenByFrames, 1);
    EXPECT_EQ(script->receiveRequests, 2);
}

TEST_F(ChannelTest, DeliversAFrameSplitAcrossThreeReadsOnce)
{
    startReady();
    const QByteArray bytes = frame("split across reads");
    script->deliver(bytes.left(2));
    script->deliver(bytes.mid(2, 6));
    EXPECT_TRUE(frames.isEmpty());
    script->deliver(bytes.mid(8));
    EXPECT_EQ(frames, (QList<QByteArray>{"split across reads"}));
    EXPECT_TRUE(script->hasPendingReceive());
}

TEST_F(ChannelTest, FrameSizeLimit)
{
    startReady();
    const QByteArray largest(65'536, 'L');
    script->deliver(frame({}) + frame(largest));
    EXPECT_EQ(frames, (QList<QByteArray>{QByteArray(), largest}));

    // All bytes of the oversized frame are there; none of it is delivered.
    script->deliver(frame("before") + lengthOnly(65'537) + QByteArray(65'537, 'x') + frame("after"));
    EXPECT_EQ(frames.size(), 3);
    EXPECT_EQ(frames.last(), QByteArray("before"));
    EXPECT_EQ(closes, (QList<std::optional<QString>>{QStringLiteral("Message is too large")}));
    EXPECT_TRUE(script->cancelled);
    EXPECT_FALSE(script->hasPendingReceive());
}

TEST_F(ChannelTest, EndOfStreamClosesAfterTheLastCompleteFrame)
{
    startReady();
    script->deliver(frame("last") + frame("cut off").left(6), /*isComplete=*/true);
    EXPECT_EQ(frames, (QList<QByteArray>{"last"}));
    EXPECT_EQ(closes, (QList<std::optional<QString>>{std::nullopt}));
    EXPECT_FALSE(script->hasPendingReceive());
}

TEST_F(ChannelTest, AReceiveErrorClosesWithItsDescriptionAfterTheFramesItCarried)
{
    startReady();
    script->deliver(frame("kept"), false, QStringLiteral("Connection reset by peer"));
    EXPECT_EQ(frames, (QList<QByteArray>{"kept"}));
    EXPECT_EQ(closes, (QList<std::optional<QString>>{QStringLiteral("Connection reset by peer")}));
}

TEST_F(ChannelTest, ClosingFromOnFrameDropsTheRestOfTheBuffer)
{
    startReady();
    channel->onFrame = [this](const QByteArray& payload) {
        frames.append(payload);
        channel->close(QStringLiteral("Bad message"));
    };
    script->deliver(frame("one") + frame("two"));
    EXPECT_EQ(frames, (QList<QByteArray>{"one"}));
    EXPECT_EQ(closes, (QList<std::optional<QString>>{QStringLiteral("Bad message")}));
    EXPECT_FALSE(script->hasPendingReceive());
    EXPECT_EQ(script->receiveRequests, 1);
}

TEST_F(ChannelTest, WhilePausedNothingIsDeliveredOrReadAndResumingCatchesUp)
{
    startReady();
    channel->onFrame = [this](const QByteArray& payload) {
        frames.append(payload);
        channel->pauseReceiving();
    };
    script->deliver(frame("one") + frame("two") + frame("three").left(5));
    EXPECT_EQ(frames, (QList<QByteArray>{"one"}));
    EXPECT_FALSE(script->hasPendingReceive()) << "the peer is held back by the connection";

    channel->resumeReceiving();
    EXPECT_EQ(frames, (QList<QByteArray>{"one", "two"}));
    EXPECT_FALSE(script->hasPendingReceive());
    channel->onFrame = [this](const QByteArray& payload) { frames.append(payload); };
    channel->resumeReceiving();
    EXPECT_EQ(frames.size(), 2);
    EXPECT_TRUE(script->hasPendingReceive());
    EXPECT_FALSE(script->hangUpWatcher) << "a reading channel hears the end as it reads";
    EXPECT_EQ(script->receiveRequests, 2);
    channel->resumeReceiving(); // not paused: no second read
    EXPECT_EQ(script->receiveRequests, 2);

    // Without a pause, the frames before the peer's end are delivered first.
    script->deliver(frame("three").mid(5) + frame("four"), /*isComplete=*/true);
    EXPECT_EQ(frames, (QList<QByteArray>{"one", "two", "three", "four"}));
    EXPECT_EQ(closes, (QList<std::optional<QString>>{std::nullopt}));
}

// While its owner holds the frames back the peer's hang-up still closes the channel, at once: what
// waits is dropped.
TEST_F(ChannelTest, AHangUpWhilePausedClosesAtOnceAndDropsWhatWaits)
{
    const struct {
        const char* name;
        ByteConnection::Failure failure;
        bool inTheLastRead; // the end came with the bytes read before the pause
    } cases[] = {
        {"end of stream", std::nullopt, false},
        {"reset", QStringLiteral("Connection reset by peer"), false},
        {"end of stream in the same read", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto freshScript = std::make_shared<FakeConnectionScript>();
        script = freshScript;
        channel = std::make_unique<RemoteChannel>(std::make_unique<test::FakeByteConnection>(freshScript));
        frames.clear();
        closes.clear();
        channel->onClose = [this](const std::optional<QString>& reason) { closes.append(reason); };
        startReady();
        channel->onFrame = [this](const QByteArray& payload) {
            frames.append(payload);
            channel->pauseReceiving();
        };
        script->deliver(frame("one") + frame("two"), c.inTheLastRead);
        if (!c.inTheLastRead) {
            EXPECT_TRUE(closes.isEmpty());
            ASSERT_TRUE(script->hangUp(c.failure));
        }
        EXPECT_EQ(closes, (QList<std::optional<QString>>{c.failure}));
        EXPECT_TRUE(script->cancelled);
        channel->resumeReceiving();
        EXPECT_EQ(frames, (QList<QByteArray>{"one"})) << "the frame held back is dropped";
        EXPECT_EQ(closes.size(), 1);
    }
}

// Paused to read ahead, the channel goes on reading until a few frames' worth waits: the peer's end
// behind them closes it at once, and a peer that sends more is held back by the connection.
TEST_F(ChannelTest, PausedToReadAheadReadsAFewFramesAndHearsTheEndBehindThem)
{
    for (const bool hangsUp : {true, false}) {
        SCOPED_TRACE(hangsUp ? "the peer hangs up" : "the peer sends on");
        auto freshScript = std::make_shared<FakeConnectionScript>();
        script = freshScript;
        channel = std::make_unique<RemoteChannel>(std::make_unique<test::FakeByteConnection>(freshScript));
        frames.clear();
        closes.clear();
        channel->onClose = [this](const std::optional<QString>& reason) { closes.append(reason); };
        startReady();
        channel->onFrame = [this](const QByteArray& payload) {
            frames.append(payload);
            channel->pauseReceiving(RemoteChannel::WhilePaused::readAhead);
        };
        const QByteArray full = frame(QByteArray(int(kMaximumFramePayload), 'f'));
        script->deliver(frame("one") + full);
        qsizetype waiting = full.size();
        while (script->hasPendingReceive() && waiting < 2 * RemoteChannel::kReadAhead) {
            script->deliver(full);
            waiting += full.size();
        }
        EXPECT_EQ(frames, (QList<QByteArray>{"one"}));
        EXPECT_GE(waiting, RemoteChannel::kReadAhead);
        EXPECT_LT(waiting, RemoteChannel::kReadAhead + full.size()) << "then the peer is held back";
        EXPECT_TRUE(script->hangUpWatcher);
        if (hangsUp) {
            ASSERT_TRUE(script->hangUp());
            EXPECT_EQ(closes, (QList<std::optional<QString>>{std::nullopt}));
            EXPECT_EQ(frames.size(), 1) << "what waits is dropped";
            continue;
        }
        channel->onFrame = [this](const QByteArray& payload) { frames.append(payload); };
        channel->resumeReceiving();
        EXPECT_EQ(frames.size(), 1 + waiting / full.size());
        EXPECT_TRUE(script->hasPendingReceive());
        EXPECT_TRUE(closes.isEmpty());
    }
}

TEST_F(ChannelTest, PausedBeforeReadyReadsNothingUntilResumed)
{
    channel->pauseReceiving();
    startReadyWithoutRead();
    EXPECT_FALSE(script->hasPendingReceive());
    channel->resumeReceiving();
    EXPECT_TRUE(script->hasPendingReceive());
}

TEST_F(ChannelTest, ClosesOnceAndForgetsItsCallbacks)
{
    startReady();
    channel->onClose = [this](const std::optional<QString>& reason) {
        closes.append(reason);
        // Nothing done here can deliver a frame or close again.
        EXPECT_FALSE(channel->onFrame);
        EXPECT_FALSE(channel->onReady);
        channel->close(QStringLiteral("again"));
        script->deliver(frame("late"));
    };
    channel->close(QStringLiteral("first"));
    channel->close(QStringLiteral("second"));
    EXPECT_TRUE(channel->isClosed());
    EXPECT_EQ(closes, (QList<std::optional<QString>>{QStringLiteral("first")}));
    EXPECT_TRUE(frames.isEmpty());
    EXPECT_TRUE(script->cancelled);
    EXPECT_FALSE(script->stateHandler) << "the state handler is removed before the cancel";
}

TEST_F(ChannelTest, ConnectionStatesThatEndTheChannel)
{
    const struct {
        ConnectionState state;
        ByteConnection::Failure failure;
        std::optional<QString> reason;
    } cases[] = {
        {ConnectionState::waiting, QStringLiteral("Network is down"), QStringLiteral("Network is down")},
        {ConnectionState::failed, QStringLiteral("Connection refused"), QStringLiteral("Connection refused")},
        {ConnectionState::cancelled, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto script = std::make_shared<FakeConnectionScript>();
        RemoteChannel channel(std::make_unique<test::FakeByteConnection>(script));
        QList<std::optional<QString>> reasons;
        channel.onReady = [] { ADD_FAILURE() << "never ready"; };
        channel.onClose = [&](const std::optional<QString>& reason) { reasons.append(reason); };
        channel.start();
        script->setState(ConnectionState::setup);
        EXPECT_FALSE(channel.isClosed());
        script->setState(c.state, c.failure);
        EXPECT_EQ(reasons, QList<std::optional<QString>>{c.reason}) << toString(c.state).toStdString();
        EXPECT_TRUE(channel.stateDescription().startsWith(toString(c.state)));
        EXPECT_FALSE(script->hasPendingReceive());
    }
}

TEST_F(ChannelTest, ClosingFromOnReadyAsksForNoRead)
{
    channel->onReady = [this] { channel->close(); };
    channel->start();
    script->setState(ConnectionState::ready);
    EXPECT_EQ(script->receiveRequests, 0);
    EXPECT_EQ(closes.size(), 1);
}

TEST_F(ChannelTest, SendsFramesAndClosesAfterTheOneThatAskedToClose)
{
    startReady();
    channel->send("reply");
    channel->send("last", /*closeAfterSend=*/true);
    ASSERT_EQ(script->sends.size(), 2);
    EXPECT_EQ(script->sends[0].data, frame("reply"));
    EXPECT_EQ(script->sends[1].data, frame("last"));

    script->completeSend(0);
    EXPECT_TRUE(closes.isEmpty());
    script->completeSend(1);
    EXPECT_EQ(closes, (QList<std::optional<QString>>{std::nullopt}));

    channel->send("after the close");
    EXPECT_EQ(script->sends.size(), 2);
}

TEST_F(ChannelTest, ASendErrorClosesWithItsDescription)
{
    startReady();
    channel->send("reply");
    script->completeSend(0, QStringLiteral("Broken pipe"));
    EXPECT_EQ(closes, (QList<std::optional<QString>>{QStringLiteral("Broken pipe")}));
}

// The owner drops its channel from inside the channel's own callbacks; under the address sanitizer
// any touch of the freed channel fails the test.
TEST_F(ChannelTest, OwnerMayDestroyTheChannelFromInsideItsCallbacks)
{
    startReady();
    channel->onFrame = [this](const QByteArray& payload) {
        frames.append(payload);
        channel.reset();
    };
    script->deliver(frame("one") + frame("two"));
    EXPECT_EQ(frames, (QList<QByteArray>{"one"}));
    EXPECT_TRUE(script->destroyed);

    auto script2 = std::make_shared<FakeConnectionScript>();
    auto channel2 = std::make_unique<RemoteChannel>(std::make_unique<test::FakeByteConnection>(script2));
    channel2->onClose = [&](const std::optional<QString>&) { channel2.reset(); };
    channel2->start();
    script2->setState(ConnectionState::ready);
    script2->deliver(lengthOnly(70'000));
    EXPECT_EQ(channel2, nullptr);
    EXPECT_TRUE(script2->destroyed);
}

TEST_F(ChannelTest, CompletionsArrivingAfterTheChannelIsGoneDoNothing)
{
    startReady();
    channel->send("reply", true);
    channel.reset();
    EXPECT_TRUE(script->destroyed);
    EXPECT_TRUE(script->deliver(frame("late"), true));
    script->completeSend(0);
    script->setState(ConnectionState::failed, QStringLiteral("late"));
    EXPECT_TRUE(frames.isEmpty());
    EXPECT_TRUE(closes.isEmpty());
}

} // namespace
} // namespace vimo
