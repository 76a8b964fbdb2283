#include "model/accessory_type_overrides.h"
#include "model/device_list_budget.h"
#include "model/device_snapshot_json.h"
#include "platform/launch/launch_arguments.h"
#include "tests/fakes/console_capture.h"
#include "tests/store/store_fixture.h"

namespace vimo {
namespace {

using test::device;
using test::FakeCloudDatabase;
using test::kThisComputer;

constexpr double kDay = 86'400;

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

class DeviceStoreTest : public test::StoreTest {
protected:
    DeviceStoreTest() { overrideScreenshotModeForTesting(false); }
    ~DeviceStoreTest() override { overrideScreenshotModeForTesting(std::nullopt); }

    // Syncs that got past the busy guard: each one copies the reader's note.
    int passedSyncs(const QSignalSpy& notes) const { return int(notes.count()); }
};

// Creation

TEST_F(DeviceStoreTest, CreationMovesAnOlderIdOnlyWhenTheCurrentKeyHasNone)
{
    const QString current = QString::fromLatin1(DeviceIdentity::kKey);
    const QString older = QStringLiteral("vimo_link_mac_device_id");
    const struct {
        const char* what;
        bool screenshots;
        std::optional<QString> currentId, olderId;
        QString expected;
    } cases[] = {
        {"only the older key", false, std::nullopt, QStringLiteral("OLD"), QStringLiteral("OLD")},
        {"only the older key, screenshot mode", true, std::nullopt, QStringLiteral("OLD"), QStringLiteral("OLD")},
        {"both: the current one wins", false, QStringLiteral("NEW"), QStringLiteral("OLD"), QStringLiteral("NEW")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        overrideScreenshotModeForTesting(c.screenshots);
        test::StoreRig rig(database); // an identity of its own, not yet read
        UserDefaults& standard = rig.defaults.standard();
        standard.removeValue(current);
        if (c.currentId)
            standard.setValue(current, *c.currentId);
        standard.setValue(older, *c.olderId);

        const MacDeviceStore& store = rig.makeStore();
        EXPECT_EQ(store.deviceID(), c.expected);
        EXPECT_EQ(standard.string(current), c.expected);
        EXPECT_EQ(standard.string(older), QStringLiteral("OLD")); // left in place
        EXPECT_EQ(
            store.diagnostics(), CloudDiagnostics::placeholder(QStringLiteral("iCloud.test.vimolink"), c.expected));
    }
}

TEST_F(DeviceStoreTest, CreationShowsTheSavedListAndWaitsForTheFirstSync)
{
    const DeviceList saved{device(QStringLiteral("PHONE"), kStart - 60, 40, DeviceType::iPhone)};
    DevicePersistence(defaults.standard()).save(saved);
    const MacDeviceStore& store = makeStore();
    EXPECT_EQ(store.devices(), saved);
    EXPECT_EQ(store.statusText(), QStringLiteral("Preparing"));
    EXPECT_FALSE(store.isSyncing());
    EXPECT_EQ(store.audioDebug(), QString());
}

// Preferences that cannot be read may hold this computer's id (under either key): the store makes
// none, reads, saves, syncs and uploads nothing, says why where the user looks, and looks again
// every 5 s without waiting. Mended between two looks, they give the stored id, and the start
// asked for meanwhile takes effect.
TEST_F(DeviceStoreTest, PreferencesThatCannotBeReadHoldBackEverythingThatNeedsTheIdUntilTheyCanBe)
{
    const QString current = QString::fromLatin1(DeviceIdentity::kKey);
    const QString older = QStringLiteral("vimo_link_mac_device_id");
    const DeviceList saved{device(QStringLiteral("PHONE"), kStart - 60, 40, DeviceType::iPhone)};
    const struct {
        const char* what;
        QString key;
    } cases[] = {
        {"the current key", current},
        {"only the older key", older},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshCloud();
        test::FakeUserDefaultsDomains files;
        UserDefaults& standard = files.standard();
        standard.setValue(c.key, kThisComputer);
        DevicePersistence(standard).save(saved);
        files.standardDomain.unreadableStore = true;
        const int writesBefore = files.standardDomain.writeCount;
        test::StoreRig rig(database, std::make_unique<test::SharedFakeDomains>(files));

        test::ConsoleCapture capture;
        MacDeviceStore& store = rig.makeStore();
        QSignalSpy known(&store, &MacDeviceStore::thisComputerKnown);
        QSignalSpy syncs(&store, &MacDeviceStore::audioDebugChanged);
        EXPECT_FALSE(store.knowsThisComputer());
        EXPECT_EQ(store.deviceID(), QString());
        EXPECT_TRUE(store.devices().isEmpty());
        EXPECT_EQ(store.statusText(), text("Settings can’t be read — sync paused"));
        EXPECT_TRUE(store.problem().contains(QStringLiteral("/fake/preferences.json: Permission denied")))
            << store.problem().toStdString();
        EXPECT_EQ(store.diagnostics().localDeviceID, QStringLiteral("unknown"));

        store.start();
        store.sync(true);
        store.handlePush();
        rig.timers.advance(12);
        EXPECT_EQ(passedSyncs(syncs), 0);
        EXPECT_EQ(rig.wakes.registrationRequests, 0);
        EXPECT_EQ(database->modifyCalls.size(), 0u);
        EXPECT_EQ(database->requestCount(FakeCloudDatabase::Request::fetchRecords), 0);
        EXPECT_EQ(files.standardDomain.writeCount, writesBefore) << "nothing made or written";
        EXPECT_EQ(rig.widgets.reloadCount, 0);

        // Mended between two looks.
        files.standardDomain.unreadableStore = false;
        rig.timers.advance(3);
        EXPECT_EQ(known.count(), 1);
        EXPECT_EQ(store.deviceID(), kThisComputer) << "read, not made";
        EXPECT_EQ(standard.string(current), kThisComputer);
        EXPECT_EQ(store.problem(), QString());
        EXPECT_EQ(passedSyncs(syncs), 1) << "the start asked for meanwhile";
        EXPECT_EQ(idsOf(store.devices()), (QStringList{kThisComputer, QStringLiteral("PHONE")})) << "the saved list";
        rig.waitForSaves();
        QCoreApplication::processEvents();
        EXPECT_EQ(uploadedIds(), QStringList{kThisComputer});
        EXPECT_EQ(store.statusText(), text("Synced • 2 devices"));
        EXPECT_EQ(rig.wakes.registrationRequests, 1);
        EXPECT_EQ(capture.lines().filter(QStringLiteral("[IDENTITY]")).size(), 1)
            << capture.lines().join(u'\n').toStdString();
        rig.store.reset();
    }
}

// A new id that cannot be saved would be made anew at the next start: this computer is not
// uploaded nor marked in use under it, which the status says, while its card and the rest of the
// sync go on. Once saved (tried again at each sync), the same id is uploaded.
TEST_F(DeviceStoreTest, AnIdThatCannotBeSavedIsNeitherUploadedNorMarkedInUseUntilItIsSaved)
{
    const QString key = QString::fromLatin1(DeviceIdentity::kKey);
    defaults.standard().removeValue(key);
    defaults.standardDomain.failWrites = true;
    putCloudDevice(device(QStringLiteral("PHONE"), kStart - 60, 40, DeviceType::iPhone));
    idle.idleSeconds = 10;
    test::ConsoleCapture capture;
    MacDeviceStore& store = makeStore();
    ASSERT_TRUE(store.knowsThisComputer());
    const QString unsaved = store.deviceID();
    EXPECT_EQ(unsaved.size(), 36);
    EXPECT_FALSE(store.problem().isEmpty());

    store.start();
    timers.fireDue();
    timers.advance(0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(store.thisMac()) << "its card is shown";
    EXPECT_EQ(idsOf(store.devices()), (QStringList{unsaved, QStringLiteral("PHONE")}));
    EXPECT_EQ(uploadedIds(), QStringList());
    EXPECT_FALSE(database->storedRecord(QString::fromLatin1(LowBatteryAlerts::kRecordName))) << "marked in use";
    EXPECT_EQ(store.statusText(), text("Settings can’t be saved — this Mac isn’t shared"));

    // The disk has room again before the next heartbeat.
    defaults.standardDomain.failWrites = false;
    timers.advance(MacDeviceStore::kHeartbeatInterval);
    QCoreApplication::processEvents();
    EXPECT_EQ(defaults.standard().string(key), unsaved);
    EXPECT_EQ(uploadedIds(), QStringList{unsaved});
    EXPECT_TRUE(database->storedRecord(QString::fromLatin1(LowBatteryAlerts::kRecordName)));
    EXPECT_EQ(store.problem(), QString());
    EXPECT_EQ(store.statusText(), text("Synced • 2 devices"));
    EXPECT_EQ(capture.lines().filter(QStringLiteral("[IDENTITY]")).size(), 1)
        << capture.lines().join(u'\n').toStdString();
}

TEST_F(DeviceStoreTest, ScreenshotModeShowsTheDemoDevicesAndNeverSyncs)
{
    overrideScreenshotModeForTesting(true);
    DevicePersistence(defaults.standard()).save({device(QStringLiteral("PHONE"))});
    MacDeviceStore& store = makeStore();
    QSignalSpy syncs(&store, &MacDeviceStore::audioDebugChanged);
    EXPECT_EQ(store.devices().size(), 6);
    EXPECT_EQ(store.statusText(), text("Synced • 6 devices"));

    store.start();
    store.handlePush();
    timers.advance(120);
    EXPECT_EQ(passedSyncs(syncs), 0);
    EXPECT_EQ(wakes.registrationRequests, 0);
    EXPECT_EQ(database->requestCount(FakeCloudDatabase::Request::fetchRecord), 0);
    EXPECT_EQ(widgets.reloadCount, 0);
    EXPECT_EQ(store.devices().size(), 6);
}

// start()

TEST_F(DeviceStoreTest, RepeatedStartsLeaveOneOfEachRegistrationAndAskAgain)
{
    MacDeviceStore& store = makeStore();
    QSignalSpy syncs(&store, &MacDeviceStore::audioDebugChanged);
    store.start();
    store.start();
    store.start();
    EXPECT_EQ(passedSyncs(syncs), 0) << "the first tick waits for the event loop";
    EXPECT_EQ(database->requestCount(FakeCloudDatabase::Request::fetchSubscription), 3);
    EXPECT_EQ(notifications.statusCalls, 3);
    timers.fireDue();
    EXPECT_EQ(passedSyncs(syncs), 1);
    timers.advance(30);
    EXPECT_EQ(passedSyncs(syncs), 2) << "one heartbeat";

    EXPECT_EQ(wakes.registrationRequests, 1);
    EXPECT_EQ(wakes.liveRegistrations(), 1);
    EXPECT_EQ(connects.registrationRequests, 1);
    EXPECT_EQ(connects.liveRegistrations(), 1);
}

TEST_F(DeviceStoreTest, PermissionIsRequestedOnlyWhenEnabledAndNotDetermined)
{
    using S = NotificationAuthorizationStatus;
    const QString key = QString::fromLatin1(LowBatteryAlerts::kEnabledKey);
    const struct {
        const char* what;
        std::optional<DefaultsValue> enabled;
        S status;
        int statusCalls, requests;
    } cases[] = {
        {"absent, not determined", std::nullopt, S::notDetermined, 1, 1},
        {"true, not determined", DefaultsValue(true), S::notDetermined, 1, 1},
        {"not a boolean counts as enabled", DefaultsValue(QStringLiteral("no")), S::notDetermined, 1, 1},
        {"false", DefaultsValue(false), S::notDetermined, 0, 0},
        {"already authorized", std::nullopt, S::authorized, 1, 0},
        {"denied", std::nullopt, S::denied, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        notifications.statusCalls = 0;
        notifications.authorizationRequests = 0;
        notifications.status = c.status;
        if (c.enabled)
            defaults.standard().setValue(key, *c.enabled);
        else
            defaults.standard().removeValue(key);
        makeStore().start();
        EXPECT_EQ(notifications.statusCalls, c.statusCalls);
        EXPECT_EQ(notifications.authorizationRequests, c.requests);
    }
}

TEST_F(DeviceStoreTest, HeartbeatSyncsThenMarksThisComputerInUse)
{
    MacDeviceStore& store = makeStore();
    store.start();
    idle.idleSeconds = 30;
    timers.fireDue();
    const auto marks = [&] {
        const auto record = database->storedRecord(QString::fromLatin1(LowBatteryAlerts::kRecordName));
        const QString* id
            = record ? record->valueAs<QString>(QString::fromLatin1(LowBatteryAlerts::kActiveDeviceField)) : nullptr;
        return id ? std::optional(*id) : std::nullopt;
    };
    EXPECT_EQ(marks(), kThisComputer);
    EXPECT_EQ(store.thisMac()->batteryLevel, 87);
}

// The busy guard, candidates and the fetch window

TEST_F(DeviceStoreTest, ACloudJobBlocksEverySyncForUnder90Seconds)
{
    const struct {
        double after;
        bool force;
        bool goesAhead;
    } cases[] = {{89, false, false}, {89, true, false}, {90, false, true}, {90, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.after << " s, forced " << c.force);
        freshCloud();
        MacDeviceStore& store = makeStore();
        QSignalSpy syncs(&store, &MacDeviceStore::audioDebugChanged);
        database->hold(FakeCloudDatabase::Request::modifyRecords);
        store.sync(false);
        ASSERT_TRUE(store.isSyncing());
        clock.advance(c.after);
        store.sync(c.force);
        EXPECT_EQ(passedSyncs(syncs), c.goesAhead ? 2 : 1);
        releaseCloud();
        EXPECT_FALSE(store.isSyncing());
    }
}

TEST_F(DeviceStoreTest, ReadingsAreUploadedWhenChangedOrOlderThan300Seconds)
{
    const struct {
        const char* what;
        double after;
        std::function<void(test::StoreRig&)> change;
        bool uploaded;
    } cases[] = {
        {"unchanged at 300 s", 300, nullptr, false},
        {"unchanged at 301 s", 301, nullptr, true},
        {"level", 30, [](test::StoreRig& t) { t.setBattery(86); }, true},
        {"state", 30, [](test::StoreRig& t) { t.setBattery(87, true); }, true},
        {"name", 30, [](test::StoreRig& t) { t.host.name = QStringLiteral("Desk"); }, true},
        {"detail absent to present", 30, [](test::StoreRig& t) { t.setBattery(-1); }, true},
        {"only the time and the system version", 30, [](test::StoreRig& t) { t.host.system = QStringLiteral("Other"); },
            false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshCloud();
        setBattery(87);
        host = test::FakeHostInfo();
        MacDeviceStore& store = makeStore();
        store.sync(false);
        ASSERT_EQ(uploadedIds(), QStringList{kThisComputer});
        clock.advance(c.after);
        if (c.change)
            c.change(*this);
        store.sync(false);
        EXPECT_EQ(uploadedIds().size(), c.uploaded ? 2 : 1);
    }
}

TEST_F(DeviceStoreTest, AFetchIsDueAfterMoreThan120SecondsSinceTheLastDecision)
{
    putCloudDevice(device(QStringLiteral("PHONE"), kStart, 50, DeviceType::iPhone));
    const struct {
        double after;
        bool force;
        int fetches;
    } cases[] = {{120, false, 1}, {121, false, 2}, {10, true, 3}}; // forced: its fetch and the diagnostics' count
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.after << " s, forced " << c.force);
        database->failRequests(FakeCloudDatabase::Request::fetchRecords,
            CloudError(CloudErrorCode::networkFailure, QStringLiteral("down")));
        MacDeviceStore& store = makeStore();
        const int before = fetches();
        store.sync(false); // a failed fetch still counts as the decision
        clock.advance(c.after);
        store.sync(c.force);
        EXPECT_EQ(fetches() - before, c.fetches);
    }
}

TEST_F(DeviceStoreTest, ASyncWithNothingToDoSavesButLeavesTheStatus)
{
    MacDeviceStore& store = makeStore();
    store.sync(false);
    const QString status = store.statusText();
    waitForSaves();
    const int reloads = widgets.reloadCount;
    QSignalSpy statusChanges(&store, &MacDeviceStore::statusTextChanged);
    QSignalSpy syncingChanges(&store, &MacDeviceStore::isSyncingChanged);
    clock.advance(30);
    setBattery(87);
    store.sync(false);
    waitForSaves();
    EXPECT_EQ(widgets.reloadCount, reloads + 1);
    EXPECT_EQ(savedList(), store.devices());
    EXPECT_EQ(savedList().first().updatedAt, clock.now());
    EXPECT_EQ(statusChanges.count(), 0);
    EXPECT_EQ(syncingChanges.count(), 0);
    EXPECT_EQ(store.statusText(), status);
}

// Reading, upserting and the status texts

TEST_F(DeviceStoreTest, ReadingsReplaceTheirEntryOrGoInFrontInReadingOrder)
{
    DevicePersistence(defaults.standard())
        .save({device(QStringLiteral("PHONE"), kStart - 60, 40, DeviceType::iPhone),
            device(accessoryID(2), kStart - 600, 10)});
    setAccessories({{QStringLiteral("AirPods Pro"), 70}, {QStringLiteral("AirPods Max"), 30}});
    database->failRequests(FakeCloudDatabase::Request::fetchRecords,
        CloudError(CloudErrorCode::networkFailure, QStringLiteral("down")), 10);
    MacDeviceStore& store = makeStore();
    store.sync(false);
    EXPECT_EQ(
        idsOf(store.devices()), (QStringList{accessoryID(1), kThisComputer, QStringLiteral("PHONE"), accessoryID(2)}));
    EXPECT_EQ(store.devices().at(3).batteryLevel, 30);
    EXPECT_EQ(store.audioDebug(), text("via none | sources:  | connected: ")); // the reader's own note
    EXPECT_EQ(idsOf(widgetCache()), idsOf(store.devices()));
    EXPECT_EQ(uploadedIds(), (QStringList{kThisComputer, accessoryID(1), accessoryID(2)}));
}

TEST_F(DeviceStoreTest, StatusTextsWhileAndAfterACloudJob)
{
    const struct {
        const char* what;
        int level; // negative: no battery
        const char* syncing;
    } cases[] = {{"a level", 87, "Syncing 87%…"}, {"full", 100, "Syncing 100%…"}, {"no battery", -1, "Syncing —…"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setBattery(c.level);
        database->hold(FakeCloudDatabase::Request::modifyRecords);
        MacDeviceStore& store = makeStore();
        store.sync(false);
        EXPECT_EQ(store.statusText(), text(c.syncing));
        EXPECT_TRUE(store.isSyncing());
        releaseCloud();
        EXPECT_FALSE(store.isSyncing());
    }
    // One device is still "devices".
    EXPECT_EQ(store->statusText(), text("Synced • 1 devices"));
}

TEST_F(DeviceStoreTest, TheLastUploadErrorShowsUnlessTheFetchFailsToo)
{
    const CloudError refused(CloudErrorCode::serviceUnavailable, QStringLiteral("Service unavailable"));
    const CloudError offline(CloudErrorCode::networkFailure, QStringLiteral("The network is down"));
    const struct {
        const char* what;
        QStringList failingUploads;
        bool fetchFails;
        const char* status;
    } cases[] = {
        {"two uploads fail", {kThisComputer, accessoryID(1)}, false, "Cloud waiting: AirPods Pro: Service unavailable"},
        {"one upload fails", {kThisComputer}, false, "Cloud waiting: Studio: Service unavailable"},
        {"uploads and the fetch fail", {kThisComputer, accessoryID(1)}, true, "Cloud waiting: The network is down"},
        {"only the fetch fails", {}, true, "Cloud waiting: The network is down"},
        {"nothing fails", {}, false, "Synced • 3 devices"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshCloud();
        putCloudDevice(device(QStringLiteral("PHONE"), kStart, 50, DeviceType::iPhone));
        setAccessories({{QStringLiteral("AirPods Pro"), 70}});
        // An upload with optional texts is tried a second time without them.
        for (const QString& id : c.failingUploads)
            database->failRecord(FakeCloudDatabase::Request::modifyRecords, id, refused, 2);
        if (c.fetchFails)
            database->failRequests(FakeCloudDatabase::Request::fetchRecords, offline);
        MacDeviceStore& store = makeStore();
        store.sync(false);
        EXPECT_EQ(store.statusText(), text(c.status));
        EXPECT_FALSE(store.isSyncing());
    }
}

// The status line and the diagnostics say what went wrong in a sentence; the statement and the
// database's own words stay in the console line.
TEST_F(DeviceStoreTest, CloudFailuresReadAsSentencesWhileTheConsoleKeepsTheDetails)
{
    const QString statement
        = QStringLiteral("The cloud database failed (INSERT INTO records (name, type) VALUES (?1, ?2)): ");
    const struct {
        CloudFailure failure;
        const char* detail;
        const char* sentence;
    } cases[] = {
        {CloudFailure::readOnly, "attempt to write a readonly database", "The cloud database is read-only"},
        {CloudFailure::damaged, "file is not a database", "The cloud database is damaged"},
        {CloudFailure::busy, "database is locked", "The cloud database is busy"},
        {CloudFailure::notFound, "unable to open database file", "The cloud database cannot be found"},
        {CloudFailure::unreachable, "connection refused", "The cloud server cannot be reached"},
        {CloudFailure::failed, "disk I/O error", "The cloud database failed"},
        {CloudFailure::refused, "permission denied for table vimo_fields", "The cloud server refused this change"},
        {CloudFailure::unspecified, "The network is down", nullptr}, // already a sentence: shown as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        const QString description
            = c.sentence ? statement + QString::fromLatin1(c.detail) : QString::fromLatin1(c.detail);
        const QString sentence = c.sentence ? QString::fromLatin1(c.sentence) : description;
        const CloudError error(CloudErrorCode::serviceUnavailable, description, c.failure);
        freshCloud();
        test::ConsoleCapture console;
        database->failRecord(FakeCloudDatabase::Request::modifyRecords, kThisComputer, error);
        MacDeviceStore& store = makeStore();
        store.sync(false);
        EXPECT_EQ(store.statusText(), u"Cloud waiting: Studio: " + sentence);
        EXPECT_TRUE(console.lines().contains(u"🟡 [SYNC] CloudKit upload failed: " + description))
            << console.lines().join(u'\n').toStdString();

        // The directory cannot be read: for the sync's fetch and twice for the diagnostics.
        database->failRequests(FakeCloudDatabase::Request::fetchRecord, error, 3);
        store.sync(true);
        EXPECT_EQ(store.statusText(), u"Cloud waiting: " + sentence);
        EXPECT_EQ(store.diagnostics().lastError, sentence);
    }
}

// A name from outside reaches a text that leaves our own drawing cleaned and capped; the list keeps
// it as received.
TEST_F(DeviceStoreTest, AnAccessoryNameInTheStatusLosesItsHiddenControls)
{
    const QString hostile = QStringLiteral("AirPods\x1b[31mRED\u202Eevil\u0007") + QString(100, u'x');
    setAccessories({{hostile, 70}});
    database->failRecord(FakeCloudDatabase::Request::modifyRecords, accessoryID(1),
        CloudError(CloudErrorCode::networkFailure, QStringLiteral("The network is down")), 2);
    MacDeviceStore& store = makeStore();
    store.sync(false);
    const QString visible = QStringLiteral("AirPods[31mREDevil");
    EXPECT_EQ(store.statusText(),
        u"Cloud waiting: " + visible + QString(64 - visible.size(), u'x') + u": The network is down");
    EXPECT_EQ(store.devices().first().name, hostile); // kept as received
}

TEST_F(DeviceStoreTest, OnlyASuccessfulUploadIsRememberedWithTheSyncsStartTime)
{
    MacDeviceStore& store = makeStore();
    database->failRecord(FakeCloudDatabase::Request::modifyRecords, kThisComputer,
        CloudError(CloudErrorCode::serviceUnavailable, QStringLiteral("busy")));
    store.sync(false);
    clock.advance(30);
    store.sync(false); // the failed one is still a candidate
    EXPECT_EQ(uploadedIds().size(), 2);
    clock.advance(300);
    store.sync(false); // remembered at the second sync's start: 300 s ago
    EXPECT_EQ(uploadedIds().size(), 2);
    clock.advance(1);
    store.sync(false);
    EXPECT_EQ(uploadedIds().size(), 3);
}

TEST_F(DeviceStoreTest, OnlyAForcedSyncRenewsTheDiagnostics)
{
    MacDeviceStore& store = makeStore();
    QSignalSpy renewed(&store, &MacDeviceStore::diagnosticsChanged);
    store.sync(false);
    EXPECT_EQ(renewed.count(), 0);
    store.sync(true);
    EXPECT_EQ(renewed.count(), 1);
    EXPECT_EQ(store.diagnostics().accountStatus, QStringLiteral("available"));
    EXPECT_EQ(store.diagnostics().lastDirectoryCount, 1);
    EXPECT_EQ(uploadedIds().size(), 2) << "forced: uploaded again although unchanged";

    store.refreshDiagnostics();
    EXPECT_EQ(renewed.count(), 2);
}

// Apply

TEST_F(DeviceStoreTest, ApplyMergesExpiresDropsDuplicatesAndSortsNewestFirst)
{
    const auto at = [](double age) { return kStart - age; };
    DevicePersistence(defaults.standard())
        .save({device(kThisComputer, at(40 * kDay), 90, DeviceType::mac, QStringLiteral("Studio")),
            device(QStringLiteral("PHONE"), at(600), 40, DeviceType::iPhone, QStringLiteral("Phone")),
            device(accessoryID(1), at(30 * kDay + 1), 20)});
    MacDeviceStore& store = makeStore();
    const DeviceList fetched{
        device(QStringLiteral("PHONE"), at(60), 35, DeviceType::iPhone, QStringLiteral("Phone")),
        device(QStringLiteral("WATCH-OLD"), at(30 * kDay + 1), 50, DeviceType::appleWatch, QStringLiteral("Watch")),
        device(QStringLiteral("WATCH-EDGE"), at(30 * kDay), 50, DeviceType::appleWatch, QStringLiteral("Watch 2")),
        device(QStringLiteral("PAD-NEW"), at(10), 70, DeviceType::iPad, QStringLiteral("Pad")),
        device(QStringLiteral("PAD-STALE"), at(900), 60, DeviceType::iPad, QStringLiteral("Pad")),
        device(QStringLiteral("PHONE-2"), at(60), 80, DeviceType::iPhone, QStringLiteral("Other Phone")),
    };
    store.apply(fetched);

    EXPECT_EQ(idsOf(store.devices()),
        (QStringList{QStringLiteral("PAD-NEW"), QStringLiteral("PHONE"), QStringLiteral("PHONE-2"),
            QStringLiteral("WATCH-EDGE"), kThisComputer}));
    EXPECT_EQ(store.devices().at(1).batteryLevel, 35);
    EXPECT_EQ(deletedIds(), (QStringList{accessoryID(1), QStringLiteral("WATCH-OLD"), QStringLiteral("PAD-STALE")}));
    EXPECT_EQ(savedList(), store.devices());
    EXPECT_EQ(widgetCache(), store.devices());
}

// However many devices the cloud lists, the list kept here stays savable: this computer's reading,
// however old, and the newest others within the budget, with one line for each fetch that leaves
// some out.
TEST_F(DeviceStoreTest, TheKeptListHoldsThisComputerAndTheNewestDevicesWithinItsBudget)
{
    // Every one of the same size, and of its own name, so that none is a stale duplicate.
    const auto large = [](int i) {
        const QString number = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        DeviceSnapshot d = device(QStringLiteral("DEVICE-") + number, kStart - 60 - i, 50, DeviceType::iPhone,
            QString(995, QChar(u'n')) + number);
        d.detail = QString(1000, QChar(u'd'));
        d.seenOn = QString(1000, QChar(u's'));
        return d;
    };
    const DeviceSnapshot own = device(kThisComputer, kStart - 10 * kDay, 80, DeviceType::mac, QStringLiteral("Studio"));
    // The bytes each adds to the saved list: its object and a comma.
    const qsizetype ownSize = encodeDeviceList({own}).size() - 1;
    const qsizetype largeSize = encodeDeviceList({large(0)}).size() - 1;
    const int fitting = int((kDeviceListBudget - 1 - ownSize) / largeSize);
    ASSERT_GT(fitting, 100);

    for (const int fetchedOthers : {fitting - 1, fitting, fitting + 1, 3 * fitting, 10}) {
        SCOPED_TRACE(fetchedOthers);
        DeviceList fetched;
        for (int i = fetchedOthers - 1; i >= 0; --i) // oldest first: the store sorts
            fetched.append(large(i));
        fetched.append(own);
        test::ConsoleCapture console;
        store.reset();
        DevicePersistence(defaults.standard()).save({});
        makeStore().apply(fetched);

        const int kept = std::min(fetchedOthers, fitting);
        ASSERT_EQ(store->devices().size(), kept + 1);
        EXPECT_EQ(store->devices().last(), own);
        for (int i = 0; i < kept; ++i)
            ASSERT_EQ(store->devices().at(i).id, large(i).id) << i;
        EXPECT_LE(encodeDeviceList(savedList()).size(), kDeviceListBudget);
        EXPECT_EQ(savedList(), store->devices());
        EXPECT_EQ(widgetCache(), store->devices());
        EXPECT_EQ(console.lines().filter(QStringLiteral("Kept the newest")).size(), fetchedOthers > fitting ? 1 : 0)
            << console.lines().join(u'\n').toStdString();

        // The next fetch brings the same devices again: one line again, and nothing more kept.
        store->apply(fetched);
        EXPECT_EQ(store->devices().size(), kept + 1);
        EXPECT_EQ(console.lines().filter(QStringLiteral("Kept the newest")).size(), fetchedOthers > fitting ? 2 : 0);
    }
}

// A clock years ahead never keeps a reading for good; one somewhat fast loses nothing. A phone read
// just now confirms this computer's clock.
TEST_F(DeviceStoreTest, ReadingsDatedFarFromNowEitherWayExpire)
{
    const struct {
        const char* what;
        double age;
        bool kept;
    } cases[] = {
        {"30 days old", 30 * kDay, true},
        {"a second more", 30 * kDay + 1, false},
        {"an hour ahead", -3'600, true},
        {"30 days ahead", -30 * kDay, true},
        {"a second more ahead", -30 * kDay - 1, false},
        {"10 years ahead", -10 * 365 * kDay, false},
    };
    MacDeviceStore& store = makeStore();
    const DeviceSnapshot phone = device(QStringLiteral("PHONE"), kStart - 60, 40, DeviceType::iPhone);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QString::fromLatin1(c.what);
        store.apply({device(id, kStart - c.age, 50, DeviceType::iPhone, id), phone});
        EXPECT_EQ(idsOf(store.devices()).contains(id), c.kept);
        EXPECT_EQ(deletedIds().contains(id), !c.kept);
    }
}

// Each fetched device meets its own entry, wherever that is, and a device fetched twice is one entry.
TEST_F(DeviceStoreTest, ApplyMergesEachFetchedDeviceIntoItsOwnEntry)
{
    const auto at = [](double age) { return kStart - age; };
    const auto named = [&](const char* id, double age, qint64 level) {
        return device(QString::fromLatin1(id), at(age), level, DeviceType::iPhone, QString::fromLatin1(id));
    };
    DevicePersistence(defaults.standard()).save({named("A", 300, 10), named("B", 200, 20), named("C", 100, 30)});
    MacDeviceStore& store = makeStore();
    store.apply({named("C", 5, 31), named("D", 50, 40), named("A", 400, 11), named("D", 20, 41), named("B", 10, 21)});

    EXPECT_EQ(idsOf(store.devices()),
        (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("A")}));
    QList<qint64> levels;
    for (const DeviceSnapshot& d : store.devices())
        levels.append(d.batteryLevel);
    EXPECT_EQ(levels, (QList<qint64>{31, 21, 41, 10})); // A's fetched reading is older than the stored one
}

// Hundreds of devices that stopped publishing long ago: their records leave the cloud in one
// request and their names the directory in one save, which wakes the other computers once. One
// record that cannot be deleted stays listed; the rest go all the same.
TEST_F(DeviceStoreTest, ExpiredDevicesLeaveTheCloudInOneRequestAndTheDirectoryInOneSave)
{
    QStringList expired;
    for (int i = 0; i < 500; ++i) {
        expired.append(QStringLiteral("OLD-%1").arg(i));
        putCloudDevice(device(expired.last(), kStart - 40 * kDay, 50, DeviceType::iPhone, expired.last()));
    }
    const DeviceSnapshot phone
        = device(QStringLiteral("PHONE"), kStart - 60, 40, DeviceType::iPhone, QStringLiteral("Phone"));
    putCloudDevice(phone);
    const QString stuck = expired.at(250);
    database->failRecord(FakeCloudDatabase::Request::modifyRecords, stuck,
        CloudError(CloudErrorCode::serviceUnavailable, QStringLiteral("busy")));
    MacDeviceStore& store = makeStore();
    database->modifyCalls.clear();

    store.sync(true);
    QCoreApplication::processEvents();

    EXPECT_EQ(idsOf(store.devices()), (QStringList{kThisComputer, phone.id}));
    qsizetype deletion = -1;
    for (qsizetype i = 0; i < database->modifyCalls.size(); ++i) {
        if (!database->modifyCalls.at(i).recordNamesToDelete.isEmpty()) {
            EXPECT_EQ(deletion, -1) << "a second delete request";
            deletion = i;
        }
    }
    ASSERT_NE(deletion, -1);
    EXPECT_EQ(database->modifyCalls.at(deletion).recordNamesToDelete, expired);
    // After it, the directory alone is saved, once.
    ASSERT_EQ(database->modifyCalls.size(), deletion + 2);
    const QList<CloudRecord>& saved = database->modifyCalls.at(deletion + 1).recordsToSave;
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().recordName(), QStringLiteral("main"));
    EXPECT_EQ(DeviceRepository::deviceRecordNames(*database->storedRecord(QStringLiteral("main"))),
        (QStringList{stuck, phone.id, kThisComputer}));
}

TEST_F(DeviceStoreTest, AFailedDeleteRequestStillDropsTheDevicesHere)
{
    MacDeviceStore& store = makeStore();
    database->failRequests(
        FakeCloudDatabase::Request::modifyRecords, CloudError(CloudErrorCode::networkFailure, QStringLiteral("down")));
    const DeviceSnapshot phone = device(QStringLiteral("PHONE"), kStart - 60, 40, DeviceType::iPhone);
    store.apply(
        {device(QStringLiteral("A"), kStart - 31 * kDay), device(QStringLiteral("B"), kStart - 31 * kDay), phone});
    EXPECT_EQ(deletedIds(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(store.devices(), DeviceList{phone});
}

TEST_F(DeviceStoreTest, ApplyHandsTheListToTheAlerts)
{
    // This computer is the device in use, so the alerts warn about the low phone.
    database->putRecord(CloudRecord(QString::fromLatin1(LowBatteryAlerts::kRecordType),
        QString::fromLatin1(LowBatteryAlerts::kRecordName),
        {{QString::fromLatin1(LowBatteryAlerts::kActiveDeviceField), kThisComputer},
            {QString::fromLatin1(LowBatteryAlerts::kActiveAtField), CloudDate{kStart - 10}}}));
    MacDeviceStore& store = makeStore();
    store.apply({device(kThisComputer, kStart, 80, DeviceType::mac),
        device(QStringLiteral("PHONE"), kStart - 60, 5, DeviceType::iPhone)});
    ASSERT_EQ(notifications.added.size(), 1);
    EXPECT_EQ(notifications.added.first().content.userInfo.value(QStringLiteral("deviceID")), QStringLiteral("PHONE"));
}

TEST_F(DeviceStoreTest, WhatFellDueWhileNothingCouldBePostedIsPostedOnceItCanBe)
{
    database->putRecord(CloudRecord(QString::fromLatin1(LowBatteryAlerts::kRecordType),
        QString::fromLatin1(LowBatteryAlerts::kRecordName),
        {{QString::fromLatin1(LowBatteryAlerts::kActiveDeviceField), kThisComputer},
            {QString::fromLatin1(LowBatteryAlerts::kActiveAtField), CloudDate{kStart - 10}}}));
    MacDeviceStore& store = makeStore();
    // An evaluation with nothing due, then posting lost for less than the time between two.
    store.apply({device(kThisComputer, kStart, 80, DeviceType::mac)});
    notifications.setCanPost(false);
    clock.advance(10);
    store.apply({device(kThisComputer, kStart, 80, DeviceType::mac),
        device(QStringLiteral("PHONE"), kStart - 60, 5, DeviceType::iPhone)});
    EXPECT_TRUE(notifications.added.isEmpty());
    clock.advance(10);
    notifications.setCanPost(true);
    ASSERT_EQ(notifications.added.size(), 1);
    EXPECT_EQ(notifications.added.first().identifier, QStringLiteral("vimo-low-PHONE"));
}

// Removal and the two lists

TEST_F(DeviceStoreTest, RemovalSparesThisComputerAndKeepsTheUploadMemory)
{
    setAccessories({{QStringLiteral("AirPods Pro"), 70}});
    MacDeviceStore& store = makeStore();
    store.sync(false);
    const DeviceList before = store.devices();

    store.removeDevice(*store.thisMac());
    EXPECT_EQ(store.devices(), before);
    EXPECT_TRUE(deletedIds().isEmpty());

    store.removeDevice(before.first());
    EXPECT_EQ(idsOf(store.devices()), QStringList{kThisComputer});
    EXPECT_EQ(savedList(), store.devices());
    EXPECT_EQ(widgetCache(), store.devices());
    EXPECT_EQ(deletedIds(), QStringList{accessoryID(1)});

    // Still connected: read again and put in front, but not uploaded again within 300 s.
    clock.advance(30);
    store.sync(false);
    EXPECT_EQ(idsOf(store.devices()), (QStringList{accessoryID(1), kThisComputer}));
    EXPECT_EQ(uploadedIds().size(), 2);
}

TEST_F(DeviceStoreTest, EveryOtherDeviceIsInExactlyOneOfTheTwoLists)
{
    const auto at = [](double age) { return kStart - age; };
    DevicePersistence(defaults.standard())
        .save({device(kThisComputer, at(0), 80, DeviceType::mac),
            device(QStringLiteral("PHONE"), at(60), 80, DeviceType::iPhone),
            device(QStringLiteral("PODS"), at(60), 80, DeviceType::airPods, QStringLiteral("AirPods Pro")),
            device(QStringLiteral("CANS"), at(60), 80, DeviceType::airPods, QStringLiteral("WH-1000XM4")),
            device(QStringLiteral("BOOM"), at(30), 80, DeviceType::airPods, QStringLiteral("Boom Speaker")),
            device(QStringLiteral("ODD"), at(60), 80, DeviceType::airPods, QStringLiteral("Buds"))});
    AccessoryTypeOverrides(defaults).setAccessoryTypeOverride(AccessoryType::headphones, QStringLiteral("CANS"));
    defaults.appGroup()->setValue(QString::fromLatin1(AccessoryTypeOverrides::kKey),
        defaults.appGroup()->string(QString::fromLatin1(AccessoryTypeOverrides::kKey)).value() + u";ODD=bogus");
    const MacDeviceStore& store = makeStore();

    EXPECT_EQ(idsOf(store.mainDevices(QString())),
        (QStringList{QStringLiteral("PHONE"), QStringLiteral("PODS"), QStringLiteral("CANS")}));
    EXPECT_EQ(idsOf(store.otherAccessories(QString())), (QStringList{QStringLiteral("BOOM"), QStringLiteral("ODD")}));
    // The saved order puts its cards first in both.
    EXPECT_EQ(idsOf(store.mainDevices(QStringLiteral("CANS,ODD"))),
        (QStringList{QStringLiteral("CANS"), QStringLiteral("PHONE"), QStringLiteral("PODS")}));
    EXPECT_EQ(idsOf(store.otherAccessories(QStringLiteral("CANS,ODD"))),
        (QStringList{QStringLiteral("ODD"), QStringLiteral("BOOM")}));
}

// Events: pushes, wakes and connections

// A push inside the 5 s window waits for its end rather than being dropped; one waiting push
// stands for every push that comes meanwhile.
TEST_F(DeviceStoreTest, APushWithin5SecondsOfTheLastAcceptedOneWaitsForTheEndOfTheWindow)
{
    putCloudDevice(device(QStringLiteral("PHONE"), kStart, 50, DeviceType::iPhone));
    const struct {
        std::vector<double> later; // pushes after the first one, in seconds since it
        int fetchesAtOnce;         // fetches by the time of the last of them
        int fetchesInTheEnd;       // fetches once every window has run out
    } cases[] = {
        {{4.9}, 0, 1},
        {{5.0}, 0, 1},
        {{5.1}, 1, 1},
        {{1, 2, 4.9}, 0, 1},
        {{1, 5.5}, 1, 2}, // the waiting push is taken at 5.0 and restarts the window there
        {{1, 10.1}, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.later.size() << " pushes, the last after " << c.later.back() << " s");
        waitForSaves();
        defaults.standard().removeValue(QString::fromLatin1(DevicePersistence::kStorageKey));
        const TimePoint first = clock.now();
        MacDeviceStore& store = makeStore();
        database->failRequests(FakeCloudDatabase::Request::fetchRecords,
            CloudError(CloudErrorCode::networkFailure, QStringLiteral("down")));
        store.handlePush(); // fails, yet opens the window
        EXPECT_EQ(store.statusText(), QStringLiteral("Preparing"));
        const int before = fetches();
        for (const double at : c.later) {
            timers.advance(first + at - clock.now());
            store.handlePush();
        }
        EXPECT_EQ(fetches() - before, c.fetchesAtOnce);
        timers.advance(60);
        EXPECT_EQ(fetches() - before, c.fetchesInTheEnd);
        EXPECT_EQ(idsOf(store.devices()), QStringList{QStringLiteral("PHONE")});
    }
}

// Time synchronisation corrects the wall clock while the store runs: its intervals are those of real
// time all the same.
TEST_F(DeviceStoreTest, AWallClockCorrectionNeitherHoldsBackNorHurriesPushesFetchesAndUploads)
{
    const struct {
        const char* what;
        double jump;
    } cases[] = {{"set back 2 h", -7'200}, {"set forward 2 h", 7'200}, {"set back 31 days", -31 * kDay},
        {"set forward 31 days", 31 * kDay}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshCloud();
        MacDeviceStore& store = makeStore();
        store.sync(false); // uploads and fetches: both windows start here
        store.handlePush();
        ASSERT_EQ(uploadedIds().size(), 1);

        clock.jumpWallClock(c.jump);
        putCloudDevice(device(QStringLiteral("PHONE"), clock.now(), 50, DeviceType::iPhone));
        timers.advance(1);
        store.handlePush();
        timers.advance(5);
        EXPECT_EQ(idsOf(store.mainDevices(QString())), QStringList{QStringLiteral("PHONE")}) << "the push";

        const int fetchesBefore = fetches();
        timers.advance(114); // 120 s since the sync's fetch
        store.sync(false);
        EXPECT_EQ(fetches(), fetchesBefore);
        timers.advance(1);
        store.sync(false);
        EXPECT_EQ(fetches(), fetchesBefore + 1);

        timers.advance(179); // 300 s since the upload
        store.sync(false);
        EXPECT_EQ(uploadedIds().size(), 1);
        timers.advance(1);
        store.sync(false);
        EXPECT_EQ(uploadedIds().size(), 2);
    }
}

TEST_F(DeviceStoreTest, PushesAreRegisteredOnceTheCloudAnswers)
{
    test::ConsoleCapture console;
    database->failRequests(FakeCloudDatabase::Request::registerForPushes,
        CloudError(CloudErrorCode::serviceUnavailable, QStringLiteral("The cloud file cannot be opened")));
    database->failRequests(FakeCloudDatabase::Request::fetchRecord,
        CloudError(CloudErrorCode::serviceUnavailable, QStringLiteral("still closed")));
    MacDeviceStore& store = makeStore();
    store.registerForPushes();
    const auto registrations = [&] { return database->requestCount(FakeCloudDatabase::Request::registerForPushes); };
    EXPECT_EQ(registrations(), 1);
    const QString unavailable
        = QStringLiteral("🟡 [SYNC] Remote notifications unavailable: The cloud file cannot be opened");
    EXPECT_EQ(console.lines(), QStringList{unavailable});

    store.sync(true); // the cloud still fails: nothing is asked again
    EXPECT_EQ(registrations(), 1);
    store.sync(true); // the cloud answers: pushes are asked for now, and only now
    EXPECT_EQ(store.statusText(), text("Synced • 1 devices"));
    EXPECT_EQ(registrations(), 2);
    store.sync(true);
    store.registerForPushes();
    EXPECT_EQ(registrations(), 2);
    EXPECT_EQ(console.lines().count(unavailable), 1); // said once
}

TEST_F(DeviceStoreTest, APushFetchLeavesTheSyncsBookkeepingAlone)
{
    putCloudDevice(device(QStringLiteral("PHONE"), kStart, 50, DeviceType::iPhone));
    MacDeviceStore& store = makeStore();
    store.sync(false);
    const QString status = store.statusText();
    clock.advance(60);
    store.handlePush();
    EXPECT_EQ(store.statusText(), status);
    EXPECT_FALSE(store.isSyncing());
    // The sync's own window still counts from its decision 60 s ago.
    const int before = fetches();
    clock.advance(60);
    store.sync(false);
    EXPECT_EQ(fetches(), before);
    clock.advance(1);
    store.sync(false);
    EXPECT_EQ(fetches(), before + 1);
}

TEST_F(DeviceStoreTest, AWakeDuringAHeldCloudJobSyncsAtOnceAndTheLastJobWritesTheStatus)
{
    MacDeviceStore& store = makeStore();
    store.start();
    database->hold(FakeCloudDatabase::Request::modifyRecords);
    timers.fireDue();
    ASSERT_TRUE(store.isSyncing());
    QSignalSpy syncs(&store, &MacDeviceStore::audioDebugChanged);

    clock.advance(10);
    wakes.wake();
    EXPECT_EQ(passedSyncs(syncs), 1);
    EXPECT_TRUE(store.isSyncing());
    EXPECT_EQ(database->waitingCount(), 2);

    database->failRequests(
        FakeCloudDatabase::Request::modifyRecords, CloudError(CloudErrorCode::networkFailure, QStringLiteral("late")));
    releaseCloud();
    EXPECT_FALSE(store.isSyncing());
    // The heartbeat's job failed first; the wake's forced one ended last, fine.
    EXPECT_EQ(store.statusText(), text("Synced • 1 devices"));
}

TEST_F(DeviceStoreTest, TwoConnectionsOneSecondApartSyncFourTimesButNotWhileAJobRuns)
{
    MacDeviceStore& store = makeStore();
    store.start();
    timers.fireDue();
    QSignalSpy syncs(&store, &MacDeviceStore::audioDebugChanged);
    connects.connectDevice();
    timers.advance(1);
    connects.connectDevice();

    timers.advance(3);
    EXPECT_EQ(passedSyncs(syncs), 1); // 4 s after the first
    database->hold(FakeCloudDatabase::Request::modifyRecords);
    setBattery(80); // the next sync uploads and holds
    timers.advance(1);
    EXPECT_EQ(passedSyncs(syncs), 2); // 4 s after the second
    timers.advance(15);
    EXPECT_EQ(passedSyncs(syncs), 2) << "20 s after the first: a job of 15 s runs";
    releaseCloud();
    timers.advance(1);
    EXPECT_EQ(passedSyncs(syncs), 3); // 20 s after the second
    timers.advance(60);
    EXPECT_EQ(passedSyncs(syncs), 5) << "only the heartbeat from here on";
}

TEST_F(DeviceStoreTest, AStoreDestroyedWhileItsJobsWaitIsLeftAlone)
{
    putCloudDevice(device(QStringLiteral("PHONE"), kStart, 50, DeviceType::iPhone));
    MacDeviceStore& store = makeStore();
    store.start();
    database->hold(FakeCloudDatabase::Request::fetchRecords);
    database->hold(FakeCloudDatabase::Request::accountStatus);
    timers.fireDue();
    store.handlePush();
    store.refreshDiagnostics();
    connects.connectDevice();
    ASSERT_EQ(database->waitingCount(), 3);
    this->store.reset();

    releaseCloud();
    timers.advance(60);
    EXPECT_EQ(savedList().size(), 1) << "only the one sync's list";
    EXPECT_EQ(timers.pendingCount(), 0);
}

TEST_F(DeviceStoreTest, AFailedSaveKeepsTheStoredListAndTheListInMemory)
{
    const DeviceList saved{device(QStringLiteral("PHONE"), kStart - 60, 40, DeviceType::iPhone)};
    DevicePersistence(defaults.standard()).save(saved);
    MacDeviceStore& store = makeStore();
    defaults.standardDomain.failWrites = true;
    store.sync(false);
    EXPECT_EQ(savedList(), saved);
    EXPECT_EQ(idsOf(store.devices()), (QStringList{kThisComputer, QStringLiteral("PHONE")}));

    defaults.standardDomain.failWrites = false;
    clock.advance(30);
    store.sync(false);
    EXPECT_EQ(savedList(), store.devices());
}

} // namespace
} // namespace vimo
