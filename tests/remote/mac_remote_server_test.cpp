#include "platform/keychain/file_keychain.h"
#include "remote/paired_device_list.h"
#include "tests/remote/remote_server_fixture.h"
#include "tests/support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace vimo::test {
namespace {

const QString kPhone = QStringLiteral("PHONE-1");

using MacRemoteServerTest = RemoteServerTest;

QJsonObject decoded(const QByteArray& payload)
{
    return QJsonDocument::fromJson(payload).object();
}

// Pairs over a fake connection with the code as the card shows it; the device key, or nothing
// when the server sent none.
std::optional<QByteArray> pair(
    RemoteServerTest& test, const QString& deviceID, const QString& code, const QString& name = QStringLiteral("Phone"))
{
    FakeLink link = test.connect();
    link.push(link.phone.hello(QStringLiteral("pair"), deviceID, name));
    if (!link.phone.readReply(link.reply(), code.toUtf8(), PhoneCodec::kPairInfo)
             .value(QLatin1String("accepted"))
             .toBool())
        return std::nullopt;
    link.push(link.phone.seal(kind("pairConfirm")));
    const auto answer = link.phone.open(link.reply());
    link.flush();
    EXPECT_TRUE(link.script->cancelled);
    if (!answer)
        return std::nullopt;
    EXPECT_EQ(answer->keys(), (QStringList{QStringLiteral("key"), QStringLiteral("kind")}));
    return QByteArray::fromBase64(answer->value(QLatin1String("key")).toString().toLatin1());
}

TEST_F(MacRemoteServerTest, CreationTouchesNothingAndStartListensOnceAndAdvertises)
{
    make();
    EXPECT_EQ(server->statusText(), QStringLiteral("Remote control is starting…"));
    EXPECT_EQ(server->lastEvent(), QStringLiteral("No connections yet"));
    EXPECT_TRUE(listeners.made.isEmpty());

    server->start();
    server->start();
    ASSERT_EQ(listeners.made.size(), 1);
    EXPECT_FALSE(server->isListening()) << "ready is reported later";
    EXPECT_EQ(advertiser.published(),
        (QList<ServiceDescription>{{QStringLiteral("Studio"), QStringLiteral("_vimolink._tcp"), 50'000,
            {QByteArrayLiteral("id=HOST-ID"), QByteArrayLiteral("v=1")}}}));
    listeners.last().report(ListenerState::ready);
    EXPECT_TRUE(server->isListening());
    EXPECT_EQ(server->statusText(), QStringLiteral("Ready to pair"));
}

TEST_F(MacRemoteServerTest, ListenerFailuresShowInTheStatusAndTheNextStartTriesAgain)
{
    listeners.failure = QStringLiteral("Address in use");
    make().start();
    EXPECT_EQ(server->statusText(), QStringLiteral("Remote control unavailable: Address in use"));
    EXPECT_EQ(console.lines(), QStringList{QStringLiteral("🔴 [SYNC] Remote listener failed: Address in use")});

    listeners.failure.reset();
    server->start();
    FakeListenerScript& first = listeners.last();
    first.report(ListenerState::ready);
    FakeLink link = establish(kPhone, QByteArray(32, 'k'));
    first.report(ListenerState::failed, QStringLiteral("Network is down"));
    EXPECT_FALSE(server->isListening());
    EXPECT_EQ(server->statusText(), QStringLiteral("Remote control stopped: Network is down"));
    EXPECT_TRUE(advertiser.published().isEmpty());
    EXPECT_TRUE(link.ask(kind("queryState"))) << "sessions outlive the listener";

    server->startPairing();
    EXPECT_EQ(server->statusText(), QStringLiteral("Remote control stopped: Network is down"));

    server->start();
    ASSERT_EQ(listeners.made.size(), 2);
    listeners.last().report(ListenerState::ready);
    EXPECT_EQ(server->statusText(), QStringLiteral("Ready to pair"));
    EXPECT_EQ(advertiser.published().size(), 1);
}

TEST_F(MacRemoteServerTest, ListedPhonesWithoutAKeyAreReportedOnce)
{
    defaults.setValue(QString::fromLatin1(MacRemoteServer::kPairedDefaultsKey),
        encodePairedDevices({{kPhone, QStringLiteral("Anna's phone"), clock.now()},
            {QStringLiteral("PHONE-2"), QStringLiteral("Kept"), clock.now()}}));
    storeDeviceKey(QStringLiteral("PHONE-2"), QByteArray(32, 'k'));
    console.clear();
    started();
    const QStringList expected{QStringLiteral(
        "🟡 [SYNC] The paired phone Anna's phone has no key in the keychain: remove it and pair it again")};
    ASSERT_TRUE(eventually([&] { return console.lines().size() >= 1; }));
    withKeychain([](InMemoryKeychain&) { return true; }); // the check's loads are done
    QCoreApplication::processEvents();
    EXPECT_EQ(console.lines(), expected);
    EXPECT_EQ(server->pairedDevices().size(), 2) << "the list stays as the user left it";

    listeners.last().report(ListenerState::failed, QStringLiteral("Network is down"));
    server->start();
    withKeychain([](InMemoryKeychain&) { return true; });
    QCoreApplication::processEvents();
    EXPECT_EQ(console.lines(), expected) << "once a launch";
}

TEST_F(MacRemoteServerTest, ScreenshotModeShowsTheDemoPhoneWithoutListening)
{
    screenshotMode = true;
    hostInfo.name = QStringLiteral("Workstation");
    make().start();
    server->start();
    EXPECT_TRUE(listeners.made.isEmpty());
    EXPECT_EQ(server->hostName(), QStringLiteral("MacBook Air"));
    EXPECT_TRUE(server->isListening());
    EXPECT_EQ(server->pairedDevices(),
        (QList<PairedDevice>{{QStringLiteral("demo-phone"), QStringLiteral("iPhone"), clock.now()}}));
    EXPECT_EQ(server->connectedDeviceIDs(), QSet<QString>{QStringLiteral("demo-phone")});
    EXPECT_EQ(server->statusText(), QStringLiteral("Listening · 1 paired"));
    EXPECT_FALSE(defaults.contains(QString::fromLatin1(MacRemoteServer::kPairedDefaultsKey)));
}

TEST_F(MacRemoteServerTest, AHostWithoutANameIsCalledMac)
{
    hostInfo.name.reset();
    EXPECT_EQ(make().hostName(), QStringLiteral("Mac"));
}

TEST_F(MacRemoteServerTest, LastEventIsTheTimeAMiddleDotAndTheEvent)
{
    started();
    connect();
    const QString time = eventTimeText(clock.now(), QLocale());
    EXPECT_EQ(server->lastEvent(), time + QStringLiteral(" · incoming connection"));
    EXPECT_FALSE(time.isEmpty());
    // 2024-01-01 00:00:00 UTC in US English, whatever the zone of the test machine.
    const QString us = eventTimeText(725'760'000, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(us.endsWith(QStringLiteral(" AM")) || us.endsWith(QStringLiteral(" PM"))) << us.toStdString();
    EXPECT_EQ(us.count(u':'), 2) << us.toStdString();
}

TEST_F(MacRemoteServerTest, APhonePairsWithTheCodeAndThenOpensSessions)
{
    started();
    server->startPairing();
    const QString code = *server->pairingCode();
    EXPECT_EQ(code.size(), 8);
    EXPECT_EQ(server->pairingExpiresAt(), clock.now() + 120);
    QSignalSpy listChanges(server.get(), &MacRemoteServer::pairedDevicesChanged);

    const auto deviceKey = pair(*this, kPhone, code, QStringLiteral("Anna's\u202e phone"));
    ASSERT_TRUE(deviceKey);
    EXPECT_EQ(deviceKey->size(), 32);
    EXPECT_EQ(server->pairedDevices(), (QList<PairedDevice>{{kPhone, QStringLiteral("Anna's phone"), clock.now()}}));
    EXPECT_EQ(listChanges.count(), 1);
    EXPECT_FALSE(server->pairingCode()) << "registration closes the window";
    EXPECT_EQ(server->statusText(), QStringLiteral("Listening · 1 paired"));
    EXPECT_EQ(defaults.data(QString::fromLatin1(MacRemoteServer::kPairedDefaultsKey)),
        encodePairedDevices(server->pairedDevices()));
    EXPECT_EQ(withKeychain([](InMemoryKeychain& store) { return store.itemCount(); }), 1);

    FakeLink session = establish(kPhone, *deviceKey);
    EXPECT_TRUE(session.ask(kind("queryState")));
}

TEST_F(MacRemoteServerTest, PairingAgainReplacesTheKeyAndMovesThePhoneToTheEnd)
{
    started();
    server->startPairing();
    const auto firstKey = pair(*this, kPhone, *server->pairingCode());
    server->startPairing();
    pair(*this, QStringLiteral("PHONE-2"), *server->pairingCode());
    clock.advance(60);
    server->startPairing();
    const auto secondKey = pair(*this, kPhone, *server->pairingCode(), QStringLiteral("Renamed"));
    ASSERT_TRUE(firstKey && secondKey);
    EXPECT_NE(*firstKey, *secondKey);
    EXPECT_EQ(server->pairedDevices(),
        (QList<PairedDevice>{{QStringLiteral("PHONE-2"), QStringLiteral("Phone"), clock.now() - 60},
            {kPhone, QStringLiteral("Renamed"), clock.now()}}));
    EXPECT_EQ(withKeychain([](InMemoryKeychain& store) { return store.itemCount(); }), 2);

    FakeLink stale = connect();
    stale.push(stale.phone.hello(QStringLiteral("session"), kPhone));
    stale.phone.readReply(stale.reply(), *firstKey, PhoneCodec::kSessionInfo);
    stale.push(stale.phone.seal(kind("queryState")));
    EXPECT_TRUE(stale.replies().isEmpty());
    EXPECT_TRUE(stale.script->cancelled) << "the old key no longer opens a session";
}

TEST_F(MacRemoteServerTest, AFailedKeyStoreLeavesNoEntryAndKeepsTheWindowOpen)
{
    started();
    server->startPairing();
    const auto oldKey = QByteArray(32, 'o');
    storeDeviceKey(kPhone, oldKey);
    withKeychain([](InMemoryKeychain& store) { return store.failAdds = true; });
    console.clear();
    EXPECT_FALSE(pair(*this, kPhone, *server->pairingCode()));
    EXPECT_TRUE(server->pairedDevices().isEmpty());
    EXPECT_FALSE(defaults.contains(QString::fromLatin1(MacRemoteServer::kPairedDefaultsKey)));
    EXPECT_TRUE(server->pairingCode());
    EXPECT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines().value(0).startsWith(QStringLiteral("🔴 [SYNC] Pairing failed")));
    EXPECT_EQ(
        withKeychain([](InMemoryKeychain& store) { return store.copyData(keychainQuery(peerKeyAccount(kPhone))); }),
        oldKey);
}

// Without a Secret Service the keys live in the key file. A pairing while the disk is full is
// refused: the phone gets no key that was never kept, and the phones paired before keep theirs.
struct KeyFileServerTest : MacRemoteServerTest {
    QTemporaryDir keyFolder;
    KeychainWorker keyFile{[folder = keyFolder.path()] { return std::make_unique<FileKeychain>(folder); }};

    KeyFileServerTest() { keychainInUse = &keyFile; }
    ~KeyFileServerTest() override { server.reset(); }

    QByteArray keyFileContents() const
    {
        QFile file(QDir(keyFolder.path()).filePath(QString::fromLatin1(FileKeychain::kFileName)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(KeyFileServerTest, APairingOnAFullDiskFailsAndThePairedPhoneKeepsItsKey)
{
    started();
    server->startPairing();
    const auto firstKey = pair(*this, kPhone, *server->pairingCode());
    ASSERT_TRUE(firstKey);
    const QByteArray stored = keyFileContents();
    ASSERT_FALSE(stored.isEmpty());

    server->startPairing();
    console.clear();
    std::optional<QByteArray> secondKey;
    {
        const test::FullDisk full(rlim_t(stored.size()));
        secondKey = pair(*this, QStringLiteral("PHONE-2"), *server->pairingCode());
    }
    EXPECT_FALSE(secondKey);
    EXPECT_EQ(keyFileContents(), stored);
    EXPECT_EQ(server->pairedDevices().size(), 1);
    EXPECT_TRUE(server->pairingCode()) << "the window stays open for another try";
    ASSERT_EQ(console.lines().size(), 2) << console.lines().join(u'\n').toStdString();
    EXPECT_TRUE(console.lines().at(0).startsWith(QStringLiteral("🔴 [SYNC] The key file ")));
    EXPECT_TRUE(console.lines().at(1).startsWith(QStringLiteral("🔴 [SYNC] Pairing failed")));

    FakeLink session = connect();
    session.push(session.phone.hello(QStringLiteral("session"), kPhone));
    const QJsonObject reply = session.phone.readReply(session.reply(), *firstKey, PhoneCodec::kSessionInfo);
    EXPECT_TRUE(reply.value(QLatin1String("accepted")).toBool());
    EXPECT_TRUE(session.ask(kind("queryState")));
}

// A pairing hello from address, answered (or refused); the link, keyed with the code the phone
// holds, and whether a key was granted.
std::pair<FakeLink, bool> pairingHello(
    RemoteServerTest& test, const QString& address, const QString& deviceID, const QByteArray& code = "WRONGCOD")
{
    FakeLink link = test.connect(address);
    link.push(link.phone.hello(QStringLiteral("pair"), deviceID));
    const bool accepted
        = link.phone.readReply(link.reply(), code, PhoneCodec::kPairInfo).value(QLatin1String("accepted")).toBool();
    return {link, accepted};
}

// A pairing hello spends nothing (only a confirmation tests the code), but a host holds no more of
// them awaiting their confirmation than it has failures left. One host that fails its
// confirmations spends only its own attempts: the phone the user holds, on another address, pairs.
// A new window gives that host its attempts again.
TEST_F(MacRemoteServerTest, AHostSpendsOnlyItsOwnAttemptsAndOnlyByFailedConfirmations)
{
    const QString flooder = QStringLiteral("198.51.100.7");
    started();
    server->startPairing();
    const QString code = *server->pairingCode();
    QList<FakeLink> held;
    for (qint64 index = 0; index < 2 * MacRemoteServer::kPairingAttemptLimit; ++index) {
        auto [link, accepted] = pairingHello(*this, flooder, QStringLiteral("FLOOD"));
        link.flush(); // a refusal closes once it is out
        if (accepted)
            held.append(link);
    }
    EXPECT_EQ(held.size(), MacRemoteServer::kPairingAttemptLimit) << "the rest are refused";
    EXPECT_EQ(server->pairingAttempts(), 0) << "hellos are no guesses";

    for (FakeLink& link : held) {
        link.push(link.phone.seal(kind("pairConfirm")));
        EXPECT_TRUE(link.script->cancelled);
        EXPECT_TRUE(link.replies(false).isEmpty()) << "a wrong code is closed without an answer";
    }
    EXPECT_EQ(server->pairingAttempts(), MacRemoteServer::kPairingAttemptLimit);
    EXPECT_FALSE(pairingHello(*this, flooder, QStringLiteral("FLOOD")).second) << "its attempts are spent";
    EXPECT_EQ(server->pairingCode(), code) << "the window stays open for everyone else";

    auto [phone, phoneAccepted] = pairingHello(*this, QStringLiteral("192.0.2.50"), kPhone, code.toUtf8());
    ASSERT_TRUE(phoneAccepted);
    phone.push(phone.phone.seal(kind("pairConfirm")));
    EXPECT_TRUE(phone.phone.open(phone.reply()));
    EXPECT_EQ(server->pairedDevices().value(0).id, kPhone);
    EXPECT_FALSE(server->pairingAttemptsSpent());

    server->startPairing();
    EXPECT_TRUE(pairingHello(*this, flooder, QStringLiteral("FLOOD")).second) << "a new window, new attempts";
}

TEST_F(MacRemoteServerTest, TheLastFailureOfTheWindowEndsItAndSaysSoAndNoLaterConfirmationIsTried)
{
    constexpr qint64 hosts = MacRemoteServer::kPairingAttemptsPerWindow / MacRemoteServer::kPairingAttemptLimit;
    started();
    server->startPairing();
    const QString code = *server->pairingCode();
    QSignalSpy codeChanges(server.get(), &MacRemoteServer::pairingCodeChanged);
    QSignalSpy spentChanges(server.get(), &RemoteControlState::pairingAttemptsSpentChanged);
    QList<FakeLink> guesses;
    for (qint64 attempt = 0; attempt < MacRemoteServer::kPairingAttemptsPerWindow; ++attempt) {
        auto [link, accepted] = pairingHello(*this, QStringLiteral("203.0.113.%1").arg(attempt % hosts), kPhone);
        EXPECT_TRUE(accepted);
        guesses.append(link);
    }
    auto [phone, phoneAccepted] = pairingHello(*this, QStringLiteral("192.0.2.50"), kPhone, code.toUtf8());
    ASSERT_TRUE(phoneAccepted);
    for (qsizetype index = 0; index < guesses.size(); ++index) {
        EXPECT_TRUE(server->pairingCode()) << "open before failure " << index + 1;
        guesses[index].push(guesses[index].phone.seal(kind("pairConfirm")));
        EXPECT_TRUE(guesses[index].script->cancelled);
    }
    EXPECT_EQ(server->pairingAttempts(), MacRemoteServer::kPairingAttemptsPerWindow);
    EXPECT_FALSE(server->pairingCode()) << "the card turns back: a new window is needed";
    EXPECT_TRUE(server->pairingAttemptsSpent());
    EXPECT_EQ(codeChanges.count(), 1);
    EXPECT_EQ(spentChanges.count(), 1);
    EXPECT_FALSE(pairingHello(*this, QStringLiteral("192.0.2.51"), kPhone).second);

    phone.push(phone.phone.seal(kind("pairConfirm")));
    EXPECT_TRUE(phone.script->cancelled) << "no code is tried once the window's failures are spent";
    EXPECT_TRUE(phone.replies(false).isEmpty());
    EXPECT_TRUE(server->pairedDevices().isEmpty());
    EXPECT_EQ(server->pairingAttempts(), MacRemoteServer::kPairingAttemptsPerWindow);

    server->startPairing();
    EXPECT_EQ(server->pairingAttempts(), 0);
    EXPECT_FALSE(server->pairingAttemptsSpent());
    EXPECT_EQ(spentChanges.count(), 2);
    EXPECT_NE(server->pairingCode(), code);
}

// A pairing confirmed while the keychain is held, so that something can happen before its key is
// stored.
struct PairingDuringAStore {
    FakeLink link;
    std::unique_ptr<KeychainHold> hold;
};

PairingDuringAStore confirmWhileHeld(RemoteServerTest& test)
{
    test.server->startPairing();
    FakeLink link = test.connect();
    link.push(link.phone.hello(QStringLiteral("pair"), kPhone));
    link.phone.readReply(link.reply(), test.server->pairingCode()->toUtf8(), PhoneCodec::kPairInfo);
    auto hold = std::make_unique<KeychainHold>(test.keychain);
    link.push(link.phone.seal(kind("pairConfirm")));
    return {link, std::move(hold)};
}

TEST_F(MacRemoteServerTest, APhoneRemovedOrGoneWhileItsNewKeyIsStoredIsNotListed)
{
    struct Case {
        const char* name;
        std::function<void(FakeLink&)> meanwhile;
    };
    const Case cases[] = {
        {"removed by the user", [this](FakeLink&) { server->unpair(kPhone); }},
        {"hung up", [](FakeLink& link) { link.script->deliver({}, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        started();
        PairingDuringAStore pairing = confirmWhileHeld(*this);
        c.meanwhile(pairing.link);
        pairing.hold->release();
        ASSERT_TRUE(eventually([&] { return pairing.link.script->cancelled; }));
        EXPECT_TRUE(
            eventually([&] { return withKeychain([](InMemoryKeychain& store) { return store.itemCount(); }) == 0; }));
        EXPECT_TRUE(server->pairedDevices().isEmpty());
        EXPECT_TRUE(pairing.link.replies(false).isEmpty()) << "no key is handed out";
        server.reset();
    }
}

TEST_F(MacRemoteServerTest, AKeyFromAClosedWindowStillConfirms)
{
    started();
    server->startPairing();
    FakeLink link = connect();
    link.push(link.phone.hello(QStringLiteral("pair"), kPhone));
    link.phone.readReply(link.reply(), server->pairingCode()->toUtf8(), PhoneCodec::kPairInfo);
    server->endPairing();
    link.push(link.phone.seal(kind("pairConfirm")));
    const auto answer = link.phone.open(link.reply());
    ASSERT_TRUE(answer);
    EXPECT_EQ(server->pairedDevices().size(), 1);
}

TEST_F(MacRemoteServerTest, AConfirmationUnderCounterOneIsAWrongCode)
{
    started();
    server->startPairing();
    FakeLink link = connect();
    link.push(link.phone.hello(QStringLiteral("pair"), kPhone));
    link.phone.readReply(link.reply(), server->pairingCode()->toUtf8(), PhoneCodec::kPairInfo);
    link.push(link.phone.sealWithCounter(kind("pairConfirm"), 1));
    EXPECT_TRUE(link.script->cancelled);
    EXPECT_TRUE(server->pairedDevices().isEmpty());
}

TEST_F(MacRemoteServerTest, ThePairingWindowExpiresOnItsOwnTimerAndAfterItsTimeWhateverTheWallClockSays)
{
    make();
    server->startPairing();
    const QString first = *server->pairingCode();
    EXPECT_EQ(server->pairingSecret(), first.toUtf8());
    // Time synchronisation moving the wall clock either way neither shuts nor stretches it.
    for (const double jump : {3600.0, -7200.0, 31.0 * 86400}) {
        clock.jumpWallClock(jump);
        EXPECT_EQ(server->pairingSecret(), first.toUtf8()) << jump;
    }
    clock.advance(119);
    EXPECT_EQ(server->pairingSecret(), first.toUtf8());
    clock.advance(1);
    EXPECT_FALSE(server->pairingSecret()) << "strictly before the expiry";
    EXPECT_TRUE(server->pairingCode()) << "the expiry task has not run";

    clock.setWallClock(725'760'000);
    server->startPairing();
    pairingTimers.advance(60);
    server->startPairing();
    const QString second = *server->pairingCode();
    pairingTimers.advance(61);
    EXPECT_EQ(server->pairingCode(), second) << "the first window's expiry is stale";
    pairingTimers.advance(59);
    EXPECT_FALSE(server->pairingCode());
    EXPECT_FALSE(server->pairingExpiresAt());
}

TEST_F(MacRemoteServerTest, UnpairDeletesTheKeyAndClosesOnlyEstablishedSessions)
{
    started();
    const QByteArray key(32, 'k');
    FakeLink established = establish(kPhone, key);
    established.ask(kind("queryState"));
    FakeLink greeting = connect();
    FakeLink other = establish(QStringLiteral("PHONE-2"), key);
    EXPECT_EQ(server->connectedDeviceIDs(), QSet<QString>{kPhone});

    server->unpair(kPhone);
    EXPECT_TRUE(established.script->cancelled);
    EXPECT_TRUE(established.script->sends.size() == 2) << "nothing is sent";
    EXPECT_FALSE(greeting.script->cancelled);
    EXPECT_FALSE(other.script->cancelled);
    EXPECT_TRUE(server->connectedDeviceIDs().isEmpty());
    EXPECT_EQ(defaults.data(QString::fromLatin1(MacRemoteServer::kPairedDefaultsKey)), QByteArray("[]"));

    FakeLink again = connect();
    again.push(again.phone.hello(QStringLiteral("session"), kPhone));
    EXPECT_EQ(decoded(again.reply()).value(QLatin1String("reason")).toString(), QStringLiteral("Not paired"));
}

TEST_F(MacRemoteServerTest, ObservableFieldsNotifyOnlyOnARealChange)
{
    defaults.setValue(QString::fromLatin1(MacRemoteServer::kPairedDefaultsKey),
        encodePairedDevices({{kPhone, QStringLiteral("Phone"), 1.5}}));
    make();
    QSignalSpy status(server.get(), &MacRemoteServer::statusTextChanged);
    QSignalSpy listening(server.get(), &MacRemoteServer::isListeningChanged);
    QSignalSpy devices(server.get(), &MacRemoteServer::pairedDevicesChanged);
    QSignalSpy connected(server.get(), &MacRemoteServer::connectedDeviceIDsChanged);
    server->start();
    listeners.last().report(ListenerState::ready);
    listeners.last().report(ListenerState::ready);
    EXPECT_EQ(listening.count(), 1);
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(devices.count(), 1);
    EXPECT_EQ(server->statusText(), QStringLiteral("Listening · 1 paired"));

    server->unpair(QStringLiteral("UNLISTED"));
    EXPECT_EQ(devices.count(), 1) << "an unlisted id changes nothing";
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(defaults.data(QString::fromLatin1(MacRemoteServer::kPairedDefaultsKey)),
        encodePairedDevices({{kPhone, QStringLiteral("Phone"), 1.5}}))
        << "yet the list is saved";

    FakeLink first = establish(kPhone, QByteArray(32, 'u'));
    FakeLink second = establish(kPhone, QByteArray(32, 'u'));
    first.ask(kind("queryState"));
    second.ask(kind("queryState"));
    EXPECT_EQ(connected.count(), 1) << "the second session of a connected phone is no change";
}

struct StoredList {
    const char* name;
    QByteArray json;
    std::optional<QList<PairedDevice>> devices;
};

TEST(PairedDeviceListTest, ReadsAllOrNothing)
{
    const QList<StoredList> cases = {
        {"integer time", R"([{"id":"a","name":"A","pairedAt":725760000}])",
            QList<PairedDevice>{{"a", "A", 725'760'000}}},
        {"fraction and extra keys, any order",
            R"([{"pairedAt":1.25,"x":1,"name":"B","id":"b"},{"id":"c","name":"C","pairedAt":2}])",
            QList<PairedDevice>{{"b", "B", 1.25}, {"c", "C", 2}}},
        {"empty", "[]", QList<PairedDevice>{}},
        {"not JSON", "paired", std::nullopt},
        {"not an array", R"({"id":"a"})", std::nullopt},
        {"no pairedAt", R"([{"id":"a","name":"A","pairedAt":1},{"id":"b","name":"B"}])", std::nullopt},
        {"a name that is not text", R"([{"id":"a","name":7,"pairedAt":1}])", std::nullopt},
        {"an element that is not an object", R"([1])", std::nullopt},
    };
    for (const StoredList& stored : cases) {
        SCOPED_TRACE(stored.name);
        EXPECT_EQ(decodePairedDevices(stored.json), stored.devices);
    }
    const QList<PairedDevice> devices{{"a", "A", 725'760'000.5}};
    EXPECT_EQ(encodePairedDevices(devices), QByteArray(R"([{"id":"a","name":"A","pairedAt":725760000.5}])"));
    EXPECT_EQ(decodePairedDevices(encodePairedDevices(devices)), devices);
}

TEST_F(MacRemoteServerTest, AnUnreadableStoredListIsKeptUntilTheNextChangeReplacesIt)
{
    defaults.setValue(QString::fromLatin1(MacRemoteServer::kPairedDefaultsKey), QByteArray("not json"));
    started();
    EXPECT_TRUE(server->pairedDevices().isEmpty());
    EXPECT_EQ(server->statusText(), QStringLiteral("Ready to pair"));
    server->startPairing();
    pair(*this, kPhone, *server->pairingCode());
    EXPECT_EQ(decodePairedDevices(*defaults.data(QString::fromLatin1(MacRemoteServer::kPairedDefaultsKey)))->size(), 1);
}

} // namespace
} // namespace vimo::test
