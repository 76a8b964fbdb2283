#pragma once

#include "platform/appearance/appearance.h"
#include "ui_kit/vimo_theme.h"

#include <QMarginsF>
#include <QRectF>

#include <vector>

class QPainter;

namespace vimo::LampDot {

// The gradient stops of a lamp colour: the three colours of the green, red and orange tokens'
// looks, else the colour and the colour at 0.75. Tokens are recognised by value.
std::vector<DynamicColor> gradientColors(const DynamicColor& color);

// The glossy dot filling box (a square of the dot's size). Its glow spills outside box by
// shadowMargins(box.width()).
void paint(QPainter& painter, const QRectF& box, const DynamicColor& color, ColorScheme scheme);
QMarginsF shadowMargins(qreal size);

} // namespace vimo::LampDot
