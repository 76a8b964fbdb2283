#include "platform/clock/clock.h"
#include "platform/core/enum_strings.h"
#include "platform/launch/launch_arguments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vimo {
namespace {

TEST(Clock, CountsSecondsFromTheStartOf2001)
{
    EXPECT_EQ(toDateTime(0), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(toDateTime(-86'400.5).toString(Qt::ISODateWithMs), QStringLiteral("2000-12-30T23:59:59.500Z"));
    EXPECT_DOUBLE_EQ(fromDateTime(QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC)), 819'115'200.0);

    const double now = SystemClock().now();
    EXPECT_NEAR(now, fromDateTime(QDateTime::currentDateTimeUtc()), 5.0);
}

TEST(Clock, TimesWithoutACalendarDateGiveNoDate)
{
    EXPECT_FALSE(toDateTime(std::numeric_limits<double>::quiet_NaN()).isValid());
    EXPECT_FALSE(toDateTime(std::numeric_limits<double>::infinity()).isValid());
    EXPECT_FALSE(toDateTime(1e300).isValid());
}

TEST(LaunchArguments, OnlyTheExactWholeArgumentTurnsScreenshotModeOn)
{
    const struct {
        QStringList arguments;
        bool expected;
    } cases[] = {
        {{QStringLiteral("VimoLinkMac"), QStringLiteral("-VimoScreenshots")}, true},
        {{QStringLiteral("VimoLinkMac"), QStringLiteral("-x"), QStringLiteral("-VimoScreenshots"),
             QStringLiteral("-y")},
            true},
        {{QStringLiteral("VimoLinkMac")}, false},
        {{QStringLiteral("VimoLinkMac"), QStringLiteral("-vimoscreenshots")}, false},
        {{QStringLiteral("VimoLinkMac"), QStringLiteral("--VimoScreenshots")}, false},
        {{QStringLiteral("VimoLinkMac"), QStringLiteral("-VimoScreenshots=1")}, false},
        {{QStringLiteral("VimoLinkMac"), QStringLiteral("-VimoScreenshots YES")}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hasScreenshotArgument(c.arguments), c.expected) << c.arguments.join(u' ').toStdString();
}

TEST(LaunchArguments, TheProcessModeIsFixedUnlessATestOverridesIt)
{
    EXPECT_FALSE(isScreenshotMode()); // the test runner gets no such argument
    overrideScreenshotModeForTesting(true);
    EXPECT_TRUE(isScreenshotMode());
    overrideScreenshotModeForTesting(std::nullopt);
    EXPECT_FALSE(isScreenshotMode());
}

enum class Fruit { apple, blueOrange };

} // namespace

template <> struct EnumStrings<Fruit> {
    static constexpr std::array table{std::pair{Fruit::apple, std::string_view{"apple"}},
        std::pair{Fruit::blueOrange, std::string_view{"blueOrange"}}};
};

namespace {

TEST(EnumStrings, ParseExactlyAndListCasesInOrder)
{
    EXPECT_EQ(toString(Fruit::blueOrange), QStringLiteral("blueOrange"));
    EXPECT_EQ(enumFromString<Fruit>(u"apple"), Fruit::apple);
    EXPECT_EQ(enumFromString<Fruit>(u"Apple"), std::nullopt);
    EXPECT_EQ(enumFromString<Fruit>(u"apple "), std::nullopt);
    EXPECT_EQ(enumFromString<Fruit>(u""), std::nullopt);
    EXPECT_EQ(allCases<Fruit>(), (std::array{Fruit::apple, Fruit::blueOrange}));
}

} // namespace
} // namespace vimo
