#pragma once

#include "ui_kit/vimo_glass_card.h"

class QPainter;
class QRectF;

namespace vimo {

// The cards behind the widget's rows and tiles, drawn once per card, size, place on the pixel
// grid and look, then only copied: a card shows neither the clock nor a reading, so every paint
// of an entry, and every entry of a timeline, draws the same cards. Kept per thread, bounded.
// Drawn directly, uncached, through a painter that rotates, shears or fades.
void paintCardBackground(
    QPainter& painter, const VimoGlassCard& card, const QRectF& rect, CardStyle style, ColorScheme scheme);
void paintCardOverlay(
    QPainter& painter, const VimoGlassCard& card, const QRectF& rect, CardStyle style, ColorScheme scheme);

// One entry's paint begins on this thread: the pictures that none of the last few paints used (of
// looks no longer shown) are dropped, and the memory of their glows with them.
void beginCardPicturesPaint();

// The memory that this thread's pictures hold, in kilobytes.
qsizetype cardPictureKilobytes();

} // namespace vimo
