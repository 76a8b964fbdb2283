#include "tests/support/painted_pixels.h"
#include "ui_kit/kit_text.h"
#include "ui_kit/vimo_battery_indicator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vimo {
namespace {

using test::over;
using test::pixelNear;

// Primary colours, the same in both looks, so a probe tells base, mid and bright apart.
const VimoTheme::StatusStyle kStyle{
    DynamicColor::fixed(Qt::red), DynamicColor::fixed(Qt::green), DynamicColor::fixed(Qt::blue)};

// A 100-point indicator drawn in the middle of a 140-point canvas: its frame is 20...120.
constexpr qreal kSize = 100;
constexpr QPointF kCenter(70, 70);

QColor background(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QColor(Qt::black) : QColor(Qt::white);
}

QColor trackOver(ColorScheme scheme)
{
    return over(VimoTheme::track().resolved(scheme), background(scheme));
}

VimoBatteryIndicator indicator(IndicatorStyle kind, qint64 level)
{
    VimoBatteryIndicator result;
    result.kind = kind;
    result.level = level;
    result.style = kStyle;
    result.size = kSize;
    return result;
}

QImage draw(const VimoBatteryIndicator& shown, ColorScheme scheme = ColorScheme::dark)
{
    return test::paintedImage(
        QSize(140, 140), [&](QPainter& painter) { shown.paint(painter, QRectF(0, 0, 140, 140), scheme); },
        background(scheme));
}

// The pixel on the ring's middle line at an angle measured clockwise from the top.
QPoint onRing(double degrees, double radius = 50)
{
    const double radians = degrees * std::numbers::pi / 180;
    return {int(std::floor(kCenter.x() + radius * std::sin(radians))),
        int(std::floor(kCenter.y() - radius * std::cos(radians)))};
}

bool isBright(const QColor& color)
{
    return color.red() + color.green() + color.blue() > 200;
}

// A colour of the look's gradient rather than white, grey or the background.
bool isSaturated(const QColor& color)
{
    const int high = std::max({color.red(), color.green(), color.blue()});
    const int low = std::min({color.red(), color.green(), color.blue()});
    return high - low > 120;
}

// Pixels of the percentage text: white in the dark look.
QList<QPoint> whitePixels(const QImage& image, const QRect& area)
{
    QList<QPoint> points;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor color = image.pixelColor(x, y);
            if (color.red() > 230 && color.green() > 230 && color.blue() > 230)
                points << QPoint(x, y);
        }
    }
    return points;
}

TEST(BatteryIndicator, StrokeFillAndPercentageFollowTheLevelAndSize)
{
    VimoBatteryIndicator shown = indicator(IndicatorStyle::ring, 50);
    const struct {
        qreal size;
        qreal stroke;
    } strokes[] = {{20, 3}, {30, 3}, {72, 7.2}, {100, 10}};
    for (const auto& c : strokes) {
        shown.size = c.size;
        EXPECT_DOUBLE_EQ(shown.strokeWidth(), c.stroke) << c.size;
    }

    const struct {
        qint64 level;
        qreal battery;
        qreal bar;
        const char* percent;
    } levels[] = {
        {0, 4, 10, "0%"},
        {1, 4, 10, "1%"},
        {42, 31.92, 42, "42%"},
        {100, 76, 100, "100%"},
        {250, 76, 100, "100%"},
        {std::numeric_limits<qint64>::max(), 76, 100, "100%"},
        {std::numeric_limits<qint64>::min(), 4, 10, "0%"},
    };
    shown.size = kSize;
    for (const auto& c : levels) {
        shown.level = c.level;
        EXPECT_NEAR(shown.batteryFillWidth(), c.battery, 1e-9) << c.level;
        EXPECT_NEAR(shown.barFillWidth(), c.bar, 1e-9) << c.level;
        EXPECT_EQ(percentText(c.level), QString::fromLatin1(c.percent)) << c.level;
    }
}

TEST(BatteryIndicator, RingRunsClockwiseFromTheTopToTheLevel)
{
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        const QImage half = draw(indicator(IndicatorStyle::ring, 50), scheme);
        EXPECT_TRUE(pixelNear(half, onRing(90), QColor(Qt::green), 40)) << "the middle colour half way along";
        EXPECT_TRUE(pixelNear(half, onRing(12), QColor(Qt::red), 70)) << "the start colour near the top";
        const QColor nearEnd = half.pixelColor(onRing(170));
        EXPECT_GT(nearEnd.blue(), 180) << "the bright colour near the end";
        EXPECT_TRUE(pixelNear(half, onRing(215), trackOver(scheme), 4)) << "only the track past the end";
        EXPECT_TRUE(pixelNear(half, onRing(300), trackOver(scheme), 4));
    }
}

TEST(BatteryIndicator, RingAtZeroShowsOnlyItsTrackAndFullRingsAreAlike)
{
    const QImage empty = draw(indicator(IndicatorStyle::ring, 0));
    for (int degrees = 0; degrees < 360; degrees += 10)
        EXPECT_TRUE(pixelNear(empty, onRing(degrees), trackOver(ColorScheme::dark), 4)) << degrees << "°";

    EXPECT_EQ(draw(indicator(IndicatorStyle::ring, 250)), draw(indicator(IndicatorStyle::ring, 100)));
    EXPECT_NE(draw(indicator(IndicatorStyle::ring, 99)), draw(indicator(IndicatorStyle::ring, 100)));
}

TEST(BatteryIndicator, RingGlowsMoreInTheDarkThanInTheLight)
{
    // Just outside the stroke at three o'clock, the glow of the middle colour.
    const QPoint outside = onRing(90, 58);
    const double dark
        = draw(indicator(IndicatorStyle::ring, 50), ColorScheme::dark).pixelColor(outside).green() / 255.0;
    const QColor light = draw(indicator(IndicatorStyle::ring, 50), ColorScheme::light).pixelColor(outside);
    const double lightGlow = (255 - light.red()) / 255.0; // green over white takes red away
    EXPECT_GT(lightGlow, 0.02);
    EXPECT_NEAR(dark / lightGlow, 0.55 / 0.3, 0.35);
}

TEST(BatteryIndicator, AReadingWithoutALevelIsAThinFaintRingWhateverTheKind)
{
    for (const IndicatorStyle kind : allCases<IndicatorStyle>()) {
        SCOPED_TRACE(toString(kind).toStdString());
        VimoBatteryIndicator shown = indicator(kind, -1);
        const QImage dashed = draw(shown);
        const QColor faintRing = over(QColor(255, 0, 0, 77), trackOver(ColorScheme::dark));
        EXPECT_TRUE(pixelNear(dashed, onRing(0), faintRing, 4));
        EXPECT_TRUE(pixelNear(dashed, onRing(135), faintRing, 4));
        EXPECT_TRUE(pixelNear(dashed, onRing(0, 54), trackOver(ColorScheme::dark), 4)) << "thinner than the track";

        // "—" in the secondary colour, or the icon in the base colour instead.
        const auto lit = [](const QImage& image, auto test) {
            for (int y = 50; y < 90; ++y)
                for (int x = 45; x < 95; ++x)
                    if (test(image.pixelColor(x, y)))
                        return true;
            return false;
        };
        EXPECT_TRUE(lit(dashed, [](const QColor& c) { return c.red() > 100 && c.red() == c.green(); }));
        shown.icon = QStringLiteral("iphone");
        const QImage withIcon = draw(shown);
        EXPECT_TRUE(lit(withIcon, [](const QColor& c) { return c.red() > 150 && c.green() < 60; }));
        EXPECT_FALSE(lit(withIcon, [](const QColor& c) { return c.red() > 100 && c.red() == c.green(); }));
    }
}

TEST(BatteryIndicator, RingWithABadgeStacksTheBadgeAboveThePercentage)
{
    const QRect inside(32, 32, 76, 76);
    const auto centroidY = [&](const QImage& image) {
        const QList<QPoint> points = whitePixels(image, inside);
        double sum = 0;
        for (const QPoint& point : points)
            sum += point.y();
        return points.isEmpty() ? 0.0 : sum / double(points.size());
    };
    const QImage plain = draw(indicator(IndicatorStyle::ring, 42));
    EXPECT_NEAR(centroidY(plain), kCenter.y(), 4) << "the ring's own percentage sits in the middle";

    VimoBatteryIndicator badged = indicator(IndicatorStyle::ring, 42);
    badged.badge = QStringLiteral("bolt.fill");
    const QImage stacked = draw(badged);
    EXPECT_GT(centroidY(stacked), kCenter.y() + 5) << "the percentage moves below the badge";
    bool badgeDrawn = false;
    for (int y = 40; y < 64 && !badgeDrawn; ++y)
        for (int x = 50; x < 90 && !badgeDrawn; ++x)
            badgeDrawn = isSaturated(stacked.pixelColor(x, y));
    EXPECT_TRUE(badgeDrawn);

    VimoBatteryIndicator centred = indicator(IndicatorStyle::ring, 42);
    centred.centerIcon = QStringLiteral("bolt.fill");
    EXPECT_TRUE(whitePixels(draw(centred), inside).isEmpty()) << "a centre symbol replaces the percentage";
}

TEST(BatteryIndicator, SquareTrimsItsOutlineFromTheTopClockwise)
{
    // A quarter of the square's outline ends half way down its right side (x 115 on the stroke).
    const QImage quarter = draw(indicator(IndicatorStyle::square, 25));
    EXPECT_TRUE(isBright(quarter.pixelColor(115, 58)));
    EXPECT_TRUE(isBright(quarter.pixelColor(90, 25)));
    EXPECT_TRUE(pixelNear(quarter, QPoint(115, 90), trackOver(ColorScheme::dark), 4));
    EXPECT_TRUE(pixelNear(quarter, QPoint(50, 25), trackOver(ColorScheme::dark), 4)) << "nothing left of the start";

    const QImage empty = draw(indicator(IndicatorStyle::square, 0));
    for (const QPoint point : {QPoint(70, 25), QPoint(115, 70), QPoint(70, 115), QPoint(25, 70)})
        EXPECT_TRUE(pixelNear(empty, point, trackOver(ColorScheme::dark), 4)) << point.x() << "," << point.y();
}

TEST(BatteryIndicator, BatteryBodyKeepsAFillOfFourPointsAtZero)
{
    // Body 92 × 50 centred with its terminal; the fill starts 6 points inside it.
    const QImage empty = draw(indicator(IndicatorStyle::battery, 0));
    EXPECT_TRUE(isBright(empty.pixelColor(28, 45)));
    EXPECT_TRUE(pixelNear(empty, QPoint(45, 45), QColor(Qt::black), 4));

    const QImage full = draw(indicator(IndicatorStyle::battery, 100));
    EXPECT_TRUE(isBright(full.pixelColor(100, 45)));

    // A centre symbol sits over the body and nothing is drawn below it.
    VimoBatteryIndicator symbol = indicator(IndicatorStyle::battery, 60);
    EXPECT_FALSE(whitePixels(draw(symbol), QRect(20, 20, 100, 100)).isEmpty());
    symbol.centerIcon = QStringLiteral("bolt.fill");
    EXPECT_TRUE(whitePixels(draw(symbol), QRect(20, 20, 100, 100)).isEmpty());
}

TEST(BatteryIndicator, BarKeepsADotAtZeroAndItsPlaceWithoutThePercentage)
{
    // The bar, 100 wide and 10 high, sits below the percentage line.
    const QImage empty = draw(indicator(IndicatorStyle::bar, 0));
    int barY = -1;
    for (int y = 70; y < 120 && barY < 0; ++y)
        if (isBright(empty.pixelColor(25, y)))
            barY = y + 4;
    ASSERT_GT(barY, 0) << "a dot of the bar's height at the leading end";
    EXPECT_TRUE(pixelNear(empty, QPoint(60, barY), trackOver(ColorScheme::dark), 4));

    const QImage most = draw(indicator(IndicatorStyle::bar, 60));
    EXPECT_TRUE(isBright(most.pixelColor(75, barY)));
    EXPECT_TRUE(pixelNear(most, QPoint(95, barY), trackOver(ColorScheme::dark), 8));

    VimoBatteryIndicator hidden = indicator(IndicatorStyle::bar, 60);
    hidden.showsPercent = false;
    const QImage withoutText = draw(hidden);
    EXPECT_EQ(withoutText.copy(0, barY - 10, 140, 20), most.copy(0, barY - 10, 140, 20)) << "the bar does not move";
    EXPECT_TRUE(whitePixels(withoutText, QRect(20, 20, 100, 100)).isEmpty());
    EXPECT_FALSE(whitePixels(most, QRect(20, 20, 100, 100)).isEmpty());
}

TEST(BatteryIndicator, SizesThatAreNoNumberDrawNothing)
{
    const QImage blank = test::paintedImage(
        QSize(140, 140), [](QPainter&) {}, Qt::black);
    for (const qreal size :
        {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        for (const IndicatorStyle kind : allCases<IndicatorStyle>()) {
            VimoBatteryIndicator shown = indicator(kind, 50);
            shown.size = size;
            EXPECT_EQ(draw(shown), blank) << size << " " << toString(kind).toStdString();
        }
    }
}

} // namespace
} // namespace vimo
