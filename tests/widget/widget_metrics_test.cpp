#include "tests/support/device_builder.h"
#include "widget/short_labels.h"
#include "widget/widget_metrics.h"

#include <gtest/gtest.h>

#include <limits>

namespace vimo {
namespace {

using namespace WidgetMetrics;

constexpr TimePoint kNow = 800'000'000;

struct LargeCase {
    qsizetype devices;
    qreal height;
    int rows;
    qreal rowHeight;
    std::optional<qint64> more;
};

TEST(LargeRows, FollowTheRowRuleAndCompareTheCountWithWhatFits)
{
    const LargeCase cases[] = {
        {6, 300, 5, 48.8, 1},            // fit 5: one more in the footer
        {5, 300, 5, 53.6, std::nullopt}, // all fit: no footer, (300 - 32) / 5
        {3, 300, 3, 64, std::nullopt},   // capped at 64
        {8, 380, 6, 316.0 / 6, 2},
        {1, 300, 1, 64, std::nullopt},
        {100, 300, 5, 48.8, 95},
        // Below 70: heights are clamped at 0 and the footer never counts nothing.
        {3, 40, 1, 16, 2},
        {1, 10, 1, 10, std::nullopt},
        {2, 0, 1, 0, 1},
        {4, -50, 1, 0, 3},
        {2, std::numeric_limits<qreal>::quiet_NaN(), 1, 0, 1},
    };
    for (const LargeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.devices << " devices in " << c.height);
        const LargeRows layout = largeRows(c.devices, c.height);
        EXPECT_EQ(layout.rows, c.rows);
        EXPECT_NEAR(layout.rowHeight, c.rowHeight, 1e-9);
        EXPECT_EQ(layout.moreCount, c.more);
    }
}

TEST(LargeRows, NeverShorterThan46WhenAllFitOrTheAreaIsAtLeast70)
{
    for (qsizetype n = 1; n <= 30; ++n) {
        for (qreal h = 70; h <= 800; h += 0.5) {
            const LargeRows layout = largeRows(n, h);
            ASSERT_GE(layout.rowHeight, 46 - 1e-9) << n << " in " << h;
            ASSERT_LE(layout.rowHeight, 64);
        }
    }
}

TEST(RowMetrics, FollowTheHeightTable)
{
    struct Case {
        qreal h;
        qreal icon;
        qreal name;
        bool status;
        qreal indicator;
    };
    const Case cases[] = {
        {30, 22, 12.5, false, 14},
        {40, 24, 12.5, false, 24},
        {45.9, 29.9, 12.5, false, 29.9},
        {46, 30, 12.5, true, 30},
        {51, 34, 12.5, true, 35},
        {52, 34, 14, true, 36},
        {64, 34, 14, true, 38},
        {10, 22, 12.5, false, -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        const RowMetrics m = rowMetrics(c.h);
        EXPECT_NEAR(m.iconSide, c.icon, 1e-9);
        EXPECT_EQ(m.nameSize, c.name);
        EXPECT_EQ(m.showsStatusLine, c.status);
        EXPECT_NEAR(m.indicatorSide, c.indicator, 1e-9);
    }
}

TEST(Freshness, DimsFromExactly10800Seconds)
{
    EXPECT_EQ(freshnessOpacity(test::device("a", kNow - 10'799.9), kNow), 1.0);
    EXPECT_EQ(freshnessOpacity(test::device("a", kNow - 10'800), kNow), 0.62);
    EXPECT_EQ(freshnessOpacity(test::device("a", kNow + 5'000), kNow), 1.0);
    EXPECT_EQ(freshnessOpacity(test::device("a", 1e300), kNow), 1.0);
    EXPECT_EQ(freshnessOpacity(test::device("a", std::numeric_limits<double>::quiet_NaN()), kNow), 0.62);
}

TEST(ChargingMark, NeedsPowerAndARecentReadingButNoLevel)
{
    struct Case {
        DeviceBatteryState state;
        double age;
        qint64 level;
        bool shown;
    };
    const Case cases[] = {
        {DeviceBatteryState::charging, 7'200, 50, true},
        {DeviceBatteryState::charging, 14'400, 50, false},
        {DeviceBatteryState::full, 60, 100, true},
        {DeviceBatteryState::unplugged, 60, 50, false},
        {DeviceBatteryState::charging, 60, -1, true},
        {DeviceBatteryState::unknown, 60, 50, false},
    };
    for (const Case& c : cases) {
        DeviceSnapshot d = test::device("a", kNow - c.age, c.level);
        d.batteryState = c.state;
        EXPECT_EQ(showsChargingMark(d, kNow), c.shown) << toString(c.state).toStdString() << " " << c.age;
    }
}

TEST(LevelColumn, ShownForTheBarKindOrAMissingLevel)
{
    EXPECT_TRUE(showsLevelColumn(IndicatorStyle::bar, test::device("a", kNow, 50)));
    EXPECT_TRUE(showsLevelColumn(IndicatorStyle::ring, test::device("a", kNow, -1)));
    EXPECT_FALSE(showsLevelColumn(IndicatorStyle::square, test::device("a", kNow, 0)));

    EXPECT_EQ(levelBarFillWidth(150, 48), 48);
    EXPECT_EQ(levelBarFillWidth(0, 48), 4);
    EXPECT_EQ(levelBarFillWidth(50, 48), 24);
    EXPECT_EQ(levelBarFillWidth(std::numeric_limits<qint64>::max(), 48), 48);
    EXPECT_EQ(levelBarFillWidth(-1, 48), std::nullopt);
    EXPECT_EQ(levelBarFillWidth(std::numeric_limits<qint64>::min(), 48), std::nullopt);
}

TEST(FamilyDevices, ExtraLargeShowsEightInRowsOfFour)
{
    DeviceList nine;
    for (int i = 0; i < 9; ++i)
        nine.append(test::device(QString::number(i)));
    const QList<DeviceList> rows = extraLargeRows(nine);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].size(), 4);
    EXPECT_EQ(rows[1].last().id, u"7");
    const QList<DeviceList> five = extraLargeRows(nine.first(5));
    ASSERT_EQ(five.size(), 2);
    EXPECT_EQ(five[1].size(), 1);
    EXPECT_TRUE(extraLargeRows({}).isEmpty());
    EXPECT_EQ(firstDevices(nine, 4).size(), 4);
    EXPECT_EQ(firstDevices(nine.first(2), 4).size(), 2);
}

TEST(ShortLabels, NameTheTypeOrTheAccessoryKind)
{
    struct Case {
        DeviceType type;
        const char* name;
        std::optional<AccessoryType> choice;
        const char* label;
    };
    const Case cases[] = {
        {DeviceType::iPhone, "Phone", std::nullopt, "iPhone"},
        {DeviceType::iPad, "x", std::nullopt, "iPad"},
        {DeviceType::mac, "x", std::nullopt, "Mac"},
        {DeviceType::appleWatch, "x", std::nullopt, "Watch"},
        {DeviceType::unknown, "x", std::nullopt, "Device"},
        {DeviceType::airPods, "AirPods Max", std::nullopt, "Max"},
        {DeviceType::airPods, "AirPods Pro", std::nullopt, "Pro"},
        {DeviceType::airPods, "AirPods", std::nullopt, "AirPods"},
        {DeviceType::airPods, "Sony WH-1000", std::nullopt, "Audio"},
        {DeviceType::airPods, "Sony WH-1000", AccessoryType::other, "Audio"},
        {DeviceType::airPods, "AirPods Max", AccessoryType::tvRemote, "TV remote"},
        {DeviceType::airPods, "Boom", AccessoryType::speaker, "Speaker"},
        {DeviceType::airPods, "x", AccessoryType::keyboard, "Keyboard"},
        {DeviceType::airPods, "x", AccessoryType::gamepad, "Gamepad"},
        {DeviceType::mac, "AirPods Max", AccessoryType::car, "Mac"},
    };
    for (const Case& c : cases) {
        const DeviceSnapshot d = test::device("a", kNow, 50, c.type, QString::fromUtf8(c.name));
        EXPECT_EQ(shortLabel(d, c.choice), QString::fromUtf8(c.label)) << c.name;
    }
}

} // namespace
} // namespace vimo
