#pragma once

#include <QPainterPath>

class QBrush;
class QPainter;

namespace vimo {

// A rounded rectangle traced clockwise from the middle of its top edge, so a trimmed copy grows
// from the top like the ring does. The radius is held to half the shorter side.
QPainterPath roundedRectPath(const QRectF& rect, qreal radius);

// The same shape moved inward by inset on every side, its radius shrunk alike: a border of width
// 2 × inset stroked along it stays inside the original shape.
QPainterPath insetRoundedRectPath(const QRectF& rect, qreal radius, qreal inset);

// A border of width drawn just inside the rounded rectangle, with butt caps and miter joins.
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, qreal width, const QBrush& brush);

// The first fraction (0...1) of the length of the path's first subpath.
QPainterPath trimmedPath(const QPainterPath& path, qreal fraction);

} // namespace vimo
