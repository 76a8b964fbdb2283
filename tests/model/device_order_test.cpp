#include "model/device_order.h"
#include "tests/fakes/fake_clock.h"
#include "tests/support/device_builder.h"

#include <gtest/gtest.h>

#include <limits>

namespace vimo {
namespace {

using test::device;

constexpr TimePoint kNow = 800'000'000;

DeviceSnapshot reading(const char* id, double age, qint64 level = 80,
    DeviceBatteryState state = DeviceBatteryState::unplugged, DeviceType type = DeviceType::iPhone)
{
    DeviceSnapshot d = device(QString::fromLatin1(id), kNow - age, level, type, QString::fromLatin1(id));
    d.batteryState = state;
    return d;
}

QStringList idsOf(const DeviceList& devices)
{
    QStringList ids;
    for (const DeviceSnapshot& d : devices)
        ids.append(d.id);
    return ids;
}

TEST(PriorityOrder, RecentBeforeOldThenLowThenNewest)
{
    using S = DeviceBatteryState;
    const struct {
        const char* what;
        DeviceSnapshot a, b;
        bool aFirst, bFirst;
    } cases[] = {
        {"low first among recent", reading("low", 300, 10), reading("high", 60, 80), true, false},
        {"recent before a low one beyond six hours", reading("low", 21'601, 10), reading("high", 60, 80), false, true},
        {"exactly six hours is recent", reading("edge", 21'600, 10), reading("high", 60, 80), true, false},
        {"a reading from the future is recent", reading("future", -600, 80), reading("old", 30'000, 10), true, false},
        {"charging is never low", reading("charging", 300, 10, S::charging), reading("high", 60, 80), false, true},
        {"full is never low", reading("full", 300, 5, S::full), reading("high", 60, 80), false, true},
        {"a missing level is never low", reading("none", 300, -1), reading("high", 60, 80), false, true},
        {"15 % unknown is low", reading("unknown", 300, 15, S::unknown), reading("high", 60, 80), true, false},
        {"0 % is low", reading("empty", 300, 0), reading("high", 60, 80), true, false},
        {"16 % is not low", reading("sixteen", 300, 16), reading("high", 60, 80), false, true},
        {"two low ones: the newest", reading("older", 300, 5), reading("newer", 60, 10), false, true},
        {"two old ones: low first", reading("old-low", 30'000, 5), reading("old-high", 25'000, 80), true, false},
        {"equal times tie", reading("x", 100, 80), reading("y", 100, 50), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(priorityOrder(c.a, c.b, kNow), c.aFirst);
        EXPECT_EQ(priorityOrder(c.b, c.a, kNow), c.bFirst);
    }
}

TEST(PriorityOrder, TheConvenienceFormReadsTheClock)
{
    test::FakeClock clock(kNow);
    const DeviceSnapshot low = reading("low", 21'600, 10);
    const DeviceSnapshot high = reading("high", 0, 80);
    EXPECT_TRUE(priorityOrder(low, high, clock));
    clock.advance(1);
    EXPECT_FALSE(priorityOrder(low, high, clock));
}

// A sort needs a strict weak ordering; times that make no age must not break it.
TEST(PriorityOrder, IsAStrictWeakOrderingEvenForTimesWithoutAnAge)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    DeviceList devices{reading("recent", 60), reading("recent-low", 60, 5), reading("old", 30'000),
        reading("old-low", 30'000, 5), reading("same-time", 60, 50)};
    for (const double time : {nan, infinity, -infinity}) {
        for (const qint64 level : {80, 5}) {
            DeviceSnapshot odd = reading("odd", 0, level);
            odd.updatedAt = time;
            devices.append(odd);
        }
    }
    const auto before = [](const DeviceSnapshot& a, const DeviceSnapshot& b) { return priorityOrder(a, b, kNow); };
    const auto tie = [&](const DeviceSnapshot& a, const DeviceSnapshot& b) { return !before(a, b) && !before(b, a); };
    QStringList violations;
    const auto describe
        = [](const char* rule, const DeviceSnapshot& a, const DeviceSnapshot& b, const DeviceSnapshot& c) {
              return QStringLiteral("%1: %2/%3, %4/%5, %6/%7")
                  .arg(QString::fromLatin1(rule))
                  .arg(a.updatedAt)
                  .arg(a.batteryLevel)
                  .arg(b.updatedAt)
                  .arg(b.batteryLevel)
                  .arg(c.updatedAt)
                  .arg(c.batteryLevel);
          };
    for (const DeviceSnapshot& a : devices) {
        if (before(a, a))
            violations.append(describe("reflexive", a, a, a));
        for (const DeviceSnapshot& b : devices) {
            for (const DeviceSnapshot& c : devices) {
                if (before(a, b) && before(b, c) && !before(a, c))
                    violations.append(describe("not transitive", a, b, c));
                if (tie(a, b) && tie(b, c) && !tie(a, c))
                    violations.append(describe("ties not transitive", a, b, c));
            }
        }
    }
    EXPECT_EQ(violations, QStringList());

    // A reading without a time sorts last, like one infinitely old.
    DeviceSnapshot timeless = reading("timeless", 0);
    timeless.updatedAt = nan;
    DeviceList sorted{timeless, reading("ancient", 1e9), reading("now", 0)};
    sortByPriority(sorted, kNow);
    EXPECT_EQ(
        idsOf(sorted), QStringList({QStringLiteral("now"), QStringLiteral("ancient"), QStringLiteral("timeless")}));
}

TEST(NewestFirst, IsStableAndPutsAReadingWithoutATimeLast)
{
    DeviceSnapshot timeless = reading("timeless", 0);
    timeless.updatedAt = std::numeric_limits<double>::quiet_NaN();
    DeviceList devices{
        timeless, reading("old", 9'000), reading("tie-a", 60), reading("newest", 0), reading("tie-b", 60)};
    sortNewestFirst(devices);
    EXPECT_EQ(idsOf(devices),
        QStringList({QStringLiteral("newest"), QStringLiteral("tie-a"), QStringLiteral("tie-b"), QStringLiteral("old"),
            QStringLiteral("timeless")}));
}

class HomeOrder : public ::testing::Test {
protected:
    // Deliberately out of every order; "phone-b" and "phone-c" tie and keep this order.
    const DeviceList devices{
        reading("unknown-1", 60, 80, DeviceBatteryState::unplugged, DeviceType::unknown),
        reading("pods", 60, 80, DeviceBatteryState::unplugged, DeviceType::airPods),
        reading("watch", 60, 80, DeviceBatteryState::unplugged, DeviceType::appleWatch),
        reading("phone-old", 30'000, 5),
        reading("mac", 60, 80, DeviceBatteryState::unplugged, DeviceType::mac),
        reading("phone-b", 120, 80),
        reading("ipad", 60, 80, DeviceBatteryState::unplugged, DeviceType::iPad),
        reading("phone-c", 120, 80),
        reading("phone-low", 600, 10),
    };

    QStringList ordered(const char* savedOrder) const
    {
        return idsOf(orderedDevices(devices, QString::fromLatin1(savedOrder), kNow));
    }
};

TEST_F(HomeOrder, GroupsByTypeInTheSharedOrderWhenNothingIsSaved)
{
    const QStringList expected
        = QStringLiteral("phone-low,phone-b,phone-c,phone-old,ipad,mac,watch,pods,unknown-1").split(u',');
    EXPECT_EQ(ordered(""), expected);
    EXPECT_EQ(ordered(",,"), expected);
}

TEST_F(HomeOrder, SavedCardsComeFirstInTheSavedOrder)
{
    const struct {
        const char* saved;
        const char* expected;
    } cases[] = {
        {"pods,,phone-b,", "pods,phone-b,phone-low,phone-c,phone-old,ipad,mac,watch,unknown-1"},
        {"mac,pods,mac,watch", "mac,pods,watch,phone-low,phone-b,phone-c,phone-old,ipad,unknown-1"},
        {"gone,watch,also-gone", "watch,phone-low,phone-b,phone-c,phone-old,ipad,mac,pods,unknown-1"},
        {"phone-b ,watch",
            "watch,phone-low,phone-b,phone-c,phone-old,ipad,mac,pods,unknown-1"}, // spaces are part of an id
    };
    for (const auto& c : cases)
        EXPECT_EQ(ordered(c.saved), QString::fromLatin1(c.expected).split(u',')) << c.saved;
}

} // namespace
} // namespace vimo
