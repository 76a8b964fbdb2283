#pragma once

#include "remote/remote_controls.h"
#include "ui_kit/look_settings.h"

#include <QColor>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;
class QPainterPath;
class QRectF;

namespace vimo {

// What one frame of the on-screen display draws, worked out from the model and the palette.
struct VolumeHUDLook {
    HUDKind kind = HUDKind::volume;
    double volume = 0;
    bool muted = false;
    VimoPalette palette = VimoPalette::vimo;
    // Without a compositor nothing shows through: the glass is drawn solid.
    bool opaque = false;
};

namespace VolumeHUDView {

inline constexpr QSizeF kSize{260, 64};

// The level held to 0...1 (not a number: 0); decides the symbol.
double clampedLevel(double volume);
// The clamped level, or 0 when muted; the bar and the percentage show it.
double shownLevel(const VolumeHUDLook& look);
QString symbolName(const VolumeHUDLook& look);
// The waves beside the speaker: none when silent, then one, two or three as the level rises.
int speakerWaves(const VolumeHUDLook& look);
// The symbol in its 28-point box: the speaker and the keyboard light are drawn here, so that each
// step reads as its own; the others come from the symbol font.
void drawSymbol(QPainter& painter, const QRectF& box, const VolumeHUDLook& look);
// The shown level in percent, halves rounded away from zero, without a percent sign.
QString percentText(const VolumeHUDLook& look);
// The level bar's colours from the leading to the trailing edge (dark look).
std::vector<QColor> barColors(const VolumeHUDLook& look);
// Orange when muted, else the foreground (dark look).
QColor symbolColor(const VolumeHUDLook& look);

// Draws the display in a 260 × 64 box at the painter's origin, always in the dark look.
void paint(QPainter& painter, const VolumeHUDLook& look);
// The display's rounded outline, for a window that cannot be see-through.
QPainterPath outline();

} // namespace VolumeHUDView
} // namespace vimo
