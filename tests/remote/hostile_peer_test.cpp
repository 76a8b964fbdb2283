// Hostile peers against the real listener over loopback. After each attack an honest phone, paired
// with the code as a user reads it off the card, still gets its state, and the listener is still
// up.
#include "tests/remote/remote_server_fixture.h"

#include <QJsonDocument>
#include <QTimer>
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
// Another host on the network, as the server sees it; the honest phone is 127.0.0.1.
const QHostAddress kStranger(QStringLiteral("127.0.0.2"));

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
        {"truncated",
            [](PhoneCodec& codec) -> QByteArray { return framed(codec.seal(kind("queryState"))).chopped(5); }},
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
    // Read only once the close has reached the phone, as a reset would have dropped the reply.
    ASSERT_TRUE(phone.waitForClose());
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
        accepted
            += test::openSession(*held.back(), codec, server->port(), kHonest, QByteArray(32, 'w'), kStranger) ? 1 : 0;
    }
    EXPECT_EQ(accepted, MacRemoteServer::kUnprovenPerAddress) << "the rest are refused before they are read";
    EXPECT_TRUE(honestPhoneIsAnswered());

    server->startPairing();
    EXPECT_TRUE(pairOverTcp(server->port(), QStringLiteral("NEW-PHONE"), *server->pairingCode()));

    timers.advance(SessionTimeouts{}.firstMessage);
    for (const auto& phone : held)
        EXPECT_TRUE(phone->waitForClose());
}

// A host that sends one hello after another from its own address, each on a new connection, as
// often as its timer fires, and reads nothing of the answers.
class HelloFlood {
public:
    HelloFlood(quint16 port, QByteArray hello, int perSecond, const QHostAddress& from = kStranger)
        : m_port(port), m_hello(framed(hello)), m_from(from)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sendOne(); });
        m_timer.start(1000 / perSecond);
    }

    int sent() const { return m_sent; }

private:
    void sendOne()
    {
        std::erase_if(
            m_sockets, [](const auto& socket) { return socket->state() == QAbstractSocket::UnconnectedState; });
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket* raw = socket.get();
        raw->bind(m_from);
        QObject::connect(raw, &QTcpSocket::connected, raw, [this, raw] {
            raw->write(m_hello);
            ++m_sent;
        });
        raw->connectToHost(QHostAddress::LocalHost, m_port);
        m_sockets.push_back(std::move(socket));
    }

    quint16 m_port;
    QByteArray m_hello;
    QHostAddress m_from;
    QTimer m_timer;
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
    int m_sent = 0;
};

// While one host floods session hellos with the phone's id, each of the phone's sessions is
// answered after its round trip; so are four opened at once.
TEST_F(HostilePeerTest, AHostFloodingHellosWithThePhonesIDClosesNoneOfItsSessions)
{
    HelloFlood flood(
        server->port(), PhoneCodec().hello(QStringLiteral("session"), kHonest, QStringLiteral("Stranger")), 200);
    // A phone on Wi-Fi: the flood's hellos of 20 ms arrive between its message and the answer.
    const auto roundTrip = [&flood] {
        const int sent = flood.sent();
        return eventually([&] { return flood.sent() >= sent + 4; });
    };
    ASSERT_TRUE(eventually([&] { return flood.sent() >= 10; }));
    for (int attempt = 0; attempt < 10; ++attempt) {
        SCOPED_TRACE(attempt);
        TcpPhone phone;
        PhoneCodec codec;
        ASSERT_TRUE(openSession(phone, codec, honestKey));
        ASSERT_TRUE(roundTrip());
        const auto answer = ask(phone, codec, kind("queryState"));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->value(QLatin1String("kind")).toString(), QStringLiteral("state"));
    }

    std::vector<TcpPhone> phones(4);
    std::vector<PhoneCodec> codecs(4);
    for (std::size_t index = 0; index < phones.size(); ++index) {
        ASSERT_TRUE(phones[index].connectTo(server->port()));
        phones[index].sendFrame(codecs[index].hello(QStringLiteral("session"), kHonest));
    }
    for (std::size_t index = 0; index < phones.size(); ++index) {
        const auto reply = phones[index].nextFrame();
        ASSERT_TRUE(reply);
        ASSERT_TRUE(codecs[index]
                        .readReply(*reply, honestKey, PhoneCodec::kSessionInfo)
                        .value(QLatin1String("accepted"))
                        .toBool());
    }
    ASSERT_TRUE(roundTrip());
    for (std::size_t index = 0; index < phones.size(); ++index)
        EXPECT_TRUE(ask(phones[index], codecs[index], kind("queryState"))) << "session " << index;
    EXPECT_GT(flood.sent(), 20) << "the flood ran meanwhile";
}

// One host spends its own pairing attempts within moments of the window opening; the user's phone
// pairs all the same, in the middle of the flood.
TEST_F(HostilePeerTest, AHostFloodingPairingHellosDoesNotKeepThePhoneFromPairing)
{
    server->startPairing();
    HelloFlood flood(server->port(), PhoneCodec().hello(QStringLiteral("pair"), QStringLiteral("FLOOD")), 200);
    ASSERT_TRUE(eventually([&] { return flood.sent() > MacRemoteServer::kPairingAttemptLimit * 2; }));
    ASSERT_TRUE(server->pairingCode());
    const auto key = pairOverTcp(server->port(), QStringLiteral("NEW-PHONE"), *server->pairingCode());
    ASSERT_TRUE(key);
    EXPECT_EQ(server->pairedDevices().last().id, QStringLiteral("NEW-PHONE"));
    EXPECT_FALSE(server->pairingAttemptsSpent());
}

// Hosts that hold one idle connection each, from addresses of their own, and connect again as soon
// as it is closed.
class ConnectionChurn {
public:
    ConnectionChurn(quint16 port, int addresses) : m_port(port)
    {
        for (int index = 0; index < addresses; ++index)
            open(QHostAddress(kStranger.toIPv4Address() + 10 + quint32(index)));
    }
    ~ConnectionChurn()
    {
        for (QObject* socket : m_sockets.children())
            socket->disconnect();
    }

    int connects() const { return m_connects; }

private:
    void open(const QHostAddress& from)
    {
        auto* socket = new QTcpSocket(&m_sockets);
        socket->bind(from);
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this, socket, from] {
            socket->deleteLater();
            open(from);
        });
        socket->connectToHost(QHostAddress::LocalHost, m_port);
        ++m_connects;
    }

    quint16 m_port;
    QObject m_sockets;
    int m_connects = 0;
};

// More hosts than the server once kept unproven connections for, each holding one that says
// nothing: the phone's sessions are answered whether its first sealed frame comes after 20 or
// 100 ms.
TEST_F(HostilePeerTest, HostsChurningIdleConnectionsFromManyAddressesDoNotKeepThePhoneOut)
{
    constexpr int addresses = 40;
    constexpr int roundTrips = 50;
    ConnectionChurn churn(server->port(), addresses);
    ASSERT_TRUE(eventually([&] { return server->sessionCount() >= 32; }));
    int served = 0;
    for (int attempt = 0; attempt < roundTrips; ++attempt) {
        TcpPhone phone;
        PhoneCodec codec;
        if (!openSession(phone, codec, honestKey))
            continue;
        QTest::qWait(attempt % 2 == 0 ? 20 : 100);
        const auto answer = ask(phone, codec, kind("queryState"));
        served += answer && answer->value(QLatin1String("kind")).toString() == QLatin1String("state") ? 1 : 0;
    }
    EXPECT_EQ(served, roundTrips) << churn.connects() << " connects from " << addresses << " addresses";
}

// Four hosts send pairing hellos without pause and confirm none; the user opens a window in the
// middle of it: a hello is no guess, so the window keeps every attempt and the phone pairs.
TEST_F(HostilePeerTest, HostsFloodingPairingHellosFromFourAddressesSpendNoAttempt)
{
    std::vector<std::unique_ptr<HelloFlood>> floods;
    for (quint32 host = 0; host < 4; ++host)
        floods.push_back(std::make_unique<HelloFlood>(server->port(),
            PhoneCodec().hello(QStringLiteral("pair"), QStringLiteral("FLOOD")), 1000,
            QHostAddress(kStranger.toIPv4Address() + 60 + host)));
    const auto sent = [&floods] {
        int total = 0;
        for (const auto& flood : floods)
            total += flood->sent();
        return total;
    };
    ASSERT_TRUE(eventually([&] { return sent() >= 20; }));
    server->startPairing();
    const QString code = *server->pairingCode();
    const int sentAtOpening = sent();
    ASSERT_TRUE(eventually([&] { return sent() >= sentAtOpening + 100; }));
    EXPECT_EQ(MacRemoteServer::kPairingAttemptsPerWindow - server->pairingAttempts(),
        MacRemoteServer::kPairingAttemptsPerWindow)
        << "attempts left after " << sent() - sentAtOpening << " hellos";
    EXPECT_EQ(server->pairingCode(), code);
    EXPECT_FALSE(server->pairingAttemptsSpent());
    EXPECT_TRUE(pairOverTcp(server->port(), QStringLiteral("NEW-PHONE"), code));
}

// Connects count sockets in batches small enough for the listen backlog (a full backlog makes the
// kernel drop connects, which retry only after a second).
std::vector<std::unique_ptr<QTcpSocket>> connectMany(quint16 port, int count, const QHostAddress& from = kStranger)
{
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    while (int(sockets.size()) < count) {
        const auto batchStart = sockets.size();
        for (int index = 0; index < 25 && int(sockets.size()) < count; ++index) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->bind(from);
            sockets.back()->connectToHost(QHostAddress::LocalHost, port);
        }
        eventually([&] {
            return std::none_of(sockets.begin() + qsizetype(batchStart), sockets.end(), [](const auto& socket) {
                return socket->state() == QAbstractSocket::ConnectingState
                    || socket->state() == QAbstractSocket::HostLookupState;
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
        }) >= 200 - MacRemoteServer::kUnprovenPerAddress;
    })) << "past its limit a host's newcomers are refused";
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
    sockaddr_in stranger{};
    stranger.sin_family = AF_INET;
    stranger.sin_addr.s_addr = htonl(kStranger.toIPv4Address());
    std::vector<int> flood;
    for (int descriptor; (descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) >= 0;) {
        ::bind(descriptor, reinterpret_cast<const sockaddr*>(&stranger), sizeof stranger);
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
