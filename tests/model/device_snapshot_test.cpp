#include "model/device_snapshot.h"
#include "tests/support/device_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace vimo {
namespace {

using test::device;

TEST(DeviceEnumerations, StoredStringsAreTheCaseNamesInOrder)
{
    QStringList types, states, accessories;
    for (DeviceType t : allCases<DeviceType>())
        types.append(toString(t));
    for (DeviceBatteryState s : allCases<DeviceBatteryState>())
        states.append(toString(s));
    for (AccessoryType a : allCases<AccessoryType>())
        accessories.append(toString(a));
    EXPECT_EQ(types.join(u','), QStringLiteral("iPhone,iPad,mac,appleWatch,airPods,unknown"));
    EXPECT_EQ(states.join(u','), QStringLiteral("unknown,unplugged,charging,full"));
    EXPECT_EQ(
        accessories.join(u','), QStringLiteral("headphones,speaker,car,keyboard,mouse,gamepad,band,tvRemote,other"));

    EXPECT_EQ(enumFromString<DeviceType>(u"Mac"), std::nullopt);
    EXPECT_EQ(enumFromString<DeviceType>(u"airpods"), std::nullopt);
    EXPECT_EQ(enumFromString<AccessoryType>(u"tvremote"), std::nullopt);
    EXPECT_EQ(enumFromString<AccessoryType>(u"tvRemote"), AccessoryType::tvRemote);
}

TEST(DeviceSnapshotEquality, EveryFieldCounts)
{
    DeviceSnapshot base = device(QStringLiteral("a"), 10.5);
    base.detail = QStringLiteral("L 80%");
    const std::vector<std::function<void(DeviceSnapshot&)>> edits{
        [](DeviceSnapshot& d) { d.id += u'x'; },
        [](DeviceSnapshot& d) { d.name += u'x'; },
        [](DeviceSnapshot& d) { d.type = DeviceType::mac; },
        [](DeviceSnapshot& d) { d.batteryLevel += 1; },
        [](DeviceSnapshot& d) { d.batteryState = DeviceBatteryState::full; },
        [](DeviceSnapshot& d) { d.updatedAt += 0.001; },
        [](DeviceSnapshot& d) { d.systemVersion = QString(); },
        [](DeviceSnapshot& d) { d.appVersion = QStringLiteral("1.0"); },
        [](DeviceSnapshot& d) { d.detail.reset(); },
        [](DeviceSnapshot& d) { d.seenOn = QStringLiteral("Mac"); },
    };
    EXPECT_EQ(base, base);
    for (std::size_t i = 0; i < edits.size(); ++i) {
        DeviceSnapshot changed = base;
        edits[i](changed);
        EXPECT_NE(base, changed) << "field " << i + 1;
    }
}

DeviceSnapshot withDetail(
    DeviceSnapshot d, std::optional<QString> detail, DeviceBatteryState state = DeviceBatteryState::unplugged)
{
    d.detail = std::move(detail);
    d.batteryState = state;
    return d;
}

TEST(DeviceSnapshotMerge, TheNewerReadingWinsAndBorrowsAMissingLevelWithinSixHours)
{
    const QString parts = QStringLiteral("L 80% • R 78% • Case 55%");
    const QString connected = QStringLiteral("Connected to MacBook Air");
    const double noon = 800'000'000;
    const auto older = [&](double gap, qint64 level, std::optional<QString> detail) {
        return withDetail(device(QStringLiteral("pods"), noon - gap, level), std::move(detail));
    };
    const auto newer = [&](qint64 level, std::optional<QString> detail) {
        DeviceSnapshot d
            = withDetail(device(QStringLiteral("pods"), noon, level), std::move(detail), DeviceBatteryState::unknown);
        d.name = QStringLiteral("Newer name");
        d.seenOn = QStringLiteral("MacBook Air");
        return d;
    };
    struct Expect {
        qint64 level;
        DeviceBatteryState state;
        std::optional<QString> detail;
    };
    const struct {
        const char* what;
        DeviceSnapshot existing, incoming;
        Expect expected;
    } cases[] = {
        {"borrows level, state and parts detail", older(300, 80, parts), newer(-1, connected),
            {80, DeviceBatteryState::unplugged, parts}},
        {"borrows the parts detail when the newer has none", older(300, 80, parts), newer(-1, std::nullopt),
            {80, DeviceBatteryState::unplugged, parts}},
        {"keeps the newer's own detail", older(300, 80, parts), newer(-1, QStringLiteral("L 10%")),
            {80, DeviceBatteryState::unplugged, QStringLiteral("L 10%")}},
        {"never borrows a connection detail", older(300, 80, connected), newer(-1, std::nullopt),
            {80, DeviceBatteryState::unplugged, std::nullopt}},
        {"21,599 s apart still borrows", older(21'599, 80, parts), newer(-1, connected),
            {80, DeviceBatteryState::unplugged, parts}},
        {"21,600 s apart borrows nothing", older(21'600, 80, parts), newer(-1, connected),
            {-1, DeviceBatteryState::unknown, connected}},
        {"a newer level is never replaced", older(1, 80, parts), newer(5, std::nullopt),
            {5, DeviceBatteryState::unknown, std::nullopt}},
        {"nothing to borrow from an older reading without a level", older(60, -1, parts), newer(-1, std::nullopt),
            {-1, DeviceBatteryState::unknown, std::nullopt}},
        {"a reading of unknown time is the older and lends nothing",
            older(std::numeric_limits<double>::quiet_NaN(), 80, parts), newer(-1, connected),
            {-1, DeviceBatteryState::unknown, connected}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The result is the same whichever of the two arrives first.
        for (const DeviceSnapshot& result : {DeviceSnapshot::merged(c.existing, c.incoming, noon),
                 DeviceSnapshot::merged(c.incoming, c.existing, noon)}) {
            EXPECT_EQ(result.batteryLevel, c.expected.level);
            EXPECT_EQ(result.batteryState, c.expected.state);
            EXPECT_EQ(result.detail, c.expected.detail);
            EXPECT_EQ(result.name, QStringLiteral("Newer name"));
            EXPECT_EQ(result.seenOn, QStringLiteral("MacBook Air"));
            EXPECT_EQ(result.updatedAt, noon);
        }
    }
}

TEST(DeviceSnapshotMerge, OnEqualTimesTheIncomingReadingIsTheNewer)
{
    DeviceSnapshot existing = withDetail(device(QStringLiteral("pods"), 100, 40), QStringLiteral("L 40%"));
    existing.name = QStringLiteral("Existing");
    DeviceSnapshot incoming = device(QStringLiteral("pods"), 100, -1);
    incoming.name = QStringLiteral("Incoming");
    const DeviceSnapshot result = DeviceSnapshot::merged(existing, incoming, 100);
    EXPECT_EQ(result.name, QStringLiteral("Incoming"));
    EXPECT_EQ(result.batteryLevel, 40); // borrowed across a gap of 0 s
    EXPECT_EQ(result.detail, QStringLiteral("L 40%"));
}

// A clock that runs ahead dates its readings in this computer's future: such a date ranks below
// every date that is not, as a missing one would, and keeps the usual order among its like.
TEST(DeviceSnapshotMerge, AReadingDatedAheadOfThisClockRanksBelowThePresent)
{
    const double now = 800'000'000;
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    const auto reading = [](double at, qint64 level) { return device(QStringLiteral("ipad"), at, level); };
    const struct {
        const char* what;
        DeviceSnapshot a, b;
        double keptTime;
        qint64 keptLevel;
    } cases[] = {
        {"two hours ahead loses to a live reading", reading(now + 7'200, 80), reading(now - 60, 9), now - 60, 9},
        {"a day ahead loses to a week-old reading", reading(now + 86'400, 80), reading(now - 604'800, 9), now - 604'800,
            9},
        {"601 s ahead is ahead", reading(now + 601, 80), reading(now, 9), now, 9},
        {"600 s ahead still counts", reading(now + 600, 80), reading(now, 9), now + 600, 80},
        {"among dates ahead the later wins", reading(now + 7'200, 80), reading(now + 3'600, 9), now + 7'200, 80},
        {"a date ahead still outranks a missing one", reading(now + 7'200, 80), reading(unknown, 9), now + 7'200, 80},
        {"a date ahead lends no level", reading(now + 7'200, 80), reading(now, -1), now, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const DeviceSnapshot& result :
            {DeviceSnapshot::merged(c.a, c.b, now), DeviceSnapshot::merged(c.b, c.a, now)}) {
            EXPECT_EQ(result.batteryLevel, c.keptLevel);
            EXPECT_EQ(result.updatedAt, c.keptTime); // the date as received
        }
    }
}

TEST(DeviceGrouping, KeysAreTypeAndNameExactly)
{
    const DeviceList devices{
        device(QStringLiteral("1"), 0, 50, DeviceType::airPods, QStringLiteral("AirPods Pro")),
        device(QStringLiteral("2"), 0, 50, DeviceType::airPods, QStringLiteral("airpods pro")),
        device(QStringLiteral("3"), 0, 50, DeviceType::airPods, QStringLiteral("AirPods Pro")),
        device(QStringLiteral("4"), 0, 50, DeviceType::iPhone, QStringLiteral("AirPods Pro")),
    };
    const auto groups = groupedByTypeAndName(devices);
    ASSERT_EQ(groups.size(), 3);
    const DeviceList& pro = groups.value(QStringLiteral("airPods|AirPods Pro"));
    ASSERT_EQ(pro.size(), 2);
    EXPECT_EQ(pro[0].id, QStringLiteral("1"));
    EXPECT_EQ(pro[1].id, QStringLiteral("3"));
    EXPECT_EQ(groups.value(QStringLiteral("iPhone|AirPods Pro")).size(), 1);
    EXPECT_TRUE(groupedByTypeAndName({}).isEmpty());
}

QStringList ids(const DeviceList& devices)
{
    QStringList result;
    for (const auto& d : devices)
        result.append(d.id);
    std::sort(result.begin(), result.end());
    return result;
}

TEST(StaleDuplicates, OlderCopiesOfOneDeviceBeyondTenMinutes)
{
    const QString me = QStringLiteral("this-mac");
    const struct {
        const char* what;
        DeviceList devices;
        QStringList expected;
    } cases[] = {
        {"601 s older is stale", {device(QStringLiteral("a"), 1'000), device(QStringLiteral("b"), 1'601)},
            {QStringLiteral("a")}},
        {"600 s older is not", {device(QStringLiteral("a"), 1'000), device(QStringLiteral("b"), 1'600)}, {}},
        {"a single reading is never stale", {device(QStringLiteral("a"), 0)}, {}},
        {"other names do not compete",
            {device(QStringLiteral("a"), 0),
                device(QStringLiteral("b"), 5'000, 50, DeviceType::airPods, QStringLiteral("AirPods Max"))},
            {}},
        {"this device's reading keeps its group even when older",
            {device(QStringLiteral("new"), 9'000), device(me, 2'000), device(QStringLiteral("old"), 1'399),
                device(QStringLiteral("near"), 1'400)},
            {QStringLiteral("old")}},
        {"the same name on another type is another group",
            {device(QStringLiteral("x"), 9'000), device(QStringLiteral("y"), 100, 50, DeviceType::airPods),
                device(me, 100, 50, DeviceType::mac)},
            {QStringLiteral("y")}},
        {"equal ids are never listed against each other",
            {device(QStringLiteral("a"), 0), device(QStringLiteral("a"), 5'000)}, {}},
        {"of equal latest times the first is the keeper",
            {device(QStringLiteral("first"), 5'000), device(QStringLiteral("second"), 5'000),
                device(QStringLiteral("old"), 0)},
            {QStringLiteral("old")}},
        {"an empty list", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ids(staleDuplicates(c.devices, me, 10'000, 10'000)), c.expected);
    }
}

TEST(StaleDuplicates, AReadingDatedAheadOfThisClockNeverMakesALiveOneStale)
{
    const double now = 800'000'000;
    const struct {
        const char* what;
        DeviceList devices;
        QStringList expected;
    } cases[] = {
        {"a copy dated tomorrow is not the keeper",
            {device(QStringLiteral("tomorrow"), now + 86'400), device(QStringLiteral("live"), now - 30)}, {}},
        {"an old copy is stale against the live one",
            {device(QStringLiteral("tomorrow"), now + 86'400), device(QStringLiteral("live"), now),
                device(QStringLiteral("old"), now - 601)},
            {QStringLiteral("old")}},
        {"among copies dated ahead the latest keeps",
            {device(QStringLiteral("ahead"), now + 1'000), device(QStringLiteral("further"), now + 2'000)},
            {QStringLiteral("ahead")}},
        {"600 s ahead is still the present",
            {device(QStringLiteral("soon"), now + 600), device(QStringLiteral("live"), now - 30)},
            {QStringLiteral("live")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ids(staleDuplicates(c.devices, QStringLiteral("this-mac"), now, now)), c.expected);
    }
}

// Another computer of the same type and name as this one, read just now by its own clock: this
// computer's reading, dated by a clock that runs ahead, does not make it stale; only the time as
// other clocks tell it can.
TEST(StaleDuplicates, ThisComputersClockAloneSupersedesNothing)
{
    const double now = 800'000'000;
    const QString me = QStringLiteral("this-mac");
    const struct {
        const char* what;
        double thisClock; // offset of the clock that dated this computer's reading
        double other;     // age of the other reading by the true time
        std::optional<TimePoint> othersPresent;
        QStringList expected;
    } cases[] = {
        {"this clock 2 hours ahead", 7'200, 30, now, {}},
        {"this clock 31 days ahead", 31 * 86'400.0, 30, now, {}},
        {"this clock 40 days behind", -40 * 86'400.0, 30, now, {}},
        {"a right clock and a copy 601 s old", 0, 601, now, {QStringLiteral("other")}},
        {"ahead, and a copy 601 s old by the others' time", 7'200, 601, now, {QStringLiteral("other")}},
        {"nothing but this clock tells the time", 0, 3 * 86'400.0, std::nullopt, {}},
        {"the copy is the newest reading elsewhere", 0, 3 * 86'400.0, now - 3 * 86'400.0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DeviceList devices{device(me, now + c.thisClock), device(QStringLiteral("other"), now - c.other)};
        EXPECT_EQ(ids(staleDuplicates(devices, me, now + c.thisClock, c.othersPresent)), c.expected);
    }
}

TEST(StaleDuplicates, KeepInputOrderWithinAGroup)
{
    const DeviceList devices{
        device(QStringLiteral("c"), 10), device(QStringLiteral("keeper"), 5'000), device(QStringLiteral("a"), 20)};
    const DeviceList stale = staleDuplicates(devices, QStringLiteral("me"), 5'000, 5'000);
    ASSERT_EQ(stale.size(), 2);
    EXPECT_EQ(stale[0].id, QStringLiteral("c"));
    EXPECT_EQ(stale[1].id, QStringLiteral("a"));
}

TEST(ThirdPartyAccessory, AnAccessoryNamingNeitherAirPodsNorBeats)
{
    const struct {
        const char16_t* name;
        DeviceType type;
        bool expected;
    } cases[] = {
        {u"JBL Flip 5", DeviceType::airPods, true},
        {u"Beats Studio Pro", DeviceType::airPods, false},
        {u"AirPods Max", DeviceType::airPods, false},
        {u"Anna's AIRPODS", DeviceType::airPods, false},
        {u"my beatsx", DeviceType::airPods, false},
        {u"JBL Flip 5", DeviceType::mac, false},
        {u"JBL Flip 5", DeviceType::unknown, false},
        {u"", DeviceType::airPods, true},
    };
    for (const auto& c : cases) {
        DeviceSnapshot d = device(QStringLiteral("x"), 0, 50, c.type, QString::fromUtf16(c.name));
        EXPECT_EQ(d.isThirdPartyAccessory(), c.expected) << d.name.toStdString();
    }
}

} // namespace
} // namespace vimo
