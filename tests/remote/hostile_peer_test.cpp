// Hostile peers against the real listener over loopback. After each attack an honest phone, paired
// with the code as a user reads it off the card, still gets its state, and the listener is still
// up.
#include "tests/remote/remote_server_fixture.h"

#include <QJsonDocument>
#include <QtEndian>

#include <functional>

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

} // namespace
} // namespace vimo::test
