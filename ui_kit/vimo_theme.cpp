#include "ui_kit/vimo_theme.h"

#include "ui_kit/device_styles.h"
#include "ui_kit/hex_look.h"

namespace vimo {

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

DynamicColor DynamicColor::withOpacity(double opacity) const
{
    return {vimo::withOpacity(dark, opacity), vimo::withOpacity(light, opacity)};
}

namespace VimoTheme {
namespace {

DynamicColor fractions(
    float darkRed, float darkGreen, float darkBlue, float lightRed, float lightGreen, float lightBlue)
{
    return {QColor::fromRgbF(darkRed, darkGreen, darkBlue), QColor::fromRgbF(lightRed, lightGreen, lightBlue)};
}

// White at one opacity in the dark look, ink at another in the light one.
DynamicColor whiteAndInk(double darkOpacity, const QColor& ink, double lightOpacity)
{
    return {withOpacity(Qt::white, darkOpacity), withOpacity(ink, lightOpacity)};
}

struct Tokens {
    DynamicColor ink = DynamicColor::fixed(QColor::fromRgbF(0.07f, 0.09f, 0.2f));
    DynamicColor backgroundTop = fractions(0.035f, 0.045f, 0.115f, 0.984f, 0.98f, 1.0f);
    DynamicColor backgroundMiddle = fractions(0.055f, 0.07f, 0.17f, 0.968f, 0.962f, 0.992f);
    DynamicColor backgroundBottom = fractions(0.085f, 0.09f, 0.225f, 0.95f, 0.942f, 0.984f);
    DynamicColor chargingGreen = dynamicColor(0x3EDC7A, 0x16A34A);
    DynamicColor chargingMid = dynamicColor(0x7CF08A, 0x34B85A);
    DynamicColor chargingBright = dynamicColor(0xC2FF8A, 0x6BCB5A);
    DynamicColor orange = fractions(1.0f, 0.66f, 0.16f, 0.95f, 0.56f, 0.04f);
    DynamicColor amber = fractions(1.0f, 0.85f, 0.44f, 1.0f, 0.72f, 0.24f);
    DynamicColor lowRed = dynamicColor(0xFF4545, 0xDC2626);
    DynamicColor lowMid = dynamicColor(0xFF6B55, 0xE8432F);
    DynamicColor lowBright = dynamicColor(0xFFA06B, 0xF0703A);
    DynamicColor blue = fractions(0.42f, 0.74f, 1.0f, 0.14f, 0.47f, 0.95f);
    DynamicColor violet = fractions(0.62f, 0.47f, 1.0f, 0.5f, 0.38f, 0.92f);
    DynamicColor lavender = fractions(0.78f, 0.66f, 1.0f, 0.68f, 0.58f, 1.0f);
    DynamicColor vimoAccentBase = dynamicColor(0xFF9929, 0xF08A12);
    DynamicColor vimoAccentMid = dynamicColor(0xFF7A50, 0xF06A3A);
    DynamicColor vimoAccentBright = dynamicColor(0xFF6B75, 0xF25562);
    DynamicColor foreground = whiteAndInk(1, ink.light, 1);
    DynamicColor foregroundStrong = whiteAndInk(1, ink.light, 1);
    DynamicColor foregroundSecondary = whiteAndInk(0.66, ink.light, 0.62);
    DynamicColor foregroundTertiary = whiteAndInk(0.42, ink.light, 0.44);
    DynamicColor foregroundEmphasis = whiteAndInk(1, ink.light, 0.85);
    DynamicColor hairline = whiteAndInk(0.13, ink.light, 0.07);
    DynamicColor track = whiteAndInk(0.09, ink.light, 0.09);
    StatusStyle charging{chargingGreen, chargingMid, chargingBright};
    StatusStyle low{lowRed, lowMid, lowBright};
};

const Tokens& tokens()
{
    static const Tokens shared;
    return shared;
}

// Dark and light values, in palette order. The light values of the palettes other than vimo are
// their dark values scaled by the palette's light factor.
constexpr HexLook kAccents[] = {
    {{0xFF9929, 0xF08A12}, {0xFF7A50, 0xF06A3A}, {0xFF6B75, 0xF25562}},
    {{0xFF4F8B, 0xCC3F6F}, {0xD65BFF, 0xAB48CC}, {0x8B5CFF, 0x6F49CC}},
    {{0x1FC8D6, 0x16949E}, {0x2F9BFF, 0x2272BC}, {0x5B6CFF, 0x434FBC}},
    {{0xFF2BD6, 0xB71E9A}, {0xA35CFF, 0x7542B7}, {0x00D4FF, 0x0098B7}},
    {{0xC9A8FF, 0x7C689E}, {0xFFA8C0, 0x9E6877}, {0x8FB8FF, 0x58729E}},
    {{0xC6CFE0, 0x595D64}, {0xA9B4CC, 0x4C515B}, {0x8A96B0, 0x3E434F}},
};
static_assert(std::size(kAccents) == allCases<VimoPalette>().size());

DynamicColor homeGlow(VimoPalette palette, DeviceType type, const QColor& vimoColor)
{
    if (const std::optional<StatusStyle> style = paletteStyle(type, palette))
        return style->base;
    return DynamicColor::fixed(vimoColor);
}

} // namespace

QColor hexColor(quint32 rgb)
{
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

DynamicColor dynamicColor(quint32 dark, quint32 light)
{
    return {hexColor(dark), hexColor(light)};
}

quint32 scaledHex(quint32 rgb, double factor)
{
    const auto channel = [&](int shift) { return quint32(double((rgb >> shift) & 0xFF) * factor); };
    return channel(16) * 65536 + channel(8) * 256 + channel(0);
}

// One accessor a line reads as the table of tokens it is.
// clang-format off
const DynamicColor& ink() { return tokens().ink; }
const DynamicColor& backgroundTop() { return tokens().backgroundTop; }
const DynamicColor& backgroundMiddle() { return tokens().backgroundMiddle; }
const DynamicColor& backgroundBottom() { return tokens().backgroundBottom; }
const DynamicColor& chargingGreen() { return tokens().chargingGreen; }
const DynamicColor& chargingMid() { return tokens().chargingMid; }
const DynamicColor& chargingBright() { return tokens().chargingBright; }
const DynamicColor& orange() { return tokens().orange; }
const DynamicColor& amber() { return tokens().amber; }
const DynamicColor& lowRed() { return tokens().lowRed; }
const DynamicColor& lowMid() { return tokens().lowMid; }
const DynamicColor& lowBright() { return tokens().lowBright; }
const DynamicColor& blue() { return tokens().blue; }
const DynamicColor& violet() { return tokens().violet; }
const DynamicColor& lavender() { return tokens().lavender; }
const DynamicColor& vimoAccentBase() { return tokens().vimoAccentBase; }
const DynamicColor& vimoAccentMid() { return tokens().vimoAccentMid; }
const DynamicColor& vimoAccentBright() { return tokens().vimoAccentBright; }
const DynamicColor& foreground() { return tokens().foreground; }
const DynamicColor& foregroundStrong() { return tokens().foregroundStrong; }
const DynamicColor& foregroundSecondary() { return tokens().foregroundSecondary; }
const DynamicColor& foregroundTertiary() { return tokens().foregroundTertiary; }
const DynamicColor& foregroundEmphasis() { return tokens().foregroundEmphasis; }
const DynamicColor& hairline() { return tokens().hairline; }
const DynamicColor& track() { return tokens().track; }
const StatusStyle& chargingStyle() { return tokens().charging; }
const StatusStyle& lowBatteryStyle() { return tokens().low; }
// clang-format on

StatusStyle accent(VimoPalette palette)
{
    return styleOf(kAccents[std::size_t(palette)]);
}

QLinearGradient gradient(const StatusStyle& style, ColorScheme scheme, QPointF from, QPointF to)
{
    QLinearGradient result(from, to);
    result.setColorAt(0, style.base.resolved(scheme));
    result.setColorAt(0.5, style.mid.resolved(scheme));
    result.setColorAt(1, style.bright.resolved(scheme));
    return result;
}

QLinearGradient accentGradient(VimoPalette palette, ColorScheme scheme, const QRectF& rect)
{
    const qreal middle = rect.center().y();
    return gradient(accent(palette), scheme, {rect.left(), middle}, {rect.right(), middle});
}

DynamicColor homeGlowPrimary(VimoPalette palette)
{
    return homeGlow(palette, DeviceType::iPhone, QColor::fromRgbF(0.3f, 0.56f, 1.0f));
}

DynamicColor homeGlowSecondary(VimoPalette palette)
{
    return homeGlow(palette, DeviceType::iPad, QColor::fromRgbF(0.62f, 0.36f, 1.0f));
}

DynamicColor homeGlowTertiary(VimoPalette palette)
{
    return homeGlow(palette, DeviceType::appleWatch, QColor::fromRgbF(1.0f, 0.4f, 0.72f));
}

} // namespace VimoTheme
} // namespace vimo
