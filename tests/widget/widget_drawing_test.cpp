#include "tests/support/device_builder.h"
#include "tests/support/painted_pixels.h"
#include "tests/widget/widget_render.h"
#include "ui_kit/device_styles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vimo {
namespace {

using test::over;
using test::pixelNear;
using test::renderScene;

constexpr TimePoint kNow = 800'000'000;
constexpr ColorScheme kSchemes[] = {ColorScheme::dark, ColorScheme::light};

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QColor mix(const QColor& a, const QColor& b, qreal t)
{
    const auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

// Any opaque pixel of the area within tolerance of colour.
bool containsColor(const QImage& image, const QRect& area, const QColor& color, int tolerance)
{
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = line[x];
            if (qAlpha(p) == 255 && std::abs(qRed(p) - color.red()) <= tolerance
                && std::abs(qGreen(p) - color.green()) <= tolerance && std::abs(qBlue(p) - color.blue()) <= tolerance)
                return true;
        }
    }
    return false;
}

std::string describeCase(WidgetFamily family, CardStyle card, VimoPalette palette, ColorScheme scheme)
{
    const QString text = toString(family) + u' ' + toString(card) + u' ' + toString(palette) + u' '
        + (scheme == ColorScheme::dark ? u"dark" : u"light");
    return text.toStdString();
}

TEST(WidgetBackground, PaletteTintsFollowTheTableInBothSchemes)
{
    struct Case {
        VimoPalette palette;
        quint32 dark;
        quint32 light;
    };
    const Case cases[] = {
        {VimoPalette::vimo, 0x8F8CFF, 0x5B5BEA},
        {VimoPalette::sunset, 0xE07CFF, 0xB363CC},
        {VimoPalette::ocean, 0x7A8CFF, 0x5A67BC},
        {VimoPalette::neon, 0xA35CFF, 0x7542B7},
        {VimoPalette::pastel, 0xBDC0FF, 0x75779E},
        {VimoPalette::graphite, 0xC6CFE0, 0x595D64},
    };
    for (const Case& c : cases) {
        const DynamicColor tint = WidgetGlassBackground::paletteTint(c.palette);
        EXPECT_EQ(tint.dark, VimoTheme::hexColor(c.dark)) << toString(c.palette).toStdString();
        EXPECT_EQ(tint.light, VimoTheme::hexColor(c.light)) << toString(c.palette).toStdString();
    }
}

TEST(WidgetBackground, TheSmallFamilyTakesTheFirstDevicesOwnColourNeverItsStatusColour)
{
    DeviceSnapshot phone = test::device("p", kNow - 60, 80, DeviceType::iPhone, QStringLiteral("Phone"));
    phone.batteryState = DeviceBatteryState::charging;
    const DeviceSnapshot older = test::device("w", kNow - 30'000, 5, DeviceType::appleWatch, QStringLiteral("Watch"));
    for (const ColorScheme scheme : kSchemes) {
        for (const VimoPalette palette : allCases<VimoPalette>()) {
            const VimoLinkWidgetEntry entry{kNow, {older, phone}, {IndicatorStyle::ring, CardStyle::glass, palette}};
            WidgetScene scene{entry, WidgetFamily::systemSmall, scheme, kNow, {}};
            const DeviceList sorted = scene.sortedDevices();
            EXPECT_EQ(WidgetGlassBackground(scene, sorted).tint(),
                VimoTheme::deviceStyle(phone, palette, std::nullopt).base.resolved(scheme));
            for (const WidgetFamily family :
                {WidgetFamily::systemMedium, WidgetFamily::systemLarge, WidgetFamily::systemExtraLarge}) {
                scene.family = family;
                EXPECT_EQ(WidgetGlassBackground(scene, sorted).tint(),
                    WidgetGlassBackground::paletteTint(palette).resolved(scheme));
            }
        }
    }
}

// Every family, card style, palette and scheme without devices: the surfaces, the glow, the
// outline border, the strip in the palette's tint, and the empty state without a header.
TEST(WidgetDrawing, EmptyEntriesDrawTheSurfacesAndTheEmptyStateInEveryFamily)
{
    for (const WidgetFamily family : allCases<WidgetFamily>()) {
        for (const CardStyle card : allCases<CardStyle>()) {
            for (const VimoPalette palette : allCases<VimoPalette>()) {
                for (const ColorScheme scheme : kSchemes) {
                    SCOPED_TRACE(describeCase(family, card, palette, scheme));
                    const bool dark = scheme == ColorScheme::dark;
                    const VimoLinkWidgetEntry entry{kNow, {}, {IndicatorStyle::ring, card, palette}};
                    const QImage image = renderScene({entry, family, scheme, kNow, {}});
                    const QSize size = image.size();
                    const QColor tint = WidgetGlassBackground::paletteTint(palette).resolved(scheme);
                    const QPoint bottomLeft(8, size.height() - 8);
                    const QPoint topRight(size.width() - 8, 8);
                    const QPoint topMiddle(size.width() / 2, 1);
                    const qreal glowAt = 0.24 * (1 - std::hypot(8.0, 8.0) / 190);

                    switch (card) {
                    case CardStyle::glass: {
                        const QColor top = dark ? QColor(23, 28, 69) : QColor(Qt::white);
                        const QColor bottom = dark ? QColor(15, 19, 48) : QColor(247, 245, 254);
                        const qreal t = (bottomLeft.y() + 0.5) / size.height();
                        EXPECT_TRUE(pixelNear(image, bottomLeft, mix(top, bottom, t)));
                        const QColor surface = mix(top, bottom, 8.5 / size.height());
                        EXPECT_TRUE(
                            pixelNear(image, topRight, over(withAlpha(tint, dark ? glowAt : glowAt / 2), surface), 4));
                        break;
                    }
                    case CardStyle::soft: {
                        const QColor base = dark ? QColor(18, 24, 56) : QColor(Qt::white);
                        // Along the diagonal from the top-leading to the bottom-trailing corner.
                        const QPoint probe(size.width() - 12, size.height() - 12);
                        const qreal w = size.width();
                        const qreal h = size.height();
                        const qreal t = ((probe.x() + 0.5) * w + (probe.y() + 0.5) * h) / (w * w + h * h);
                        const qreal start = dark ? 0.34 : 0.25;
                        EXPECT_TRUE(
                            pixelNear(image, probe, over(withAlpha(tint, start + (0.08 - start) * t), base), 4));
                        break;
                    }
                    case CardStyle::outline: {
                        const QColor base = dark ? QColor(13, 17, 41) : QColor(Qt::white);
                        EXPECT_TRUE(pixelNear(image, bottomLeft, base));
                        EXPECT_TRUE(pixelNear(
                            image, QPoint(1, size.height() / 2), over(withAlpha(tint, dark ? 0.85 : 0.65), base)));
                        EXPECT_TRUE(pixelNear(image, QPoint(3, size.height() / 2), base)) << "2 wide, inside";
                        break;
                    }
                    }
                    const bool strip = family == WidgetFamily::systemSmall && card != CardStyle::soft;
                    EXPECT_EQ(bool(pixelNear(image, topMiddle, tint, 2)), strip);
                    if (strip) {
                        EXPECT_FALSE(pixelNear(image, QPoint(size.width() / 2, 5), tint, 2)) << "4 high";
                    }

                    // The empty state sits in the middle, and no header sits in the top-left corner.
                    const QColor foreground = VimoTheme::foreground().resolved(scheme);
                    const QRect middle(16, size.height() / 2 - 20, size.width() - 32, 40);
                    EXPECT_TRUE(containsColor(image, middle, foreground, 12));
                    if (family != WidgetFamily::systemSmall) {
                        EXPECT_FALSE(containsColor(image, QRect(16, 16, 40, 14), foreground, 12));
                    }
                }
            }
        }
    }
}

// Every family, indicator, card style, palette and scheme with devices: the small family's strip
// takes the first device's own colour, and the low first device's red reaches its indicator.
TEST(WidgetDrawing, DevicesDrawTheirColoursInEveryLook)
{
    DeviceSnapshot low = test::device("low", kNow - 60, 20, DeviceType::iPhone, QStringLiteral("Phone"));
    DeviceSnapshot tablet = test::device("tab", kNow - 120, 70, DeviceType::iPad, QStringLiteral("Tablet"));
    tablet.batteryState = DeviceBatteryState::charging;
    const DeviceList devices{tablet, low, test::device("buds", kNow - 90'000, 40)};

    for (const WidgetFamily family : allCases<WidgetFamily>()) {
        for (const IndicatorStyle indicator : allCases<IndicatorStyle>()) {
            for (const CardStyle card : allCases<CardStyle>()) {
                for (const VimoPalette palette : allCases<VimoPalette>()) {
                    for (const ColorScheme scheme : kSchemes) {
                        SCOPED_TRACE(
                            describeCase(family, card, palette, scheme) + " " + toString(indicator).toStdString());
                        const VimoLinkWidgetEntry entry{kNow, devices, {indicator, card, palette}};
                        const QImage image = renderScene({entry, family, scheme, kNow, {}});
                        if (family == WidgetFamily::systemSmall && card != CardStyle::soft) {
                            const QColor phone
                                = VimoTheme::deviceStyle(low, palette, std::nullopt).base.resolved(scheme);
                            EXPECT_TRUE(pixelNear(image, QPoint(image.width() / 2, 1), phone, 2));
                        }
                        // One of the low look's three colours, which only the indicator (or
                        // the row's level column) of the low device is drawn in.
                        const VimoTheme::StatusStyle& red = VimoTheme::lowBatteryStyle();
                        const QRect content = image.rect().adjusted(16, 16, -16, -16);
                        EXPECT_TRUE(containsColor(image, content, red.base.resolved(scheme), 12)
                            || containsColor(image, content, red.mid.resolved(scheme), 12)
                            || containsColor(image, content, red.bright.resolved(scheme), 12));
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace vimo
