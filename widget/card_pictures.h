#pragma once

#include "ui_kit/vimo_glass_card.h"

class QPainter;
class QRectF;

namespace vimo {

// The cards behind the widget's rows and tiles, drawn once per card, size, place on the pixel
// grid and look, then only copied: a card shows neither the clock nor a reading, so every paint
// of an entry, and every entry of a timeline, draws the same cards. Kept per thread, bounded.
// Drawn directly, uncached, through a painter that rotates, shears or fades.
void paintCardBackground(QPainter& painter, const VimoGlassCard& card, const QRectF& rect, CardStyle style,
                         ColorScheme scheme);
void paintCardOverlay(QPainter& painter, const VimoGlassCard& card, const QRectF& rect, CardStyle style,
                      ColorScheme scheme);

} // namespace vimo
