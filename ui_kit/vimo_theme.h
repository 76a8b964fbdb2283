#pragma once

#include "platform/appearance/appearance.h"
#include "ui_kit/look_settings.h"

#include <QColor>
#include <QLinearGradient>

namespace vimo {

// color with its opacity multiplied by opacity.
QColor withOpacity(QColor color, double opacity);

// A colour with one value for the dark look and one for the light look, chosen when drawing.
struct DynamicColor {
    QColor dark;
    QColor light;

    // The same colour in both looks.
    static DynamicColor fixed(const QColor& color) { return {color, color}; }

    QColor resolved(ColorScheme scheme) const { return scheme == ColorScheme::dark ? dark : light; }
    // Both values with their opacity multiplied by opacity.
    DynamicColor withOpacity(double opacity) const;

    bool operator==(const DynamicColor&) const = default;
};

// The colour vocabulary of the application and the widget.
namespace VimoTheme {

// The three colours of one look: base for fills, ring starts and swatches, mid for the middle
// stop and glows, bright for the end stop and highlights.
struct StatusStyle {
    DynamicColor base;
    DynamicColor mid;
    DynamicColor bright;

    bool operator==(const StatusStyle&) const = default;
};

// 0xRRGGBB as an opaque colour; bits above the 24 are ignored.
QColor hexColor(quint32 rgb);
DynamicColor dynamicColor(quint32 dark, quint32 light);
// Each channel multiplied by factor and truncated toward zero.
quint32 scaledHex(quint32 rgb, double factor);

// Made once per process and shared.
const DynamicColor& ink();
const DynamicColor& backgroundTop();
const DynamicColor& backgroundMiddle();
const DynamicColor& backgroundBottom();
const DynamicColor& chargingGreen();
const DynamicColor& chargingMid();
const DynamicColor& chargingBright();
const DynamicColor& orange();
const DynamicColor& amber();
const DynamicColor& lowRed();
const DynamicColor& lowMid();
const DynamicColor& lowBright();
const DynamicColor& blue();
const DynamicColor& violet();
const DynamicColor& lavender();
const DynamicColor& vimoAccentBase();
const DynamicColor& vimoAccentMid();
const DynamicColor& vimoAccentBright();
const DynamicColor& foreground();
const DynamicColor& foregroundStrong();
const DynamicColor& foregroundSecondary();
const DynamicColor& foregroundTertiary();
const DynamicColor& foregroundEmphasis();
const DynamicColor& hairline();
const DynamicColor& track();
const StatusStyle& chargingStyle();
const StatusStyle& lowBatteryStyle();

// The palette's accent colours.
StatusStyle accent(VimoPalette palette);

// base, mid and bright evenly spaced from `from` to `to`.
QLinearGradient gradient(const StatusStyle& style, ColorScheme scheme, QPointF from, QPointF to);
// The accent of palette from the leading to the trailing edge of rect.
QLinearGradient accentGradient(VimoPalette palette, ColorScheme scheme, const QRectF& rect);

// The glows behind the home window: fixed colours in vimo, else the base colours of the
// palette's phone, tablet and watch looks.
DynamicColor homeGlowPrimary(VimoPalette palette);
DynamicColor homeGlowSecondary(VimoPalette palette);
DynamicColor homeGlowTertiary(VimoPalette palette);

} // namespace VimoTheme
} // namespace vimo
