// Hostile peers against the real listener over loopback. After each attack an honest phone, paired
// with the code as a user reads it off the card, still gets its state, and the listener is still
// up.
#include "tests/remote/remote_server_fixture.h"

#include <QJsonDocument>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <vector>

#include <cerrno>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vimo::test {
namespace {

const QString kHonest = QStringLiteral("HONEST-PHONE");

struct HostilePeerTest : LoopbackServerTest {
    QByteArray honestKey;

    void SetUp() override
    {
        ASSERT_TRUE(startOnLoopback());
        server->startPairing();
        // As shown on the card: two groups of four; the user types the eight characters.
        const QString shown = server->pairingCode()->left(4) + u'-' + server->pairingCode()->mid(4);
        const auto key = pairOverTcp(server->port(), kHonest, QString(shown).remove(u'-'));
        ASSERT_TRUE(key);
        honestKey = *key;
        ASSERT_EQ(honestKey.size(), 32);
    }

    void TearDown() override
    {
        EXPECT_TRUE(honestPhoneIsAnswered());
        EXPECT_FALSE(server->statusText().startsWith(QStringLiteral("Remote control stopped")));
        EXPECT_TRUE(server->isListening());
        server.reset();
    }

    bool honestPhoneIsAnswered()
    {
        TcpPhone phone;
        PhoneCodec codec;
        if (!openSession(phone, codec, honestKey))
            return false;
        const auto answer = ask(phone, codec, kind("queryState"));
        return answer && answer->value(QLatin1String("kind")).toString() == QLatin1String("state");
    }

    // A phone with an accepted session hello (the honest key unless another is given).
    bool openSession(TcpPhone& phone, PhoneCodec& codec, const QByteArray& key)
    {
        return test::openSession(phone, codec, server->port(), kHonest, key);
    }
};

QByteArray lengthOnly(quint32 length)
{
    QByteArray prefix(4, '\0');
    qToBigEndian(length, prefix.data());
    return prefix;
}

struct Attack {
    const char* name;
    std::function<QByteArray(PhoneCodec&)> frames;
};

TEST_F(HostilePeerTest, BadSealedFramesEndTheirOwnSessionOnly)
{
    const QList<Attack> attacks = {
        {"forged", [](PhoneCodec&) -> QByteArray { return framed(QByteArray(60, '\x01')); }},
        {"replayed",
         [](PhoneCodec& codec) -> QByteArray {
             const QByteArray box = codec.seal(kind("queryState"));
             return framed(box) + framed(box);
         }},
        {"reordered",
         [](PhoneCodec& codec) -> QByteArray {
             const QByteArray first = codec.seal(kind("queryState"));
             const QByteArray second = codec.seal(kind("queryState"));
             return framed(second) + framed(first);
         }},
        {"oversized", [](PhoneCodec&) -> QByteArray { return lengthOnly(65'537) + QByteArray(65'537, 'x'); }},
        {"truncated", [](PhoneCodec& codec) -> QByteArray { return framed(codec.seal(kind("queryState"))).chopped(5); }},
    };
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        TcpPhone phone;
        PhoneCodec codec;
        ASSERT_TRUE(openSession(phone, codec, honestKey));
        phone.sendRaw(attack.frames(codec));
        if (QByteArray(attack.name) == "truncated")
            phone.socket().disconnectFromHost();
        while (const auto frame = phone.nextFrame(500))
            EXPECT_TRUE(codec.open(*frame)) << "only honest answers come back";
        EXPECT_TRUE(phone.waitForClose());
        EXPECT_TRUE(honestPhoneIsAnswered());
    }
}

TEST_F(HostilePeerTest, AFrameOfTheLargestSizeIsReadAndAFirstSealedFrameIsRefused)
{
    TcpPhone phone;
    ASSERT_TRUE(phone.connectTo(server->port()));
    phone.sendFrame(QByteArray(65'536, 's'));
    const auto reply = phone.nextFrame();
    ASSERT_TRUE(reply);
    EXPECT_EQ(QJsonDocument::fromJson(*reply).object().value(QLatin1String("reason")).toString(),
              QStringLiteral("Unsupported request"));
    EXPECT_TRUE(phone.waitForClose());
}

TEST_F(HostilePeerTest, TheLastFrameSurvivesTheCloseWhenThePeerSentMore)
{
    TcpPhone phone;
    ASSERT_TRUE(phone.connectTo(server->port()));
    // A refused hello followed by more than the server reads: unread input at the close would make
    // the kernel reset the connection and drop the refusal before the phone reads it.
    phone.sendRaw(framed("not a hello") + QByteArray(256 * 1024, 'x'));
    ASSERT_TRUE(eventually([this] { return server->sessionCount() == 0; }));
    QTest::qWait(50);
    const auto reply = phone.nextFrame();
    ASSERT_TRUE(reply);
    EXPECT_EQ(QJsonDocument::fromJson(*reply).object().value(QLatin1String("reason")).toString(),
              QStringLiteral("Unsupported request"));
}

TEST_F(HostilePeerTest, WrongKeysAndCodesAreClosedWithoutAnAnswer)
{
    TcpPhone session;
    PhoneCodec sessionCodec;
    ASSERT_TRUE(openSession(session, sessionCodec, QByteArray(32, 'w')));
    session.sendFrame(sessionCodec.seal(kind("queryState")));
    EXPECT_FALSE(session.nextFrame(1'000));
    EXPECT_TRUE(session.waitForClose());

    server->startPairing();
    TcpPhone pairing;
    PhoneCodec pairingCodec;
    ASSERT_TRUE(pairing.connectTo(server->port()));
    pairing.sendFrame(pairingCodec.hello(QStringLiteral("pair"), QStringLiteral("GUESSER")));
    const auto reply = pairing.nextFrame();
    ASSERT_TRUE(reply);
    pairingCodec.readReply(*reply, "AAAAAAAA", PhoneCodec::kPairInfo);
    pairing.sendFrame(pairingCodec.seal(kind("pairConfirm")));
    EXPECT_FALSE(pairing.nextFrame(1'000));
    EXPECT_TRUE(pairing.waitForClose());
    EXPECT_EQ(server->pairedDevices().size(), 1);
}

TEST_F(HostilePeerTest, AHelloSentAByteASecondRunsOutOfTime)
{
    TcpPhone phone;
    PhoneCodec codec;
    ASSERT_TRUE(phone.connectTo(server->port()));
    const QByteArray hello = framed(codec.hello(QStringLiteral("session"), kHonest));
    ASSERT_TRUE(eventually([this] { return timers.pendingCount() > 0; }));
    for (qsizetype index = 0; index < 11 && phone.socket().state() == QAbstractSocket::ConnectedState; ++index) {
        phone.sendRaw(hello.mid(index, 1));
        QTest::qWait(5);
        timers.advance(1);
    }
    EXPECT_TRUE(phone.waitForClose());
    EXPECT_FALSE(phone.nextFrame(0));
}

// The honest phone's id travels in clear in every hello: strangers can have session hellos accepted
// under it without holding its key. Held silent, they must not keep the phone or a new pairing out.
TEST_F(HostilePeerTest, SilentSessionHellosUnderAPairedIDHoldNoPlace)
{
    std::vector<std::unique_ptr<TcpPhone>> held;
    int accepted = 0;
    for (int index = 0; index < 20; ++index) {
        held.push_back(std::make_unique<TcpPhone>());
        PhoneCodec codec;
        accepted += openSession(*held.back(), codec, QByteArray(32, 'w')) ? 1 : 0;
    }
    EXPECT_EQ(accepted, 20);
    EXPECT_TRUE(honestPhoneIsAnswered());

    server->startPairing();
    EXPECT_TRUE(pairOverTcp(server->port(), QStringLiteral("NEW-PHONE"), *server->pairingCode()));

    timers.advance(SessionTimeouts{}.firstMessage);
    for (const auto& phone : held)
        EXPECT_TRUE(phone->waitForClose());
}

// Connects count sockets in batches small enough for the listen backlog (a full backlog makes the
// kernel drop connects, which retry only after a second).
std::vector<std::unique_ptr<QTcpSocket>> connectMany(quint16 port, int count)
{
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    while (int(sockets.size()) < count) {
        const auto batchStart = sockets.size();
        for (int index = 0; index < 25 && int(sockets.size()) < count; ++index) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QHostAddress::LocalHost, port);
        }
        eventually([&] {
            return std::none_of(sockets.begin() + qsizetype(batchStart), sockets.end(), [](const auto& socket) {
                return socket->state() == QAbstractSocket::ConnectingState || socket->state() == QAbstractSocket::HostLookupState;
            });
        });
    }
    return sockets;
}

TEST_F(HostilePeerTest, IdleCrowdsAndQuickConnectsLeaveTheListenerUp)
{
    const auto idle = connectMany(server->port(), 200);
    EXPECT_TRUE(eventually([&] {
        return std::count_if(idle.begin(), idle.end(), [](const auto& socket) {
                   return socket->state() == QAbstractSocket::UnconnectedState;
               }) >= 200 - MacRemoteServer::kUnprovenConnectionLimit;
    })) << "past the cap the oldest silent connections are closed";
    EXPECT_TRUE(honestPhoneIsAnswered());

    for (int round = 0; round < 20; ++round)
        connectMany(server->port(), 100);
    EXPECT_TRUE(eventually([this] { return server->sessionCount() <= MacRemoteServer::kUnprovenConnectionLimit; }));
}

TEST_F(HostilePeerTest, AFloodThatUsesUpTheDescriptorsPausesTheListenerForAMoment)
{
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit low = original;
    low.rlim_cur = std::min<rlim_t>(original.rlim_cur, 256);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);

    // Connections as fast as the process can open them, until it has no descriptor left.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> flood;
    for (int descriptor; (descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) >= 0;) {
        ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        flood.push_back(descriptor);
    }
    ASSERT_EQ(errno, EMFILE);
    // A few free descriptors: the server takes that many connections, then runs out and waits.
    for (int index = 0; index < 4; ++index) {
        ::close(flood.back());
        flood.pop_back();
    }
    EXPECT_TRUE(eventually([this] { return server->sessionCount() >= 4; }));
    // Out of descriptors the listener waits instead of spinning on a listening socket that stays
    // readable: the process is idle for a moment. (Nothing here may need a descriptor.)
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QTest::qWait(200);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const auto milliseconds = [](const timeval& time) { return time.tv_sec * 1000 + time.tv_usec / 1000; };
    const long busy = milliseconds(after.ru_utime) + milliseconds(after.ru_stime) - milliseconds(before.ru_utime)
                      - milliseconds(before.ru_stime);
    EXPECT_LT(busy, 100) << "ms of CPU in 200 ms out of descriptors";
    for (const int descriptor : flood)
        ::close(descriptor);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &original), 0);
    const int sessionsWhileWaiting = int(server->sessionCount());
    QCoreApplication::processEvents();
    EXPECT_LE(server->sessionCount(), sessionsWhileWaiting) << "nothing is accepted during the pause";
    timers.advance(TcpConnectionListener::kAcceptRetry);
    // The honest phone is answered and the listener is up (checked as the test ends).
}

} // namespace
} // namespace vimo::test
