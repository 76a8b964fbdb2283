#include "remote/widgets/plus_button_face.h"

#include "ui_kit/blurred_shadow.h"
#include "ui_kit/symbols.h"
#include "ui_kit/vimo_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace vimo {
namespace {

constexpr qreal kDisabledOpacity = 0.45;
constexpr qreal kSoftOpacity = 0.85;

QRectF centredSquare(const QPointF& centre, qreal side)
{
    return {centre.x() - side / 2, centre.y() - side / 2, side, side};
}

} // namespace

void PlusButtonFace::paint(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal opacity = enabled ? 1 : kDisabledOpacity;
    painter.setOpacity(opacity);

    QPainterPath shape;
    switch (style) {
    case CardStyle::glass: shape.addEllipse(rect); break;
    case CardStyle::soft: shape.addRoundedRect(rect, softRadius, softRadius); break;
    case CardStyle::outline: {
        // The ring's line lies inside the button's rectangle.
        const qreal inset = ringWidth / 2;
        shape.addEllipse(rect.adjusted(inset, inset, -inset, -inset));
        break;
    }
    }
    if (enabled) {
        // A ring glows from its line only: its inside stays clear.
        QPainterPathStroker stroker;
        stroker.setWidth(ringWidth);
        const QPainterPath glowing = style == CardStyle::outline ? stroker.createStroke(shape) : shape;
        for (const Glow& glow : glows)
            drawBlurredShadow(painter, glowing, glow.color, glow.radius, glow.offset);
    }

    switch (style) {
    case CardStyle::glass:
        painter.fillPath(shape, fill);
        if (glossy) {
            QLinearGradient rim(rect.topLeft(), rect.bottomRight());
            rim.setColorAt(0, withOpacity(Qt::white, 0.75));
            rim.setColorAt(1, withOpacity(Qt::white, 0.06));
            painter.setPen(QPen(QBrush(rim), 1.4));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(rect.adjusted(0.7, 0.7, -0.7, -0.7));
        }
        break;
    case CardStyle::soft:
        painter.setOpacity(opacity * kSoftOpacity);
        painter.fillPath(shape, fill);
        painter.setOpacity(opacity);
        break;
    case CardStyle::outline: painter.strokePath(shape, QPen(fill, ringWidth)); break;
    }

    if (glossy && style == CardStyle::glass) {
        QPainterPath plusGlow;
        plusGlow.addEllipse(centredSquare(rect.center(), 0.3 * rect.width()));
        drawBlurredShadow(painter, plusGlow, withOpacity(Qt::white, 0.5), 6);
    }
    drawSymbol(painter, rect, u"plus", plusSize, style == CardStyle::outline ? fill : QBrush(Qt::white));
    painter.restore();
}

} // namespace vimo
