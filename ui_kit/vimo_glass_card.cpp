#include "ui_kit/vimo_glass_card.h"

#include "ui_kit/blurred_shadow.h"
#include "ui_kit/shapes.h"

#include <QCache>
#include <QHashFunctions>
#include <QPainter>
#include <QRadialGradient>

#include <memory>

namespace vimo {
namespace {

constexpr qreal kDarkGlowBlur = 13;
constexpr qreal kLightGlowBlur = 12;
constexpr qreal kLightGlowDrop = 8;
constexpr qreal kStripWidth = 4;
constexpr qreal kGlassTintRadius = 160;

bool isDark(ColorScheme scheme)
{
    return scheme == ColorScheme::dark;
}

// What an edge band depends on: the card's size and corner radius, and the edge's side and width.
struct EdgeBandKey {
    QSizeF size;
    qreal radius;
    QPointF shift;

    bool operator==(const EdgeBandKey&) const = default;
    friend size_t qHash(const EdgeBandKey& key, size_t seed = 0)
    {
        return qHashMulti(seed, key.size.width(), key.size.height(), key.radius, key.shift.x(), key.shift.y());
    }
};

// A band along one edge that follows the rounded corners: the card less a moved copy. The
// subtraction costs as much as the rest of the overlay and every card of a grid has the same
// size, so each thread keeps the bands of the last few sizes, at the origin.
QPainterPath edgeBand(const QRectF& rect, qreal radius, QPointF shift)
{
    thread_local QCache<EdgeBandKey, QPainterPath> t_bands(8);
    const EdgeBandKey key{rect.size(), radius, shift};
    if (const QPainterPath* band = t_bands.object(key))
        return band->translated(rect.topLeft());
    const QPainterPath card = roundedRectPath(QRectF(QPointF(), rect.size()), radius);
    auto band = std::make_unique<QPainterPath>(card.subtracted(card.translated(shift)));
    QPainterPath placed = band->translated(rect.topLeft());
    t_bands.insert(key, band.release());
    return placed;
}

QColor white(qreal opacity)
{
    QColor color(Qt::white);
    color.setAlphaF(float(opacity));
    return color;
}

QLinearGradient diagonal(const QRectF& rect, const QColor& from, const QColor& to)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return gradient;
}

} // namespace

CardStyle VimoGlassCard::resolvedStyle(UserDefaultsDomains& domains) const
{
    return style ? *style : storedCardStyle(domains);
}

qreal VimoGlassCard::shapeRadius(qreal cornerRadius, CardStyle style)
{
    switch (style) {
    case CardStyle::glass: return cornerRadius;
    case CardStyle::soft: return cornerRadius * 1.3;
    case CardStyle::outline: break;
    }
    return cornerRadius * 0.55;
}

QPainterPath VimoGlassCard::shape(const QRectF& rect, CardStyle drawnStyle) const
{
    return roundedRectPath(rect, shapeRadius(cornerRadius, drawnStyle));
}

QMarginsF VimoGlassCard::shadowMargins()
{
    const qreal spread = 1.5 * kDarkGlowBlur;
    return {spread, spread, spread, 1.5 * kLightGlowBlur + kLightGlowDrop};
}

void VimoGlassCard::paintBackground(
    QPainter& painter, const QRectF& rect, CardStyle drawnStyle, ColorScheme scheme) const
{
    const bool dark = isDark(scheme);
    const QPainterPath card = shape(rect, drawnStyle);
    const auto tint = [&](qreal opacity) { return accent.withOpacity(opacity).resolved(scheme); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    if (!dark)
        drawBlurredShadow(painter, card, QColor::fromRgbF(0.12f, 0.1f, 0.3f, 0.05f), 3, {0, 1});
    const bool glows = glowOpacity > 0 && (dark || drawnStyle != CardStyle::outline);
    if (glows) {
        // Only around the card: an outline card's clear fill must not fill up with the glow.
        drawBlurredShadow(painter, card, tint(dark ? 0.2 : 0.18), dark ? kDarkGlowBlur : kLightGlowBlur,
            {0, dark ? 0 : kLightGlowDrop}, true);
    }

    switch (drawnStyle) {
    case CardStyle::glass:
        if (dark) {
            painter.fillPath(card, QColor(20, 26, 61));
            QRadialGradient corner(rect.topRight(), kGlassTintRadius);
            corner.setColorAt(0, tint(0.2));
            corner.setColorAt(1, tint(0));
            painter.fillPath(card, corner);
            QLinearGradient sheen(rect.topLeft(), QPointF(rect.left(), rect.center().y()));
            sheen.setColorAt(0, white(0.07));
            sheen.setColorAt(1, white(0.01));
            painter.fillPath(card, sheen);
        } else {
            painter.fillPath(card, Qt::white);
            painter.fillPath(card, diagonal(rect, tint(0.15), tint(0.04)));
        }
        break;
    case CardStyle::soft:
        painter.fillPath(card, dark ? QColor(18, 24, 56) : QColor(Qt::white));
        painter.fillPath(card, dark ? diagonal(rect, tint(0.42), tint(0.14)) : diagonal(rect, tint(0.22), tint(0.08)));
        break;
    case CardStyle::outline: painter.fillPath(card, dark ? white(0.015) : QColor(Qt::white)); break;
    }
    painter.restore();
}

void VimoGlassCard::paintOverlay(QPainter& painter, const QRectF& rect, CardStyle drawnStyle, ColorScheme scheme) const
{
    if (drawnStyle == CardStyle::soft)
        return;
    const bool dark = isDark(scheme);
    const qreal radius = shapeRadius(cornerRadius, drawnStyle);
    const auto tint = [&](qreal opacity) { return accent.withOpacity(opacity).resolved(scheme); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    if (drawnStyle == CardStyle::glass) {
        if (dark && accent.resolved(scheme) == QColor(Qt::transparent)) {
            strokeInside(painter, rect, radius, 1, white(0.12));
        } else if (dark) {
            QLinearGradient fade(rect.topLeft(), rect.bottomLeft());
            fade.setColorAt(0, tint(0.67));
            fade.setColorAt(1, tint(0.35));
            strokeInside(painter, rect, radius, 1, fade);
        } else {
            strokeInside(painter, rect, radius, 1, white(0.9));
            strokeInside(painter, rect, radius, 1, tint(0.22));
        }
    } else {
        strokeInside(painter, rect, radius, 2, tint(dark ? 0.95 : 0.75));
    }

    if (edge != VimoCardEdge::none) {
        const QPointF shift = edge == VimoCardEdge::leading ? QPointF(kStripWidth, 0) : QPointF(0, kStripWidth);
        painter.fillPath(edgeBand(rect, radius, shift), accent.resolved(scheme));
    }
    painter.restore();
}

} // namespace vimo
