#include "tests/remote/remote_server_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>

namespace vimo::test {
namespace {

const QByteArray kDeviceKey(32, '\x11');
const QString kPhone = QStringLiteral("PHONE-1");

QJsonObject decoded(const QByteArray& payload)
{
    return QJsonDocument::fromJson(payload).object();
}

QString text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

QByteArray helloJson(const QJsonObject& fields)
{
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

QJsonObject validHello()
{
    return {{QStringLiteral("version"), 1}, {QStringLiteral("mode"), QStringLiteral("session")},
        {QStringLiteral("deviceID"), kPhone}, {QStringLiteral("deviceName"), QStringLiteral("Phone")},
        {QStringLiteral("nonce"), QString()}};
}

QJsonObject with(QJsonObject object, const char* key, const QJsonValue& value)
{
    if (value.isUndefined())
        object.remove(QLatin1String(key));
    else
        object.insert(QLatin1String(key), value);
    return object;
}

struct Refusal {
    const char* name;
    QByteArray payload;
};

using ServerSessionTest = RemoteServerTest;

TEST_F(ServerSessionTest, UnreadableHellosAreRefusedAsUnsupportedWithAnEmptyNonceAndAreNotLogged)
{
    started();
    const QList<Refusal> cases = {
        {"not JSON", "hello"},
        {"a sealed first frame", QByteArray(44, '\x01')},
        {"version 2", helloJson(with(validHello(), "version", 2))},
        {"no deviceName", helloJson(with(validHello(), "deviceName", QJsonValue::Undefined))},
        {"an unknown mode", helloJson(with(validHello(), "mode", QStringLiteral("admin")))},
        {"an empty deviceID", helloJson(with(validHello(), "deviceID", QString()))},
        {"a deviceID of 257 units", helloJson(with(validHello(), "deviceID", QString(257, u'a')))},
        {"a control in the deviceID", helloJson(with(validHello(), "deviceID", QStringLiteral("a\u0007b")))},
        {"a bidirectional override in the deviceID",
            helloJson(with(validHello(), "deviceID", QStringLiteral("a\u202eb")))},
    };
    for (const Refusal& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        FakeLink link = connect();
        link.push(refusal.payload);
        const QJsonObject reply = decoded(link.reply());
        EXPECT_EQ(reply.value(QLatin1String("accepted")), QJsonValue(false));
        EXPECT_EQ(text(reply, "reason"), QStringLiteral("Unsupported request"));
        EXPECT_EQ(text(reply, "nonce"), QString());
        EXPECT_EQ(text(reply, "hostID"), QStringLiteral("HOST-ID"));
        EXPECT_EQ(text(reply, "hostName"), QStringLiteral("Studio"));
        EXPECT_FALSE(link.script->cancelled) << "closes only once the refusal is out";
        link.flush();
        EXPECT_TRUE(link.script->cancelled);
        EXPECT_EQ(server->lastEvent().endsWith(QStringLiteral("incoming connection")), true);
    }
    EXPECT_EQ(server->sessionCount(), 0);
}

TEST_F(ServerSessionTest, RefusalsWithAServerNonceAreLogged)
{
    started();
    for (const char* mode : {"pair", "session"}) {
        SCOPED_TRACE(mode);
        FakeLink link = connect();
        link.push(link.phone.hello(QString::fromLatin1(mode), kPhone, QStringLiteral("Anna\u0007's phone")));
        const QJsonObject reply = decoded(link.reply());
        EXPECT_EQ(text(reply, "reason"),
            mode == QByteArray("pair") ? QStringLiteral("Pairing is closed on the Mac") : QStringLiteral("Not paired"));
        EXPECT_EQ(QByteArray::fromBase64(text(reply, "nonce").toLatin1()).size(), 16);
        EXPECT_TRUE(
            server->lastEvent().endsWith(QStringLiteral(" · hello (%1) from Anna's phone").arg(QLatin1String(mode))))
            << server->lastEvent().toStdString();
    }
}

TEST_F(ServerSessionTest, AnEstablishedSessionAnswersWithTheStateAfterTheAction)
{
    started();
    volume.level = 0.25f;
    input.keyboard = 0.75;
    input.ready = false;
    input.hint = QStringLiteral("Allow input");
    FakeLink link = establish(kPhone, kDeviceKey);
    EXPECT_TRUE(server->connectedDeviceIDs().isEmpty()) << "connected only once a sealed frame opens";

    const auto state
        = link.ask({{QStringLiteral("kind"), QStringLiteral("setVolume")}, {QStringLiteral("volume"), 0.5}});
    ASSERT_TRUE(state);
    EXPECT_EQ(*state,
        (QJsonObject{{QStringLiteral("kind"), QStringLiteral("state")}, {QStringLiteral("volume"), 0.5},
            {QStringLiteral("muted"), false}, {QStringLiteral("text"), QStringLiteral("Studio")},
            {QStringLiteral("brightness"), 0.5}, {QStringLiteral("keyboard"), 0.75},
            {QStringLiteral("inputReady"), false}, {QStringLiteral("note"), QStringLiteral("Allow input")}}));
    EXPECT_EQ(server->connectedDeviceIDs(), QSet<QString>{kPhone});

    volume.looks = 0;
    ASSERT_TRUE(link.ask(kind("queryState")));
    EXPECT_EQ(volume.looks, 1) << "one look at the device serves the volume and the mute";

    volume.readable = false;
    input.display.reset();
    const auto bare = link.ask(kind("queryState"));
    ASSERT_TRUE(bare);
    for (const char* absent : {"volume", "muted", "brightness"})
        EXPECT_FALSE(bare->contains(QLatin1String(absent))) << absent;
}

struct Command {
    const char* name;
    QJsonObject message;
    QList<float> volumeSets;
    QList<bool> muteSets;
    QList<FakeVolumeHUD::Shown> shown;
    bool answered = true;
};

TEST_F(ServerSessionTest, CommandsReachTheControllersAndTheDisplayAsTheTableSays)
{
    started();
    const QList<Command> commands = {
        {"volume above one", {{"kind", "setVolume"}, {"volume", 1.5}}, {1.0f}, {}, {{HUDKind::volume, 1.5, false}}},
        {"a volume too large for a float", {{"kind", "setVolume"}, {"volume", 1e300}}, {1.0f}, {},
            {{HUDKind::volume, 1e300, false}}},
        {"a negative volume", {{"kind", "setVolume"}, {"volume", -0.2}}, {0.0f}, {}, {{HUDKind::volume, -0.2, false}}},
        {"volume without a level", kind("setVolume"), {}, {}, {}},
        {"volume with null", {{"kind", "setVolume"}, {"volume", QJsonValue::Null}}, {}, {}, {}},
        {"mute", {{"kind", "setMuted"}, {"muted", true}}, {}, {true}, {{HUDKind::volume, 0.25, true}}},
        {"brightness", {{"kind", "setBrightness"}, {"brightness", 0.8}}, {}, {},
            {{HUDKind::brightness, double(0.8f), false}}},
        {"keyboard", {{"kind", "setKeyboard"}, {"keyboard", 0.3}}, {}, {}, {{HUDKind::keyboard, 0.3, false}}},
        {"media", {{"kind", "media"}, {"name", "play"}}, {}, {}, {}},
        {"error is answered like a query", kind("error"), {}, {}, {}},
        {"pointer", {{"kind", "pointer"}, {"name", "click"}}, {}, {}, {}, false},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        volume = FakeVolumeController();
        volume.level = 0.25f;
        hud.shown.clear();
        FakeLink link = establish(kPhone, kDeviceKey);
        link.push(link.phone.seal(command.message));
        const QList<QByteArray> replies = link.replies(false);
        EXPECT_EQ(volume.setVolumeCalls, command.volumeSets);
        EXPECT_EQ(volume.setMutedCalls, command.muteSets);
        EXPECT_EQ(hud.shown, command.shown);
        if (command.answered) {
            ASSERT_EQ(replies.size(), 1);
            EXPECT_EQ(text(*link.phone.open(replies.first()), "kind"), QStringLiteral("state"));
        } else {
            EXPECT_TRUE(replies.isEmpty());
        }
        EXPECT_FALSE(link.script->cancelled);
    }
}

TEST_F(ServerSessionTest, DisplayAndInputCommandsFollowTheControllersAnswers)
{
    started();
    FakeLink link = establish(kPhone, kDeviceKey);

    input.displaySetSucceeds = false;
    link.ask({{QStringLiteral("kind"), QStringLiteral("setBrightness")}, {QStringLiteral("brightness"), 0.4}});
    EXPECT_TRUE(hud.shown.isEmpty()) << "a failed set shows nothing";

    input.displaySetSucceeds = true;
    input.display.reset();
    link.ask({{QStringLiteral("kind"), QStringLiteral("setBrightness")}, {QStringLiteral("brightness"), 0.4}});
    EXPECT_EQ(hud.shown, (QList<FakeVolumeHUD::Shown>{{HUDKind::brightness, 0.4, false}})) << "no read-back: as asked";

    volume.readable = false;
    hud.shown.clear();
    link.ask({{QStringLiteral("kind"), QStringLiteral("setMuted")}, {QStringLiteral("muted"), false}});
    EXPECT_EQ(hud.shown, (QList<FakeVolumeHUD::Shown>{{HUDKind::volume, 0.0, false}}));

    link.ask({{QStringLiteral("kind"), QStringLiteral("media")}, {QStringLiteral("name"), QStringLiteral("type")},
        {QStringLiteral("text"), QStringLiteral("hi")}});
    link.push(link.phone.seal(kind("pointer")));
    link.push(link.phone.seal({{QStringLiteral("kind"), QStringLiteral("pointer")}, {QStringLiteral("dy"), 3}}));
    EXPECT_EQ(input.keys, (QList<FakeInputController::KeyCall>{{QStringLiteral("type"), QStringLiteral("hi")}}));
    EXPECT_EQ(input.pointers,
        (QList<FakeInputController::PointerCall>{{QStringLiteral("move"), 0, 0}, {QStringLiteral("move"), 0, 3}}));

    input.sandboxed = true;
    link.ask(kind("requestInputAccess"));
    EXPECT_EQ(input.promptRequests, 0);
    input.sandboxed = false;
    const auto state = link.ask(kind("requestInputAccess"));
    EXPECT_EQ(input.promptRequests, 1);
    ASSERT_TRUE(state) << "pointer messages use no server counter";
}

// A phone that polls gets the same state many times over; each answer still tells the state as
// it is when the answer is made.
TEST_F(ServerSessionTest, EveryAnswerTellsTheStateOfItsMoment)
{
    started();
    volume.level = 0.25f;
    FakeLink link = establish(kPhone, kDeviceKey);
    const auto first = link.ask(kind("queryState"));
    const auto repeated = link.ask(kind("queryState"));
    ASSERT_TRUE(first && repeated);
    EXPECT_EQ(*repeated, *first);

    volume.level = 0.5f;
    input.ready = false;
    input.hint = QStringLiteral("Allow input");
    const auto changed = link.ask(kind("queryState"));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->value(QLatin1String("volume")), QJsonValue(0.5));
    EXPECT_EQ(text(*changed, "note"), QStringLiteral("Allow input"));

    input.ready = true;
    input.hint.reset();
    const auto back = link.ask(kind("queryState"));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->contains(QLatin1String("note")));
}

// Frames that come in one read are carried out and answered in that same turn, one after the
// other; one that does not open ends the session there, and what followed it is dropped.
TEST_F(ServerSessionTest, CommandsInOneReadAreAnsweredInOrderUntilOneIsBad)
{
    started();
    volume.level = 0.25f;
    FakeLink link = establish(kPhone, kDeviceKey);
    PhoneCodec& phone = link.phone;
    QByteArray bytes
        = framed(phone.seal({{QStringLiteral("kind"), QStringLiteral("setVolume")}, {QStringLiteral("volume"), 0.5}}));
    bytes += framed(phone.seal(kind("queryState")));
    bytes += framed(phone.seal({{QStringLiteral("kind"), QStringLiteral("pointer")}, {QStringLiteral("dx"), 2}}));
    bytes
        += framed(phone.seal({{QStringLiteral("kind"), QStringLiteral("setMuted")}, {QStringLiteral("muted"), true}}));
    link.pushBytes(bytes);
    QList<QByteArray> replies = link.replies(false);
    ASSERT_EQ(replies.size(), 3) << "answered within the read that brought them";
    const auto afterVolume = phone.open(replies.at(0));
    const auto afterQuery = phone.open(replies.at(1));
    const auto afterMute = phone.open(replies.at(2));
    ASSERT_TRUE(afterVolume && afterQuery && afterMute) << "sealed under the server's counters 0, 1, 2";
    EXPECT_EQ(afterVolume->value(QLatin1String("volume")), QJsonValue(0.5));
    EXPECT_EQ(afterQuery->value(QLatin1String("muted")), QJsonValue(false));
    EXPECT_EQ(afterMute->value(QLatin1String("muted")), QJsonValue(true));
    EXPECT_EQ(input.pointers, (QList<FakeInputController::PointerCall>{{QStringLiteral("move"), 2, 0}}));

    // A frame split across reads is carried out once it is whole.
    const QByteArray split = framed(phone.seal(kind("queryState")));
    link.pushBytes(split.first(3));
    EXPECT_TRUE(link.replies(false).isEmpty());
    link.pushBytes(split.sliced(3, 10));
    EXPECT_TRUE(link.replies(false).isEmpty());
    link.pushBytes(split.sliced(13));
    replies = link.replies(false);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_TRUE(phone.open(replies.first()));

    bytes
        = framed(phone.seal({{QStringLiteral("kind"), QStringLiteral("setVolume")}, {QStringLiteral("volume"), 0.75}}));
    QByteArray forged = phone.seal(kind("queryState"));
    forged[forged.size() - 1] = char(forged.at(forged.size() - 1) ^ 1);
    bytes += framed(forged);
    bytes
        += framed(phone.seal({{QStringLiteral("kind"), QStringLiteral("setVolume")}, {QStringLiteral("volume"), 1.0}}));
    link.pushBytes(bytes);
    replies = link.replies(false);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(phone.open(replies.first())->value(QLatin1String("volume")), QJsonValue(0.75));
    EXPECT_TRUE(link.script->cancelled);
    EXPECT_EQ(volume.setVolumeCalls, (QList<float>{0.5f, 0.75f})) << "nothing after the bad frame is carried out";
}

TEST_F(ServerSessionTest, FramesThatDoNotOpenAsTheNextCounterCloseWithoutAnAnswer)
{
    started();
    struct Case {
        const char* name;
        std::function<QByteArray(PhoneCodec&)> frame;
    };
    const QList<Case> cases = {
        {"a replayed counter",
            [](PhoneCodec& phone) -> QByteArray { return phone.sealWithCounter(kind("queryState"), 0); }},
        {"a skipped counter",
            [](PhoneCodec& phone) -> QByteArray { return phone.sealWithCounter(kind("queryState"), 2); }},
        {"a second hello",
            [](PhoneCodec& phone) -> QByteArray { return phone.hello(QStringLiteral("session"), kPhone); }},
        {"a forged tag",
            [](PhoneCodec& phone) -> QByteArray {
                QByteArray box = phone.seal(kind("queryState"));
                box[box.size() - 1] = char(box.at(box.size() - 1) ^ 1);
                return box;
            }},
        {"a sealed box that is not a message",
            [](PhoneCodec& phone) -> QByteArray {
                return phone.seal({{QStringLiteral("kind"), QStringLiteral("reboot")}});
            }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FakeLink link = establish(kPhone, kDeviceKey);
        ASSERT_TRUE(link.ask(kind("queryState")));
        link.push(testCase.frame(link.phone));
        EXPECT_TRUE(link.replies(false).isEmpty());
        EXPECT_TRUE(link.script->cancelled);
    }
    EXPECT_EQ(server->sessionCount(), 0);
    EXPECT_TRUE(server->connectedDeviceIDs().isEmpty());
}

TEST_F(ServerSessionTest, FramesThatArriveWhileTheKeyIsLoadedWaitAndKeepTheirOrder)
{
    started();
    storeDeviceKey(kPhone, kDeviceKey);
    FakeLink link = connect();
    PhoneCodec& phone = link.phone;
    // The phone may send before the reply: the session key only needs the server nonce, which the
    // test knows from the fake random source.
    phone.readReply(
        QJsonDocument(QJsonObject{{QStringLiteral("accepted"), true},
                          {QStringLiteral("nonce"),
                              QString::fromLatin1(QByteArray::fromHex("000102030405060708090a0b0c0d0e0f").toBase64())}})
            .toJson(),
        kDeviceKey, PhoneCodec::kSessionInfo);
    QByteArray bytes = framed(phone.hello(QStringLiteral("session"), kPhone));
    bytes += framed(phone.seal(kind("queryState")));
    bytes += framed(phone.seal(kind("queryState")));
    link.pushBytes(bytes);
    ASSERT_TRUE(eventually([&] { return link.script->sends.size() == 3; }));
    const QList<QByteArray> replies = link.replies();
    EXPECT_TRUE(decoded(replies.at(0)).value(QLatin1String("accepted")).toBool());
    EXPECT_TRUE(phone.open(replies.at(1)));
    EXPECT_TRUE(phone.open(replies.at(2)));
}

TEST_F(ServerSessionTest, WhileAHelloAwaitsItsKeyAtMostOneFrameWaitsAndTheConnectionIsNotRead)
{
    started();
    storeDeviceKey(kPhone, kDeviceKey);
    KeychainHold hold(keychain);
    FakeLink link = connect();
    QByteArray flood = framed(link.phone.hello(QStringLiteral("session"), kPhone));
    for (int index = 0; index < 4; ++index)
        flood += framed(QByteArray(65'536, 'x'));
    link.pushBytes(flood);
    EXPECT_FALSE(link.script->hasPendingReceive()) << "nothing more is read while a frame waits";
    EXPECT_EQ(link.script->receiveRequests, 1);

    hold.release();
    ASSERT_TRUE(eventually([&] { return link.script->cancelled; }));
    // The hello was accepted; the next frame did not open under the session key.
    EXPECT_TRUE(decoded(link.replies(false).value(0)).value(QLatin1String("accepted")).toBool());
    EXPECT_EQ(server->sessionCount(), 0);
}

TEST_F(ServerSessionTest, AHelloOfAPhoneRemovedWhileItsKeyLoadsIsNotAccepted)
{
    started();
    storeDeviceKey(kPhone, kDeviceKey);
    KeychainHold hold(keychain);
    FakeLink link = connect();
    link.push(link.phone.hello(QStringLiteral("session"), kPhone));
    FakeLink other = connect();
    other.push(other.phone.hello(QStringLiteral("session"), QStringLiteral("PHONE-2")));
    server->unpair(kPhone);
    hold.release();
    ASSERT_TRUE(eventually([&] { return other.script->sends.size() == 1; }));
    EXPECT_TRUE(link.script->cancelled);
    EXPECT_TRUE(link.script->sends.isEmpty()) << "no reply, no session key";
    EXPECT_FALSE(other.script->cancelled) << "only that phone's hellos end";
}

TEST_F(ServerSessionTest, ALevelSetThroughASlowServiceIsAwaitedAndTheNextCommandWaitsBehindIt)
{
    started();
    FakeLink link = establish(kPhone, kDeviceKey);
    QPromise<void> service;
    service.start();
    input.displaySetsWaitFor = service.future();
    link.push(link.phone.seal(
        {{QStringLiteral("kind"), QStringLiteral("setBrightness")}, {QStringLiteral("brightness"), 0.3}}));
    link.push(
        link.phone.seal({{QStringLiteral("kind"), QStringLiteral("setVolume")}, {QStringLiteral("volume"), 0.7}}));
    QCoreApplication::processEvents();
    EXPECT_EQ(input.displaySets, QList<double>{0.3});
    EXPECT_TRUE(volume.setVolumeCalls.isEmpty()) << "the next command waits for the level";
    EXPECT_TRUE(link.replies(false).isEmpty()) << "the answer shows the level once it is set";

    service.finish();
    ASSERT_TRUE(eventually([&] { return link.script->sends.size() == 3; }));
    const QList<QByteArray> answers = link.replies(false);
    const auto first = link.phone.open(answers.value(0));
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->value(QLatin1String("brightness")).toDouble(), 0.3, 1e-6);
    EXPECT_TRUE(link.phone.open(answers.value(1)));
    EXPECT_EQ(volume.setVolumeCalls, QList<float>{0.7f});
}

TEST_F(ServerSessionTest, TwoSessionsOfOnePhoneKeepItConnectedUntilBothClose)
{
    started();
    FakeLink first = establish(kPhone, kDeviceKey);
    FakeLink second = establish(kPhone, kDeviceKey);
    first.ask(kind("queryState"));
    second.ask(kind("queryState"));
    EXPECT_EQ(server->sessionCount(), 2);
    EXPECT_EQ(server->connectedDeviceIDs(), QSet<QString>{kPhone});
    first.script->deliver({}, true);
    EXPECT_EQ(server->connectedDeviceIDs(), QSet<QString>{kPhone});
    second.script->deliver({}, true);
    EXPECT_TRUE(server->connectedDeviceIDs().isEmpty());
    EXPECT_EQ(server->sessionCount(), 0);
}

TEST_F(ServerSessionTest, SilentConnectionsAreClosedAtTheirTimeLimits)
{
    started();
    FakeLink silent = connect();
    timers.advance(9.9);
    EXPECT_FALSE(silent.script->cancelled);
    timers.advance(0.2);
    EXPECT_TRUE(silent.script->cancelled);

    server->startPairing();
    FakeLink pairing = connect();
    pairing.push(pairing.phone.hello(QStringLiteral("pair"), kPhone));
    pairing.reply();
    timers.advance(119);
    EXPECT_FALSE(pairing.script->cancelled) << "the user may still be typing the code";
    timers.advance(2);
    EXPECT_TRUE(pairing.script->cancelled);

    // A session hello names its phone in clear: until a sealed frame opens it has proved nothing.
    FakeLink proven = establish(kPhone, kDeviceKey);
    FakeLink silentHello = establish(kPhone, kDeviceKey);
    ASSERT_TRUE(proven.ask(kind("queryState")));
    timers.advance(9.9);
    EXPECT_FALSE(silentHello.script->cancelled);
    timers.advance(0.2);
    EXPECT_TRUE(silentHello.script->cancelled);
    timers.advance(1'000);
    EXPECT_FALSE(proven.script->cancelled);
    EXPECT_TRUE(proven.ask(kind("queryState")));
}

const QString kFloodAddress = QStringLiteral("198.51.100.7");

QString host(int index)
{
    return QStringLiteral("203.0.113.%1").arg(index);
}

qsizetype closedCount(const QList<FakeLink>& links)
{
    return std::count_if(links.begin(), links.end(), [](const FakeLink& link) { return link.script->cancelled; });
}

TEST_F(ServerSessionTest, UnprovenConnectionsAreLimitedPerAddressAndPastTheCapTheBusiestAddressLosesItsOldest)
{
    constexpr qsizetype perAddress = MacRemoteServer::kUnprovenPerAddress;
    constexpr qsizetype cap = MacRemoteServer::kUnprovenConnectionLimit;
    static_assert(cap % 4 == 0 && cap > perAddress);
    started();
    FakeLink proven = establish(kPhone, kDeviceKey);
    ASSERT_TRUE(proven.ask(kind("queryState")));

    // One host past its limit: the newcomer is refused before anything of it is read.
    QList<FakeLink> flood;
    for (qsizetype index = 0; index <= perAddress; ++index)
        flood.append(connect(kFloodAddress));
    EXPECT_EQ(closedCount(flood), 1);
    EXPECT_TRUE(flood.last().script->cancelled);
    EXPECT_FALSE(flood.last().script->started);
    flood.removeLast();

    // Other hosts fill the cap with fewer each; one more from a host of its own closes the
    // flooding host's oldest, and nobody else's.
    QList<FakeLink> others;
    for (int index = 0; others.size() + perAddress < cap; ++index) {
        for (int each = 0; each < 4; ++each)
            others.append(connect(host(index)));
    }
    EXPECT_EQ(closedCount(flood) + closedCount(others), 0);
    timers.advance(MacRemoteServer::kUnprovenGrace);
    const FakeLink newcomer = connect(host(99));
    EXPECT_TRUE(flood.first().script->cancelled);
    EXPECT_EQ(closedCount(flood), 1);
    EXPECT_EQ(closedCount(others), 0);
    EXPECT_FALSE(newcomer.script->cancelled);
    EXPECT_FALSE(proven.script->cancelled);
    EXPECT_EQ(server->sessionCount(), cap + 1) << "the cap and the proven session";
}

TEST_F(ServerSessionTest, PastTheCapAPairingThatAwaitsItsCodeGoesLast)
{
    constexpr qsizetype perAddress = MacRemoteServer::kUnprovenPerAddress;
    started();
    server->startPairing();
    FakeLink pairing = connect();
    pairing.push(pairing.phone.hello(QStringLiteral("pair"), kPhone));
    ASSERT_TRUE(decoded(pairing.reply()).value(QLatin1String("accepted")).toBool());
    // The pairing's own host holds the most.
    QList<FakeLink> beside;
    for (qsizetype index = 1; index < perAddress; ++index)
        beside.append(connect());
    QList<FakeLink> others;
    for (int index = 0; others.size() + perAddress < MacRemoteServer::kUnprovenConnectionLimit; ++index)
        others.append(connect(host(index / 4)));
    EXPECT_EQ(closedCount(beside) + closedCount(others), 0);
    timers.advance(MacRemoteServer::kUnprovenGrace);
    connect(host(99));
    connect(host(98));
    EXPECT_FALSE(pairing.script->cancelled) << "the user is typing the code";
    EXPECT_TRUE(beside.at(0).script->cancelled);
    EXPECT_TRUE(beside.at(1).script->cancelled);
    EXPECT_FALSE(beside.at(2).script->cancelled);
    EXPECT_EQ(closedCount(others), 0);
}

// Strangers from as many addresses as there are places, each connecting again as soon as it is
// closed: a phone among them is never closed before it has had its grace to prove itself, whether
// its first sealed frame comes after 20 or 100 ms. While every place is within its grace a
// newcomer is refused before anything of it is read.
TEST_F(ServerSessionTest, ChurningStrangersNeverCloseAConnectionWithinItsGrace)
{
    constexpr qsizetype cap = MacRemoteServer::kUnprovenConnectionLimit;
    for (const double firstFrameAfter : {0.02, 0.1}) {
        SCOPED_TRACE(firstFrameAfter);
        started();
        storeDeviceKey(kPhone, kDeviceKey);
        QList<std::pair<QString, FakeLink>> strangers;
        for (qsizetype index = 0; index < cap; ++index) {
            const QString address = QStringLiteral("10.0.%1.%2").arg(index / 200).arg(index % 200);
            strangers.append({address, connect(address)});
        }
        timers.advance(MacRemoteServer::kUnprovenGrace);
        int reconnects = 0;
        const auto churn = [&] {
            for (int round = 0; round < 2 * cap; ++round) {
                const auto closed = std::find_if(strangers.begin(), strangers.end(),
                    [](const auto& stranger) { return stranger.second.script->cancelled; });
                if (closed == strangers.end())
                    return;
                closed->second = connect(closed->first);
                ++reconnects;
            }
        };

        FakeLink phone = connect(QStringLiteral("192.0.2.50"));
        ASSERT_FALSE(phone.script->cancelled) << "one that had its grace makes room";
        churn();
        phone.push(phone.phone.hello(QStringLiteral("session"), kPhone));
        ASSERT_TRUE(phone.phone.readReply(phone.reply(), kDeviceKey, PhoneCodec::kSessionInfo)
                        .value(QLatin1String("accepted"))
                        .toBool());
        churn();
        timers.advance(firstFrameAfter);
        churn();
        EXPECT_GT(reconnects, cap) << "every stranger was closed and came back";
        const FakeLink newcomer = connect(QStringLiteral("192.0.2.99"));
        EXPECT_TRUE(newcomer.script->cancelled);
        EXPECT_FALSE(newcomer.script->started);

        ASSERT_FALSE(phone.script->cancelled);
        const auto state = phone.ask(kind("queryState"));
        ASSERT_TRUE(state);
        EXPECT_EQ(text(*state, "kind"), QStringLiteral("state"));
        timers.advance(MacRemoteServer::kUnprovenGrace);
        churn();
        EXPECT_FALSE(phone.script->cancelled) << "a proven session holds no place";
        server.reset();
    }
}

// Anyone may send a paired phone's id (it travels in clear). Strangers' hellos with it, arriving
// while the phone's own sessions wait for their first sealed frame, close none of them.
TEST_F(ServerSessionTest, StrangersHellosWithThePhonesIDDuringItsRoundTripCloseNothingOfIt)
{
    struct Case {
        const char* name;
        int phoneSessions; // opened at once, each hello accepted before the strangers come
        int strangerHosts;
        int hellosEach;
    };
    const Case cases[] = {
        {"one host sends twenty", 1, 1, 20},
        {"many hosts fill the cap", 1, int(MacRemoteServer::kUnprovenConnectionLimit / 2), 2},
        {"the phone opens four sessions at once", 4, 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        started();
        QList<FakeLink> phone;
        for (int index = 0; index < c.phoneSessions; ++index)
            phone.append(establish(kPhone, kDeviceKey));
        QList<FakeLink> strangers;
        for (int stranger = 0; stranger < c.strangerHosts; ++stranger) {
            for (int hello = 0; hello < c.hellosEach; ++hello) {
                FakeLink link = connect(c.strangerHosts == 1 ? kFloodAddress : host(stranger));
                if (link.script->cancelled)
                    continue; // refused at once: its host holds enough
                link.push(link.phone.hello(QStringLiteral("session"), kPhone));
                link.replies();
                strangers.append(link);
            }
        }
        EXPECT_LT(closedCount(strangers), strangers.size()) << "strangers' hellos are accepted";
        for (FakeLink& session : phone) {
            ASSERT_FALSE(session.script->cancelled);
            const auto state = session.ask(kind("queryState"));
            ASSERT_TRUE(state);
            EXPECT_EQ(text(*state, "kind"), QStringLiteral("state"));
        }
        EXPECT_EQ(server->connectedDeviceIDs(), QSet<QString>{kPhone});

        timers.advance(SessionTimeouts{}.firstMessage);
        EXPECT_EQ(closedCount(strangers), strangers.size()) << "silent hellos hold no place for long";
        EXPECT_EQ(closedCount(phone), 0);
        server.reset();
    }
}

TEST_F(ServerSessionTest, AButtonHeldByADragIsReleasedWhenItsSessionCloses)
{
    started();
    FakeLink dragging = establish(kPhone, kDeviceKey);
    FakeLink other = establish(kPhone, kDeviceKey);
    dragging.push(dragging.phone.seal(
        {{QStringLiteral("kind"), QStringLiteral("pointer")}, {QStringLiteral("name"), QStringLiteral("dragBegin")}}));
    ASSERT_TRUE(input.dragging);
    other.script->deliver({}, true);
    EXPECT_EQ(input.releaseCalls, 0);
    dragging.script->deliver({}, true);
    EXPECT_EQ(input.releaseCalls, 1);
    EXPECT_FALSE(input.dragging);
}

} // namespace
} // namespace vimo::test
