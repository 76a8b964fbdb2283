#pragma once

#include "ui_kit/vimo_theme.h"

#include <QString>

#include <optional>

class QPainter;

namespace vimo {

// A battery level as a ring that starts at the top and runs clockwise, or, without a level, as a
// thin faint ring. It fills the largest circle that fits the rectangle it is given.
struct VimoBatteryRing {
    qint64 level = -1; // negative: no level
    // Start of the ring's gradient; colour of the icon and of the ring without a level.
    DynamicColor color;
    std::optional<DynamicColor> brightColor;
    std::optional<DynamicColor> midColor;
    qreal lineWidth = 3;
    bool showsPercent = true;
    qreal percentFontSize = 12;
    // Shown in the middle when no percentage is.
    std::optional<QString> icon;
    qreal iconSize = 12;

    void paint(QPainter& painter, const QRectF& rect, ColorScheme scheme) const;
};

// The level held to 0...100, as a fraction.
double fillFraction(qint64 level);

} // namespace vimo
