#include "ui_kit/device_styles.h"
#include "ui_kit/vimo_theme.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

using namespace VimoTheme;

QColor opaque(float red, float green, float blue)
{
    return QColor::fromRgbF(red, green, blue);
}

QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

const QColor kInk = opaque(0.07f, 0.09f, 0.2f);
const QColor kWhite = Qt::white;

TEST(VimoTheme, ScaledHexTruncatesEachChannel)
{
    const struct {
        quint32 hex;
        double factor;
        quint32 expected;
    } cases[] = {
        {0xFF4F8B, 0.8, 0xCC3F6F},  // 255 × 0.8 = 204, 0x4F × 0.8 = 63.2
        {0xFFFFFF, 0.45, 0x727272}, // 114.75 truncated
        {0x000000, 0.62, 0x000000},
        {0x010101, 0.99, 0x000000},
        {0xFF2BD6, 0.72, 0xB71E9A},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scaledHex(c.hex, c.factor), c.expected) << std::hex << c.hex << " × " << c.factor;
}

TEST(VimoTheme, HexColoursIgnoreBitsAboveTheLow24AndFollowTheAppearance)
{
    EXPECT_EQ(hexColor(0xAB123456), QColor(0x12, 0x34, 0x56));
    const DynamicColor color = dynamicColor(0x102030, 0xF0E0D0);
    EXPECT_EQ(color.resolved(ColorScheme::dark), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(color.resolved(ColorScheme::light), QColor(0xF0, 0xE0, 0xD0));
    EXPECT_EQ(color.withOpacity(0.5).resolved(ColorScheme::dark).alpha(), 128);
}

TEST(VimoTheme, TokensHaveTheirDarkAndLightValues)
{
    const struct {
        const char* name;
        const DynamicColor& token;
        QColor dark;
        QColor light;
    } cases[] = {
        {"ink", ink(), kInk, kInk},
        {"backgroundTop", backgroundTop(), opaque(0.035f, 0.045f, 0.115f), opaque(0.984f, 0.98f, 1.0f)},
        {"backgroundMiddle", backgroundMiddle(), opaque(0.055f, 0.07f, 0.17f), opaque(0.968f, 0.962f, 0.992f)},
        {"backgroundBottom", backgroundBottom(), opaque(0.085f, 0.09f, 0.225f), opaque(0.95f, 0.942f, 0.984f)},
        {"chargingGreen", chargingGreen(), hexColor(0x3EDC7A), hexColor(0x16A34A)},
        {"chargingMid", chargingMid(), hexColor(0x7CF08A), hexColor(0x34B85A)},
        {"chargingBright", chargingBright(), hexColor(0xC2FF8A), hexColor(0x6BCB5A)},
        {"orange", orange(), opaque(1.0f, 0.66f, 0.16f), opaque(0.95f, 0.56f, 0.04f)},
        {"amber", amber(), opaque(1.0f, 0.85f, 0.44f), opaque(1.0f, 0.72f, 0.24f)},
        {"lowRed", lowRed(), hexColor(0xFF4545), hexColor(0xDC2626)},
        {"lowMid", lowMid(), hexColor(0xFF6B55), hexColor(0xE8432F)},
        {"lowBright", lowBright(), hexColor(0xFFA06B), hexColor(0xF0703A)},
        {"blue", blue(), opaque(0.42f, 0.74f, 1.0f), opaque(0.14f, 0.47f, 0.95f)},
        {"violet", violet(), opaque(0.62f, 0.47f, 1.0f), opaque(0.5f, 0.38f, 0.92f)},
        {"lavender", lavender(), opaque(0.78f, 0.66f, 1.0f), opaque(0.68f, 0.58f, 1.0f)},
        {"vimoAccentBase", vimoAccentBase(), hexColor(0xFF9929), hexColor(0xF08A12)},
        {"vimoAccentMid", vimoAccentMid(), hexColor(0xFF7A50), hexColor(0xF06A3A)},
        {"vimoAccentBright", vimoAccentBright(), hexColor(0xFF6B75), hexColor(0xF25562)},
        {"foreground", foreground(), kWhite, kInk},
        {"foregroundStrong", foregroundStrong(), kWhite, kInk},
        {"foregroundSecondary", foregroundSecondary(), withAlpha(kWhite, 0.66f), withAlpha(kInk, 0.62f)},
        {"foregroundTertiary", foregroundTertiary(), withAlpha(kWhite, 0.42f), withAlpha(kInk, 0.44f)},
        {"foregroundEmphasis", foregroundEmphasis(), kWhite, withAlpha(kInk, 0.85f)},
        {"hairline", hairline(), withAlpha(kWhite, 0.13f), withAlpha(kInk, 0.07f)},
        {"track", track(), withAlpha(kWhite, 0.09f), withAlpha(kInk, 0.09f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.token.resolved(ColorScheme::dark), c.dark);
        EXPECT_EQ(c.token.resolved(ColorScheme::light), c.light);
    }
    EXPECT_EQ(&ink(), &ink()) << "tokens are made once and shared";
}

TEST(VimoTheme, ChargingAndLowStylesAreMadeOfTheirTokens)
{
    EXPECT_EQ(chargingStyle(), (StatusStyle{chargingGreen(), chargingMid(), chargingBright()}));
    EXPECT_EQ(lowBatteryStyle(), (StatusStyle{lowRed(), lowMid(), lowBright()}));
    EXPECT_EQ(&chargingStyle(), &chargingStyle());
}

TEST(VimoTheme, AccentsOfEveryPalette)
{
    const struct {
        VimoPalette palette;
        quint32 dark[3];
        quint32 light[3];
    } cases[] = {
        {VimoPalette::vimo, {0xFF9929, 0xFF7A50, 0xFF6B75}, {0xF08A12, 0xF06A3A, 0xF25562}},
        {VimoPalette::sunset, {0xFF4F8B, 0xD65BFF, 0x8B5CFF}, {0xCC3F6F, 0xAB48CC, 0x6F49CC}},
        {VimoPalette::ocean, {0x1FC8D6, 0x2F9BFF, 0x5B6CFF}, {0x16949E, 0x2272BC, 0x434FBC}},
        {VimoPalette::neon, {0xFF2BD6, 0xA35CFF, 0x00D4FF}, {0xB71E9A, 0x7542B7, 0x0098B7}},
        {VimoPalette::pastel, {0xC9A8FF, 0xFFA8C0, 0x8FB8FF}, {0x7C689E, 0x9E6877, 0x58729E}},
        {VimoPalette::graphite, {0xC6CFE0, 0xA9B4CC, 0x8A96B0}, {0x595D64, 0x4C515B, 0x3E434F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.palette).toStdString());
        const StatusStyle style = accent(c.palette);
        const DynamicColor colors[] = {style.base, style.mid, style.bright};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(colors[i].resolved(ColorScheme::dark), hexColor(c.dark[i])) << i;
            EXPECT_EQ(colors[i].resolved(ColorScheme::light), hexColor(c.light[i])) << i;
            // The stored light values of the scaled palettes follow the scaling rule.
            if (const std::optional<double> factor = lightFactor(c.palette)) {
                EXPECT_EQ(c.light[i], scaledHex(c.dark[i], *factor)) << i;
            }
        }
    }
    EXPECT_EQ(accent(VimoPalette::vimo), (StatusStyle{vimoAccentBase(), vimoAccentMid(), vimoAccentBright()}));
}

TEST(VimoTheme, AccentGradientRunsFromLeadingToTrailingEdge)
{
    const QRectF rect(10, 20, 200, 40);
    const struct {
        ColorScheme scheme;
        quint32 stops[3];
    } cases[]
        = {{ColorScheme::dark, {0xFF9929, 0xFF7A50, 0xFF6B75}}, {ColorScheme::light, {0xF08A12, 0xF06A3A, 0xF25562}}};
    for (const auto& c : cases) {
        const QLinearGradient gradient = accentGradient(VimoPalette::vimo, c.scheme, rect);
        EXPECT_EQ(gradient.start(), QPointF(10, 40));
        EXPECT_EQ(gradient.finalStop(), QPointF(210, 40));
        const QGradientStops stops = gradient.stops();
        ASSERT_EQ(stops.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(stops[i].first, i * 0.5);
            EXPECT_EQ(stops[i].second, hexColor(c.stops[i]));
        }
    }
}

TEST(VimoTheme, HomeGlowsAreFixedInVimoAndScaledElsewhere)
{
    const DynamicColor vimoGlows[] = {
        homeGlowPrimary(VimoPalette::vimo), homeGlowSecondary(VimoPalette::vimo), homeGlowTertiary(VimoPalette::vimo)};
    const QColor expected[] = {opaque(0.3f, 0.56f, 1.0f), opaque(0.62f, 0.36f, 1.0f), opaque(1.0f, 0.4f, 0.72f)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(vimoGlows[i].dark, expected[i]);
        EXPECT_EQ(vimoGlows[i].light, expected[i]);
    }

    const struct {
        VimoPalette palette;
        quint32 dark[3];
    } cases[] = {
        {VimoPalette::sunset, {0xFF7A59, 0xFF4F8B, 0xFFB23F}},
        {VimoPalette::ocean, {0x2F80FF, 0x1FC8D6, 0x22D3A6}},
        {VimoPalette::neon, {0x00D4FF, 0xFF2BD6, 0xFF2E63}},
        {VimoPalette::pastel, {0x8FB8FF, 0xC9A8FF, 0xFFA8C0}},
        {VimoPalette::graphite, {0xA9B4CC, 0xA9B4CC, 0xA9B4CC}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.palette).toStdString());
        const DynamicColor glows[]
            = {homeGlowPrimary(c.palette), homeGlowSecondary(c.palette), homeGlowTertiary(c.palette)};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(glows[i], dynamicColor(c.dark[i], scaledHex(c.dark[i], *lightFactor(c.palette)))) << i;
    }
}

} // namespace
} // namespace vimo
