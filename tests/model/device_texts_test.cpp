#include "model/accessory_type_overrides.h"
#include "model/device_texts.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/device_builder.h"

#include <gtest/gtest.h>

#include <limits>

namespace vimo {
namespace {

using test::device;

constexpr TimePoint kNow = 800'000'000;

// A reading made `age` seconds before kNow.
DeviceSnapshot agedReading(double age, DeviceType type = DeviceType::iPhone, qint64 level = 50,
    DeviceBatteryState state = DeviceBatteryState::unplugged)
{
    DeviceSnapshot d = device(QStringLiteral("d"), kNow - age, level, type, QStringLiteral("Device"));
    d.batteryState = state;
    return d;
}

TEST(DeviceTexts, LevelTextShowsADashOrAPercentageCappedAt100)
{
    const struct {
        qint64 level;
        const char16_t* expected;
    } cases[] = {{-1, u"—"}, {-40, u"—"}, {0, u"0%"}, {15, u"15%"}, {100, u"100%"}, {130, u"100%"}};
    for (const auto& c : cases)
        EXPECT_EQ(levelText(agedReading(0, DeviceType::iPhone, c.level)), QStringView(c.expected)) << c.level;
}

TEST(DeviceTexts, RelativeAgeIsCutToWholeSecondsAndWordedByItsLargestUnit)
{
    const struct {
        double age;
        const char* expected;
    } cases[] = {
        {0, "just now"},
        {9.9, "just now"},
        {-30, "just now"},
        {10, "10s ago"},
        {59.9, "59s ago"},
        {60, "1m ago"},
        {3'599, "59m ago"},
        {3'600, "1h ago"},
        {86'399, "23h ago"},
        {86'400, "1d ago"},
        {100'000, "1d ago"},
        {864'000'000, "10000d ago"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativeUpdatedText(agedReading(c.age), kNow), QString::fromUtf8(c.expected)) << c.age;
}

TEST(DeviceTexts, AgesBeyondTheIntegerRangeOrWithoutMeaningStillHaveAText)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const QString longest = QStringLiteral("%1d ago").arg(std::numeric_limits<qint64>::max() / 86'400);
    const struct {
        const char* what;
        TimePoint updatedAt;
        QString expected;
    } cases[] = {
        {"far past", -1e300, longest},
        {"just past the integer range", kNow - 0x1p63, longest},
        {"infinitely old", -infinity, longest},
        {"no time at all counts as infinitely old", std::numeric_limits<double>::quiet_NaN(), longest},
        {"far future", 1e300, QStringLiteral("just now")},
        {"infinitely far future", infinity, QStringLiteral("just now")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceSnapshot d = agedReading(0);
        d.updatedAt = c.updatedAt;
        EXPECT_EQ(relativeUpdatedText(d, kNow), c.expected);
        EXPECT_FALSE(statusText(d, kNow).isEmpty());
    }
}

TEST(DeviceTexts, StatusLineFollowsTheAgeOfTheReading)
{
    const auto accessory = [](double age, std::optional<QString> seenOn) {
        DeviceSnapshot d = agedReading(age, DeviceType::airPods);
        d.seenOn = std::move(seenOn);
        return d;
    };
    const QString macBookAir = QStringLiteral("MacBook Air");
    const struct {
        const char* what;
        DeviceSnapshot device;
        const char* expected;
    } cases[] = {
        {"current without a level", agedReading(1'799, DeviceType::iPhone, -1), "Connected"},
        {"current with a level", agedReading(1'799, DeviceType::iPhone, 40, DeviceBatteryState::charging), "Charging"},
        {"from the future", agedReading(-500, DeviceType::iPhone, 40), "On Battery"},
        {"a full Mac is on power", agedReading(100, DeviceType::mac, 100, DeviceBatteryState::full), "On Power"},
        {"a full phone is full", agedReading(100, DeviceType::iPhone, 100, DeviceBatteryState::full), "Full"},
        {"stale joins the state and the age", agedReading(1'800, DeviceType::iPhone, -1), "On Battery • 30m ago"},
        {"stale up to three hours", agedReading(10'799, DeviceType::mac, 100, DeviceBatteryState::full),
            "On Power • 2h ago"},
        {"a Mac at three hours", agedReading(10'800, DeviceType::mac), "Last seen 3h ago"},
        {"a Mac at exactly six hours", agedReading(21'600, DeviceType::mac), "Last seen 6h ago"},
        {"a Mac beyond six hours", agedReading(21'601, DeviceType::mac), "Asleep or app not running • 6h ago"},
        {"an accessory names where it was seen", accessory(11'000, macBookAir), "Last seen on MacBook Air • 3h ago"},
        {"and keeps that form when long gone", accessory(100'000, macBookAir), "Last seen on MacBook Air • 1d ago"},
        {"an empty seen-on is no place", accessory(11'000, QString()), "Last seen 3h ago"},
        {"an empty seen-on beyond six hours", accessory(21'601, QString()), "Offline for a while • 6h ago"},
        {"a phone beyond six hours", agedReading(21'601, DeviceType::iPhone), "Offline for a while • 6h ago"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusText(c.device, kNow), QString::fromUtf8(c.expected)) << c.what;

    // Only accessories say where they were seen.
    DeviceSnapshot phone = agedReading(11'000, DeviceType::iPhone);
    phone.seenOn = macBookAir;
    EXPECT_EQ(statusText(phone, kNow), QStringLiteral("Last seen 3h ago"));
}

TEST(DeviceTexts, FreshnessTiersChangeAtTheirThresholds)
{
    const struct {
        double age;
        DeviceFreshness expected;
    } cases[] = {
        {-30, DeviceFreshness::live},
        {419.9, DeviceFreshness::live},
        {420, DeviceFreshness::fresh},
        {1'799.9, DeviceFreshness::fresh},
        {1'800, DeviceFreshness::stale},
        {10'799.9, DeviceFreshness::stale},
        {10'800, DeviceFreshness::offline},
        {1e12, DeviceFreshness::offline},
    };
    for (const auto& c : cases)
        EXPECT_EQ(freshness(agedReading(c.age), kNow), c.expected) << c.age;
    DeviceSnapshot timeless = agedReading(0);
    timeless.updatedAt = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(freshness(timeless, kNow), DeviceFreshness::offline);
}

TEST(DeviceTexts, EnumerationsHaveTheirDisplayNames)
{
    QStringList names;
    for (DeviceFreshness f : allCases<DeviceFreshness>())
        names.append(title(f));
    for (DeviceType t : allCases<DeviceType>())
        names.append(displayName(t));
    for (DeviceBatteryState s : allCases<DeviceBatteryState>())
        names.append(displayName(s));
    for (AccessoryType a : allCases<AccessoryType>())
        names.append(displayName(a));
    EXPECT_EQ(names.join(u'|'),
        QStringLiteral("Live|Fresh|Stale|Offline|"
                       "iPhone|iPad|Mac|Apple Watch|AirPods|Unknown|"
                       "Unknown|On Battery|Charging|Full|"
                       "Headphones|Speaker|Car|Keyboard|Mouse|Gamepad|Band|TV remote|Other"));
}

TEST(DeviceSymbols, DevicesAreDrawnByTypeAndAccessoriesByKind)
{
    const auto named = [](DeviceType type, const char* name) {
        return device(QStringLiteral("d"), kNow, 50, type, QString::fromUtf8(name));
    };
    const struct {
        DeviceSnapshot device;
        std::optional<AccessoryType> choice;
        const char* expected;
    } cases[] = {
        {named(DeviceType::iPhone, "Car"), AccessoryType::speaker, "iphone"},
        {named(DeviceType::iPad, "iPad"), std::nullopt, "ipad"},
        {named(DeviceType::mac, "MacBook Air"), std::nullopt, "macbook"},
        {named(DeviceType::appleWatch, "Watch"), std::nullopt, "applewatch"},
        {named(DeviceType::unknown, "AirPods"), std::nullopt, "questionmark.circle"},
        {named(DeviceType::airPods, "AirPods Max"), std::nullopt, "airpods.max"},
        {named(DeviceType::airPods, "AirPods Pro"), std::nullopt, "airpodspro"},
        {named(DeviceType::airPods, "AirPods"), std::nullopt, "airpods"},
        {named(DeviceType::airPods, "WH-1000XM4"), std::nullopt, "headphones"},
        {named(DeviceType::airPods, "JBL Flip 5"), std::nullopt, "hifispeaker.fill"},
        {named(DeviceType::airPods, "X5"), std::nullopt, "car.fill"},
        {named(DeviceType::airPods, "AirPods Pro"), AccessoryType::speaker, "hifispeaker.fill"},
        {named(DeviceType::airPods, "AirPods Pro"), AccessoryType::headphones, "headphones"},
        {named(DeviceType::airPods, "AirPods Pro"), AccessoryType::car, "car.fill"},
        {named(DeviceType::airPods, "AirPods Pro"), AccessoryType::keyboard, "keyboard.fill"},
        {named(DeviceType::airPods, "AirPods Pro"), AccessoryType::mouse, "computermouse.fill"},
        {named(DeviceType::airPods, "AirPods Pro"), AccessoryType::gamepad, "gamecontroller.fill"},
        {named(DeviceType::airPods, "AirPods Pro"), AccessoryType::band, "figure.walk.circle.fill"},
        {named(DeviceType::airPods, "AirPods Pro"), AccessoryType::tvRemote, "appletvremote.gen4.fill"},
        {named(DeviceType::airPods, "AirPods Pro"), AccessoryType::other, "dot.radiowaves.left.and.right"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(symbolName(c.device, c.choice), QString::fromUtf8(c.expected))
            << c.device.name.toStdString() << " " << (c.choice ? toString(*c.choice).toStdString() : "no choice");
    }
}

TEST(DeviceSymbols, ReadTheUsersChoiceFromTheStoreOnlyForAccessories)
{
    test::FakeUserDefaultsDomains domains;
    AccessoryTypeOverrides overrides(domains);
    DeviceSnapshot pods
        = device(QStringLiteral("pods"), kNow, 50, DeviceType::airPods, QStringLiteral("Living Room Speaker"));
    EXPECT_EQ(symbolName(pods, overrides), QStringLiteral("hifispeaker.fill"));
    overrides.setAccessoryTypeOverride(AccessoryType::other, pods.id);
    EXPECT_EQ(symbolName(pods, overrides), QStringLiteral("dot.radiowaves.left.and.right"));

    DeviceSnapshot phone = pods;
    phone.type = DeviceType::iPhone;
    domains.appGroupOpenCount = 0;
    EXPECT_EQ(symbolName(phone, overrides), QStringLiteral("iphone"));
    EXPECT_EQ(domains.appGroupOpenCount, 0);
}

} // namespace
} // namespace vimo
