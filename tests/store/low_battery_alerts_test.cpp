#include "platform/cloud/sqlite_cloud_database.h"
#include "tests/fakes/console_capture.h"
#include "tests/store/alerts_fixture.h"
#include "tests/support/printers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

namespace vimo {
namespace {

using test::AlertsTest;
using test::device;
using test::kNow;
using test::kThisMac;
using Request = test::FakeCloudDatabase::Request;

using AlertsGates = AlertsTest;

TEST_F(AlertsGates, MarksNeedMoreThan180SecondsAndIgnoreTheEnabledSetting)
{
    defaults.standardDomain.setValue(QStringLiteral("vimo_low_battery_alerts_enabled"), false);
    const struct {
        double secondsLater;
        int writes;
    } cases[] = {{0, 1}, {100, 1}, {180, 1}, {181, 2}, {300, 2}, {362, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsLater);
        clock.advanceTo(kNow + c.secondsLater);
        alerts.markActive(kThisMac);
        QCoreApplication::processEvents();
        EXPECT_EQ(saves(), c.writes);
    }
    const auto stored = storedState();
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored->valueAs<QString>(QStringLiteral("activeDeviceID")), kThisMac);
    EXPECT_EQ(stored->valueAs<CloudDate>(QStringLiteral("activeAt"))->time, kNow + 362);
}

TEST_F(AlertsGates, AFailedMarkStillUsesItsWindow)
{
    database->failRequests(Request::fetchRecord, CloudError(CloudErrorCode::networkFailure, QStringLiteral("offline")));
    alerts.markActive(kThisMac);
    clock.advance(100);
    alerts.markActive(kThisMac);
    EXPECT_EQ(database->requestCount(Request::fetchRecord), 1);
    clock.advance(81);
    alerts.markActive(kThisMac);
    EXPECT_EQ(saves(), 1);
}

TEST_F(AlertsGates, EvaluationsNeedMoreThan60SecondsEvenWhenTheRunEndedEarly)
{
    notifications.status = NotificationAuthorizationStatus::denied;
    const struct {
        double secondsLater;
        int runs;
    } cases[] = {{0, 1}, {30, 1}, {60, 1}, {61, 2}, {121, 2}, {122, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsLater);
        clock.advanceTo(kNow + c.secondsLater);
        evaluate({thisMac()});
        EXPECT_EQ(notifications.statusCalls, c.runs);
    }
    EXPECT_EQ(database->requestCount(Request::fetchRecord), 0);
}

TEST_F(AlertsGates, AWallClockCorrectionNeitherStopsNorHurriesMarksAndEvaluations)
{
    notifications.status = NotificationAuthorizationStatus::denied;
    const struct {
        const char* what;
        double jump;
    } cases[] = {{"set back 2 h", -7'200}, {"set forward 2 h", 7'200}, {"set back 31 days", -31 * 86'400.0},
        {"set forward 31 days", 31 * 86'400.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LowBatteryAlerts running{{database, notifications, defaults, appearance, clock}};
        const auto evaluate = [&] { test::runTask(running.evaluate({thisMac()}, kThisMac)); };
        running.markActive(kThisMac);
        evaluate();
        QCoreApplication::processEvents();
        const int writes = saves();
        const int runs = notifications.statusCalls;

        clock.jumpWallClock(c.jump);
        clock.advance(60);
        evaluate();
        EXPECT_EQ(notifications.statusCalls, runs);
        clock.advance(1);
        evaluate();
        EXPECT_EQ(notifications.statusCalls, runs + 1);

        clock.advance(119); // 180 s since the mark
        running.markActive(kThisMac);
        QCoreApplication::processEvents();
        EXPECT_EQ(saves(), writes);
        clock.advance(1);
        running.markActive(kThisMac);
        QCoreApplication::processEvents();
        EXPECT_EQ(saves(), writes + 1);
    }
}

TEST_F(AlertsGates, WhileNothingCanBePostedThisComputerNeitherClaimsTheElectionNorUsesTheWindows)
{
    electThisMac();
    const DeviceList devices{thisMac(), phone(QStringLiteral("P"), 5)};
    notifications.setCanPost(false);
    alerts.markActive(kThisMac);
    QCoreApplication::processEvents();
    evaluate(devices);
    EXPECT_EQ(saves(), 0);
    EXPECT_EQ(notifications.statusCalls, 0);

    notifications.setCanPost(true);
    alerts.markActive(kThisMac);
    QCoreApplication::processEvents();
    EXPECT_EQ(saves(), 1);
    evaluate(devices);
    EXPECT_EQ(postedIdentifiers(), QStringList{QStringLiteral("vimo-low-P")});
}

TEST_F(AlertsGates, DisabledAlertsDoNotEvaluateAndDoNotUseTheWindow)
{
    defaults.standardDomain.setValue(QStringLiteral("vimo_low_battery_alerts_enabled"), false);
    evaluate({thisMac()});
    EXPECT_EQ(notifications.statusCalls, 0);
    defaults.standardDomain.setValue(QStringLiteral("vimo_low_battery_alerts_enabled"), QStringLiteral("no"));
    evaluate({thisMac()}); // not a boolean: enabled
    EXPECT_EQ(notifications.statusCalls, 1);
}

TEST_F(AlertsGates, AnOverlappingEvaluationReturnsAtOnce)
{
    electThisMac();
    database->hold(Request::fetchRecord);
    auto first = alerts.evaluate({thisMac(), phone(QStringLiteral("P"), 5)}, kThisMac);
    EXPECT_TRUE(alerts.isEvaluating());
    clock.advance(120);
    evaluate({thisMac(), phone(QStringLiteral("P"), 5)});
    EXPECT_EQ(notifications.statusCalls, 1);
    database->release();
    test::runTask(std::move(first));
    EXPECT_FALSE(alerts.isEvaluating());
    EXPECT_EQ(postedIdentifiers(), QStringList{QStringLiteral("vimo-low-P")});
}

TEST_F(AlertsTest, EveryWayOutOfARunClearsIsEvaluating)
{
    const CloudError failure(CloudErrorCode::serviceUnavailable, QStringLiteral("down"));
    const DeviceList lowPhone{thisMac(), phone(QStringLiteral("P"), 5)};
    const struct {
        const char* exit;
        std::function<void(AlertsTest&)> arrange;
        DeviceList devices;
    } cases[] = {
        {"permission denied", [](AlertsTest& t) { t.notifications.status = NotificationAuthorizationStatus::denied; },
            lowPhone},
        {"status failed", [](AlertsTest& t) { t.notifications.failStatus = true; }, lowPhone},
        {"fetch failed", [&](AlertsTest& t) { t.database->failRequests(Request::fetchRecord, failure); }, lowPhone},
        {"not elected", [](AlertsTest& t) { t.putAlertState(QStringLiteral("P"), 10); }, lowPhone},
        {"nothing to do", [](AlertsTest& t) { t.electThisMac(); }, {thisMac()}},
        {"save failed",
            [&](AlertsTest& t) {
                t.electThisMac();
                t.database->failRequests(Request::modifyRecords, failure);
            },
            lowPhone},
        {"posted and saved", [](AlertsTest& t) { t.electThisMac(); }, lowPhone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exit);
        clock.advance(61);
        notifications.status = NotificationAuthorizationStatus::authorized;
        notifications.failStatus = false;
        c.arrange(*this);
        const int statusCallsBefore = notifications.statusCalls;
        evaluate(c.devices);
        EXPECT_EQ(notifications.statusCalls, statusCallsBefore + 1) << "the run passed its gates";
        EXPECT_FALSE(alerts.isEvaluating());
    }
}

TEST(AlertsElection, ElectsTheMarkedDeviceWhileRecentElseTheNewestPhoneTabletOrComputer)
{
    const auto at = [](const char* id, double age, DeviceType type) {
        return device(QString::fromLatin1(id), kNow - age, 50, type);
    };
    const DeviceSnapshot mac = at("MAC", 0, DeviceType::mac);
    const DeviceSnapshot oldPhone = at("P-old", 500, DeviceType::iPhone);
    const DeviceSnapshot newPhone = at("P-new", 100, DeviceType::iPhone);
    const DeviceSnapshot padA = at("PAD-A", 50, DeviceType::iPad);
    const DeviceSnapshot padB = at("PAD-B", 20, DeviceType::iPad);
    const DeviceSnapshot padC = at("PAD-C", 20, DeviceType::iPad);
    const DeviceSnapshot watch = at("W", 0, DeviceType::appleWatch);
    const DeviceSnapshot buds = at("BUDS", 0, DeviceType::airPods);
    const DeviceSnapshot watchNamedMac = at("MAC", 0, DeviceType::appleWatch);
    const DeviceSnapshot phoneAhead = at("P-ahead", -10 * 365 * 86'400.0, DeviceType::iPhone);
    const DeviceSnapshot phoneSlightlyAhead = at("P-slightly-ahead", -300, DeviceType::iPhone);

    const struct {
        const char* what;
        DeviceList devices;
        std::optional<QString> activeID;
        std::optional<double> activeAge;
        std::optional<QString> elected;
    } cases[] = {
        {"marked 599 s ago", {oldPhone, newPhone, mac}, QStringLiteral("MAC"), 599, QStringLiteral("MAC")},
        {"marked 600 s ago", {oldPhone, newPhone, mac}, QStringLiteral("MAC"), 600, QStringLiteral("P-new")},
        {"marked in the future", {newPhone, mac}, QStringLiteral("MAC"), -300, QStringLiteral("MAC")},
        {"marked 600 s ahead", {newPhone, mac}, QStringLiteral("MAC"), -600, QStringLiteral("MAC")},
        {"marked 601 s ahead: by a clock that ran ahead", {newPhone, mac}, QStringLiteral("MAC"), -601,
            QStringLiteral("P-new")},
        {"marked two hours ahead", {newPhone, mac}, QStringLiteral("MAC"), -7'200, QStringLiteral("P-new")},
        {"mark without a time", {newPhone, mac}, QStringLiteral("MAC"), std::nullopt, QStringLiteral("P-new")},
        {"marked watch", {watch, padA, mac}, QStringLiteral("W"), 5, QStringLiteral("PAD-A")},
        {"marked accessory", {buds, mac}, QStringLiteral("BUDS"), 5, QStringLiteral("MAC")},
        {"marked device not listed", {mac, newPhone}, QStringLiteral("GONE"), 5, QStringLiteral("P-new")},
        {"first with the marked id decides", {watchNamedMac, mac, padA}, QStringLiteral("MAC"), 5,
            QStringLiteral("PAD-A")},
        {"latest iPad", {padA, padB, mac}, std::nullopt, std::nullopt, QStringLiteral("PAD-B")},
        {"equal times: first listed", {padC, padB}, std::nullopt, std::nullopt, QStringLiteral("PAD-C")},
        {"phones before tablets", {padB, oldPhone}, std::nullopt, std::nullopt, QStringLiteral("P-old")},
        {"a phone dated years ahead is not the newest", {phoneAhead, oldPhone}, std::nullopt, std::nullopt,
            QStringLiteral("P-old")},
        {"but still a phone when it is the only one", {phoneAhead, mac}, std::nullopt, std::nullopt,
            QStringLiteral("P-ahead")},
        {"one 300 s ahead is", {oldPhone, phoneSlightlyAhead}, std::nullopt, std::nullopt,
            QStringLiteral("P-slightly-ahead")},
        {"nobody to elect", {watch, buds}, std::nullopt, std::nullopt, std::nullopt},
        {"empty list", {}, QStringLiteral("MAC"), 5, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<TimePoint> activeAt = c.activeAge ? std::optional(kNow - *c.activeAge) : std::nullopt;
        EXPECT_EQ(LowBatteryAlerts::electAlerter(c.devices, c.activeID, activeAt, kNow), c.elected);
    }
}

TEST_F(AlertsTest, ThisComputerPostsOnlyWhenElected)
{
    putAlertState(std::nullopt, std::nullopt);
    const DeviceList devices{thisMac(), phone(QStringLiteral("P"), 5)};
    evaluate(devices);
    EXPECT_TRUE(notifications.added.isEmpty()); // the phone is the newest of the first type
    EXPECT_EQ(saves(), 0);

    putAlertState(kThisMac, 30);
    clock.advance(61);
    evaluate(devices);
    EXPECT_EQ(postedIdentifiers(), QStringList{QStringLiteral("vimo-low-P")});
}

// Another computer marked itself in use while its clock ran two hours ahead, then went away: this
// computer, the newest left, warns.
TEST_F(AlertsTest, AMarkFromAClockThatRanAheadDoesNotKeepTheElection)
{
    putAlertState(QStringLiteral("MAC-2"), -7'200);
    const DeviceSnapshot otherMac = device(QStringLiteral("MAC-2"), kNow - 900, 90, DeviceType::mac);
    const DeviceSnapshot buds = device(QStringLiteral("BUDS"), kNow - 60, 5, DeviceType::airPods);
    evaluate({thisMac(), otherMac, buds});
    EXPECT_EQ(postedIdentifiers(), QStringList{QStringLiteral("vimo-low-BUDS")});
}

TEST_F(AlertsTest, TheSharedThresholdIsCopiedBeforeTheElectionAndUsedInTheSameRun)
{
    const struct {
        const char* what;
        std::optional<CloudValue> recordThreshold;
        std::optional<DefaultsValue> storedBefore;
        std::optional<DefaultsValue> storedAfter;
        bool phoneAt25Posted;
    } cases[] = {
        {"30", CloudValue(qint64(30)), std::nullopt, DefaultsValue(qint64(30)), true},
        {"30.9 cut toward zero", CloudValue(30.9), std::nullopt, DefaultsValue(qint64(30)), true},
        {"10", CloudValue(qint64(10)), DefaultsValue(qint64(30)), DefaultsValue(qint64(10)), false},
        {"25 is not a choice", CloudValue(qint64(25)), DefaultsValue(qint64(30)), DefaultsValue(qint64(30)), true},
        {"a text", CloudValue(QStringLiteral("30")), std::nullopt, std::nullopt, false},
        {"none", std::nullopt, DefaultsValue(qint64(25)), DefaultsValue(qint64(25)), false}, // 25 reads as 20
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeUserDefaultsDomains fresh;
        if (c.storedBefore)
            fresh.standardDomain.setValue(QStringLiteral("vimo_low_battery_threshold"), *c.storedBefore);
        notifications.added.clear();
        LowBatteryAlerts own({database, notifications, fresh, appearance, clock});
        putAlertState(kThisMac, 10, std::nullopt, c.recordThreshold);
        test::runTask(own.evaluate({thisMac(), phone(QStringLiteral("P"), 25)}, kThisMac));
        EXPECT_EQ(fresh.standardDomain.value(QStringLiteral("vimo_low_battery_threshold")), c.storedAfter);
        EXPECT_EQ(notifications.added.size(), c.phoneAt25Posted ? 1 : 0);
    }

    putAlertState(QStringLiteral("P"), 10, std::nullopt, CloudValue(qint64(10)));
    clock.advance(61);
    evaluate({thisMac(), phone(QStringLiteral("P"), 25)});
    EXPECT_EQ(alerts.threshold(), 10) << "copied although another device is elected";
}

TEST_F(AlertsTest, CandidatesAreTheOtherRecentDevicesAtOrBelowTheThreshold)
{
    defaults.appGroupDomain.setValue(QStringLiteral("vimo_accessory_types"), QStringLiteral("SPK-CAR=car"));
    const auto accessory = [](const char* id, const char* name, double age) {
        return device(QString::fromLatin1(id), kNow - age, 5, DeviceType::airPods, QString::fromLatin1(name));
    };
    const auto withState = [](DeviceSnapshot d, DeviceBatteryState state) {
        d.batteryState = state;
        return d;
    };
    const struct {
        const char* what;
        DeviceSnapshot candidate;
        bool posted;
    } cases[] = {
        {"phone at the threshold", phone(QStringLiteral("P"), 20), true},
        {"phone above it", phone(QStringLiteral("P"), 21), false},
        {"empty phone", phone(QStringLiteral("P"), 0), true},
        {"no level", phone(QStringLiteral("P"), -1), false},
        {"charging", withState(phone(QStringLiteral("P"), 5), DeviceBatteryState::charging), false},
        {"full", withState(phone(QStringLiteral("P"), 5), DeviceBatteryState::full), false},
        {"unknown state", withState(phone(QStringLiteral("P"), 5), DeviceBatteryState::unknown), true},
        {"10,799 s old", phone(QStringLiteral("P"), 10, 10'799), true},
        {"10,800 s old", phone(QStringLiteral("P"), 10, 10'800), false},
        {"600 s ahead", phone(QStringLiteral("P"), 10, -600), true},
        {"601 s ahead: not now", phone(QStringLiteral("P"), 10, -601), false},
        {"10 years ahead", phone(QStringLiteral("P"), 10, -10 * 365 * 86'400.0), false},
        {"unknown type", device(QStringLiteral("U"), kNow, 5, DeviceType::unknown), false},
        {"watch", device(QStringLiteral("W"), kNow, 5, DeviceType::appleWatch), true},
        {"car 1,799 s old", accessory("CAR", "Tesla Model 3", 1'799), true},
        {"car 1,800 s old", accessory("CAR", "Tesla Model 3", 1'800), false},
        {"car by the user's choice", accessory("SPK-CAR", "Boom Speaker", 1'800), false},
        {"headphones 5,000 s old", accessory("HP", "WH-1000XM5", 5'000), true},
        {"this computer", thisMac(5), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        notifications.added.clear();
        electThisMac();
        DeviceList devices{c.candidate};
        if (c.candidate.id != kThisMac)
            devices.append(thisMac());
        LowBatteryAlerts fresh({database, notifications, defaults, appearance, clock}); // its own gates, same time
        test::runTask(fresh.evaluate(devices, kThisMac));
        EXPECT_EQ(notifications.added.size(), c.posted ? 1 : 0);
    }
}

TEST_F(AlertsTest, OnlyTheFirstReadingOfAnIDCounts)
{
    DeviceSnapshot charging = phone(QStringLiteral("P"), 5);
    charging.batteryState = DeviceBatteryState::charging;
    electThisMac();
    evaluate({thisMac(), charging, phone(QStringLiteral("P"), 5)});
    EXPECT_TRUE(notifications.added.isEmpty());

    clock.advance(61);
    evaluate({thisMac(), phone(QStringLiteral("Q"), 5), phone(QStringLiteral("Q"), 7)});
    EXPECT_EQ(postedIdentifiers(), QStringList{QStringLiteral("vimo-low-Q")});
    EXPECT_EQ(storedAlerted(), (AlertedLevels{{QStringLiteral("Q"), 5}}));
}

TEST_F(AlertsTest, WarnedDevicesAreReArmedOnceTheyChargeOrRiseClearlyAboveTheThreshold)
{
    const auto withState = [](DeviceSnapshot d, DeviceBatteryState state) {
        d.batteryState = state;
        return d;
    };
    const struct {
        const char* what;
        DeviceList others;
        bool rearmed;
    } cases[] = {
        {"still at T + 10", {phone(QStringLiteral("P"), 30)}, false},
        {"at T + 11", {phone(QStringLiteral("P"), 31)}, true},
        {"charging while low", {withState(phone(QStringLiteral("P"), 12), DeviceBatteryState::charging)}, true},
        {"full", {withState(phone(QStringLiteral("P"), 100), DeviceBatteryState::full)}, true},
        {"no longer listed", {phone(QStringLiteral("Q"), 90)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock.advance(61);
        const int savesBefore = saves();
        electThisMac(QStringLiteral("{\"P\":12,\"GONE\":3}"));
        evaluate(DeviceList{thisMac()} + c.others);
        EXPECT_TRUE(notifications.added.isEmpty());
        if (c.rearmed) {
            EXPECT_EQ(saves(), savesBefore + 1);
            EXPECT_EQ(storedAlerted(), (AlertedLevels{{QStringLiteral("GONE"), 3}}));
        } else {
            EXPECT_EQ(saves(), savesBefore) << "nothing changed, nothing saved";
        }
    }
}

TEST_F(AlertsTest, EachCandidateIsPostedInListOrderThenOneSaveRecordsThemAll)
{
    notifications.failAdds = true; // a refused notification still counts as posted
    electThisMac(QStringLiteral("{\"OLD\":9}"));
    evaluate({phone(QStringLiteral("C"), 7), thisMac(), phone(QStringLiteral("A"), 5),
        device(QStringLiteral("B"), kNow, 6, DeviceType::iPad)});

    EXPECT_EQ(postedIdentifiers(),
        (QStringList{QStringLiteral("vimo-low-C"), QStringLiteral("vimo-low-A"), QStringLiteral("vimo-low-B")}));
    ASSERT_EQ(database->modifyCalls.size(), 1);
    const CloudRecord& saved = database->modifyCalls[0].recordsToSave.at(0);
    EXPECT_EQ(saved.changedKeys(), QSet<QString>{QStringLiteral("alerted")});
    EXPECT_EQ(storedAlerted(),
        (AlertedLevels{
            {QStringLiteral("A"), 5}, {QStringLiteral("B"), 6}, {QStringLiteral("C"), 7}, {QStringLiteral("OLD"), 9}}));

    clock.advance(61);
    evaluate({phone(QStringLiteral("C"), 7), thisMac(), phone(QStringLiteral("A"), 5)});
    EXPECT_EQ(notifications.added.size(), 3) << "warned devices are not warned about again";
    EXPECT_EQ(database->modifyCalls.size(), 1);
}

TEST_F(AlertsTest, PostsOneAtATime)
{
    electThisMac();
    notifications.holdAdds = true;
    auto run = alerts.evaluate({thisMac(), phone(QStringLiteral("A"), 5), phone(QStringLiteral("B"), 5)}, kThisMac);
    EXPECT_EQ(notifications.added.size(), 1);
    EXPECT_EQ(notifications.waitingCount(), 1);
    notifications.release(); // the first add resumes from the event loop; the second one then waits
    const QDeadlineTimer deadline(5'000);
    while (notifications.added.size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents();
    EXPECT_EQ(notifications.added.size(), 2);
    EXPECT_EQ(saves(), 0);
    notifications.holdAdds = false;
    notifications.release();
    test::runTask(std::move(run));
    EXPECT_EQ(saves(), 1);
}

TEST(AlertsRecord, AlertedReadsAsAnObjectOfIntegersOrNothing)
{
    const auto record = [](std::optional<CloudValue> alerted) {
        CloudRecord r(QStringLiteral("AlertState"), QStringLiteral("alerts-main"));
        if (alerted)
            r.setValue(QStringLiteral("alerted"), *alerted);
        return r;
    };
    const AlertedLevels one{{QStringLiteral("A"), 80}};
    const struct {
        const char* what;
        std::optional<CloudValue> stored;
        AlertedLevels expected;
    } cases[] = {
        {"absent", std::nullopt, {}},
        {"not a text", CloudValue(qint64(3)), {}},
        {"not JSON", CloudValue(QStringLiteral("{\"A\":")), {}},
        {"an array", CloudValue(QStringLiteral("[80]")), {}},
        {"integers", CloudValue(QStringLiteral("{\"A\":80}")), one},
        {"integral number", CloudValue(QStringLiteral("{\"A\":80.0}")), one},
        {"a fraction", CloudValue(QStringLiteral("{\"A\":80,\"B\":80.5}")), {}},
        {"a text value", CloudValue(QStringLiteral("{\"A\":\"80\"}")), {}},
        {"a boolean value", CloudValue(QStringLiteral("{\"A\":80,\"B\":true}")), {}},
        {"negative", CloudValue(QStringLiteral("{\"A\":-1}")), {{QStringLiteral("A"), -1}}},
        {"empty object", CloudValue(QStringLiteral("{}")), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LowBatteryAlerts::decodeAlerted(record(c.stored)), c.expected);
    }

    const AlertedLevels awkward{{QStringLiteral("quo\"te\\back"), 5}, {QStringLiteral("ünï 📱"), 12}};
    EXPECT_EQ(LowBatteryAlerts::decodeAlerted(record(CloudValue(LowBatteryAlerts::encodeAlerted(awkward)))), awkward);
    EXPECT_EQ(LowBatteryAlerts::encodeAlerted({{QStringLiteral("A"), 5}, {QStringLiteral("B"), 60}}),
        QStringLiteral("{\"A\":5,\"B\":60}"));
    EXPECT_EQ(LowBatteryAlerts::encodeAlerted({}), QStringLiteral("{}"));
}

TEST_F(AlertsTest, FailuresWriteOneWarningLineEach)
{
    test::ConsoleCapture console;
    const CloudError down(CloudErrorCode::serviceUnavailable, QStringLiteral("The service is down"));

    database->failRequests(Request::fetchRecord, down);
    evaluate({thisMac()});
    clock.advance(61);
    electThisMac();
    database->failRequests(Request::modifyRecords, down);
    evaluate({thisMac(), phone(QStringLiteral("P"), 5)});
    database->failRequests(Request::fetchRecord, down);
    alerts.markActive(kThisMac);
    clock.advance(181);
    database->failRequests(Request::modifyRecords, down);
    alerts.markActive(kThisMac);
    QCoreApplication::processEvents();

    EXPECT_EQ(console.lines(),
        (QStringList{
            QStringLiteral("🟡 [SYNC] Low battery state unavailable: The service is down"),
            QStringLiteral("🟡 [SYNC] Low battery state not saved: The service is down"),
            QStringLiteral("🟡 [SYNC] Low battery state update failed: The service is down"),
            QStringLiteral("🟡 [SYNC] Low battery state update failed: The service is down"),
        }));
    EXPECT_TRUE(storedAlerted().empty()) << "not recorded, so a later run may warn again";
}

TEST_F(AlertsTest, AMissingRecordIsMadeByTheFirstWrite)
{
    alerts.markActive(kThisMac);
    QCoreApplication::processEvents();
    const auto stored = storedState();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->recordType(), QStringLiteral("AlertState"));
    EXPECT_EQ(stored->fields().keys(), (QStringList{QStringLiteral("activeAt"), QStringLiteral("activeDeviceID")}));
}

TEST_F(AlertsTest, AnOverlappingMarkAndEvaluationKeepEachOthersFields)
{
    // Both fetch the same copy and then wait to save; the one that started first saves first. Each
    // must save only its own fields, or the later save undoes the earlier one.
    for (const bool markFirst : {true, false}) {
        SCOPED_TRACE(markFirst ? "mark saves first" : "evaluation saves first");
        clock.advance(181);
        electThisMac(QStringLiteral("{\"OLD\":4}"), CloudValue(qint64(20)));
        database->hold(Request::modifyRecords);
        if (markFirst)
            alerts.markActive(QStringLiteral("OTHER-MAC"));
        auto run = alerts.evaluate({thisMac(), phone(QStringLiteral("P"), 5)}, kThisMac);
        if (!markFirst)
            alerts.markActive(QStringLiteral("OTHER-MAC"));
        EXPECT_EQ(database->waitingCount(), 2);
        database->release();
        test::runTask(std::move(run));
        QCoreApplication::processEvents();

        const auto stored = storedState();
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored->valueAs<QString>(QStringLiteral("activeDeviceID")), QStringLiteral("OTHER-MAC"));
        EXPECT_EQ(*stored->valueAs<qint64>(QStringLiteral("threshold")), 20);
        EXPECT_EQ(storedAlerted(), (AlertedLevels{{QStringLiteral("OLD"), 4}, {QStringLiteral("P"), 5}}));
    }
}

TEST(AlertsOnSqlite, TwoDevicesSharingTheFileKeepEachOthersFields)
{
    const test::ScopedTemporaryFolder temporary;
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cloud.sqlite"));
    const auto thisComputer = std::make_shared<SqliteCloudDatabase>(path);
    SqliteCloudDatabase otherDevice(path);

    CloudRecord written(QStringLiteral("AlertState"), QStringLiteral("alerts-main"));
    written.setValue(QStringLiteral("threshold"), qint64(30));
    written.setValue(QStringLiteral("activeDeviceID"), kThisMac);
    written.setValue(QStringLiteral("activeAt"), CloudDate{kNow - 300});
    test::runTask(otherDevice.modifyRecords({written}, {}));

    test::FakeClock clock(kNow);
    test::FakeNotificationCenter notifications;
    test::FakeUserDefaultsDomains defaults;
    const test::FakeAppearance appearance;
    LowBatteryAlerts alerts({thisComputer, notifications, defaults, appearance, clock});
    alerts.markActive(kThisMac); // its fetch and save run on workers while the evaluation runs
    test::runTask(alerts.evaluate(
        {device(kThisMac, kNow, 80, DeviceType::mac), device(QStringLiteral("P"), kNow - 60, 25, DeviceType::iPhone)},
        kThisMac));
    const auto stored = [&] { return test::runTask(otherDevice.fetchRecord(QStringLiteral("alerts-main"))); };
    const QDeadlineTimer deadline(10'000);
    while (stored().valueAs<CloudDate>(QStringLiteral("activeAt"))->time != kNow && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    const CloudRecord record = stored();
    EXPECT_EQ(*record.valueAs<qint64>(QStringLiteral("threshold")), 30);
    EXPECT_EQ(*record.valueAs<QString>(QStringLiteral("activeDeviceID")), kThisMac);
    EXPECT_EQ(record.valueAs<CloudDate>(QStringLiteral("activeAt"))->time, kNow);
    EXPECT_EQ(LowBatteryAlerts::decodeAlerted(record), (AlertedLevels{{QStringLiteral("P"), 25}}));
    EXPECT_EQ(defaults.standardDomain.integer(QStringLiteral("vimo_low_battery_threshold")), 30);
    EXPECT_EQ(notifications.added.size(), 1);
}

TEST_F(AlertsTest, SettingsAreReadForgivingly)
{
    const struct {
        std::optional<DefaultsValue> stored;
        int threshold;
    } thresholds[] = {
        {std::nullopt, 20},
        {qint64(10), 10},
        {qint64(20), 20},
        {qint64(30), 30},
        {qint64(25), 20},
        {qint64(0), 20},
        {30.0, 20},
        {QStringLiteral("30"), 20},
    };
    for (const auto& c : thresholds) {
        if (c.stored)
            defaults.standardDomain.setValue(QStringLiteral("vimo_low_battery_threshold"), *c.stored);
        else
            defaults.standardDomain.removeValue(QStringLiteral("vimo_low_battery_threshold"));
        EXPECT_EQ(alerts.threshold(), c.threshold);
    }
    EXPECT_TRUE(alerts.alertsEnabled());
    defaults.standardDomain.setValue(QStringLiteral("vimo_low_battery_alerts_enabled"), qint64(0));
    EXPECT_TRUE(alerts.alertsEnabled());
    defaults.standardDomain.setValue(QStringLiteral("vimo_low_battery_alerts_enabled"), false);
    EXPECT_FALSE(alerts.alertsEnabled());
}

} // namespace
} // namespace vimo
