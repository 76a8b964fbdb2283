#include "ui_kit/shapes.h"

#include <QLineF>
#include <QPainter>
#include <QTransform>

#include <algorithm>

namespace vimo {
namespace {

// Curves are flattened this much finer than Qt's default, so trimmed outlines stay smooth on
// high-density screens.
constexpr qreal kFlatteningScale = 4;

} // namespace

QPainterPath roundedRectPath(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    if (!rect.isValid())
        return path;
    const qreal r = std::clamp(radius, qreal(0), std::min(rect.width(), rect.height()) / 2);
    const qreal d = 2 * r;
    path.moveTo(rect.center().x(), rect.top());
    path.lineTo(rect.right() - r, rect.top());
    path.arcTo(QRectF(rect.right() - d, rect.top(), d, d), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - r);
    path.arcTo(QRectF(rect.right() - d, rect.bottom() - d, d, d), 0, -90);
    path.lineTo(rect.left() + r, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - d, d, d), 270, -90);
    path.lineTo(rect.left(), rect.top() + r);
    path.arcTo(QRectF(rect.left(), rect.top(), d, d), 180, -90);
    path.closeSubpath();
    return path;
}

QPainterPath insetRoundedRectPath(const QRectF& rect, qreal radius, qreal inset)
{
    return roundedRectPath(rect.adjusted(inset, inset, -inset, -inset), std::max(radius - inset, qreal(0)));
}

void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, qreal width, const QBrush& brush)
{
    QPen pen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(insetRoundedRectPath(rect, radius, width / 2), pen);
}

QPainterPath trimmedPath(const QPainterPath& path, qreal fraction)
{
    QPainterPath trimmed;
    if (!(fraction > 0))
        return trimmed;
    const QList<QPolygonF> subpaths
        = QTransform::fromScale(kFlatteningScale, kFlatteningScale).map(path).toSubpathPolygons();
    if (subpaths.isEmpty() || subpaths.constFirst().size() < 2)
        return trimmed;
    QPolygonF points = subpaths.constFirst();
    for (QPointF& point : points)
        point /= kFlatteningScale;

    qreal total = 0;
    for (qsizetype i = 1; i < points.size(); ++i)
        total += QLineF(points[i - 1], points[i]).length();
    qreal remaining = std::min(fraction, qreal(1)) * total;

    trimmed.moveTo(points.constFirst());
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QLineF segment(points[i - 1], points[i]);
        if (segment.length() >= remaining) {
            trimmed.lineTo(segment.pointAt(segment.length() > 0 ? remaining / segment.length() : 0));
            break;
        }
        trimmed.lineTo(points[i]);
        remaining -= segment.length();
    }
    return trimmed;
}

} // namespace vimo
