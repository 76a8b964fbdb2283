#pragma once

#include "ui_kit/look_settings.h"
#include "ui_kit/vimo_theme.h"

#include <QMarginsF>
#include <QPainterPath>

#include <optional>

class QPainter;

namespace vimo {

class UserDefaultsDomains;

// The one card background of the system: a rounded panel behind the content and a border and
// accent strip over it, in one of the three card styles. It only decorates: the content keeps its
// size, and the glow and lift shadows spill outside the card's rectangle (see shadowMargins).
struct VimoGlassCard {
    qreal cornerRadius = 20;
    DynamicColor accent;
    // Any value above 0 turns the coloured glow on; the value sets no strength.
    double glowOpacity = 0;
    VimoCardEdge edge = VimoCardEdge::none;
    // None follows the stored card style.
    std::optional<CardStyle> style;

    // The style drawn: style when given, else the stored one.
    CardStyle resolvedStyle(UserDefaultsDomains& domains) const;

    // Each style scales the corner radius its own way.
    static qreal shapeRadius(qreal cornerRadius, CardStyle style);
    QPainterPath shape(const QRectF& rect, CardStyle drawnStyle) const;

    // Room the shadows take around the card's rectangle.
    static QMarginsF shadowMargins();

    // Behind the content: the shadows and the fills.
    void paintBackground(QPainter& painter, const QRectF& rect, CardStyle drawnStyle, ColorScheme scheme) const;
    // Over the content: the border and the edge strip.
    void paintOverlay(QPainter& painter, const QRectF& rect, CardStyle drawnStyle, ColorScheme scheme) const;
};

} // namespace vimo
