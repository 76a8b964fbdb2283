#pragma once

#include "ui_kit/look_settings.h"

#include <QBrush>
#include <QColor>
#include <QPointF>
#include <QRectF>

#include <vector>

class QPainter;

namespace vimo {

// The face of the remote-control card's "+" buttons, in the card style: a disc (glass), a rounded
// square (soft) or a ring (outline) in the accent gradient, glowing while the button is enabled,
// with the plus sign on it.
struct PlusButtonFace {
    struct Glow {
        QColor color;
        qreal radius = 0;
        QPointF offset;
    };

    QRectF rect;
    CardStyle style = CardStyle::glass;
    QBrush fill;             // the accent gradient
    qreal softRadius = 0;    // corner radius of the soft square
    qreal ringWidth = 1;     // line width of the outline ring
    std::vector<Glow> glows; // drawn only while enabled, from the shape as drawn
    qreal plusSize = 12;
    bool glossy = false; // glass: a light rim and a white glow behind the plus sign
    bool enabled = true;

    void paint(QPainter& painter) const;
};

} // namespace vimo
