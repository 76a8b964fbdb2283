#include "remote/lamp_dot.h"

#include "ui_kit/blurred_shadow.h"
#include "ui_kit/vimo_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace vimo::LampDot {
namespace {

qreal shadowRadius(qreal size)
{
    return 0.45 * size;
}

} // namespace

std::vector<DynamicColor> gradientColors(const DynamicColor& color)
{
    if (color == VimoTheme::chargingGreen()) {
        const VimoTheme::StatusStyle& style = VimoTheme::chargingStyle();
        return {style.base, style.mid, style.bright};
    }
    if (color == VimoTheme::lowRed()) {
        const VimoTheme::StatusStyle& style = VimoTheme::lowBatteryStyle();
        return {style.base, style.mid, style.bright};
    }
    if (color == VimoTheme::orange())
        return {VimoTheme::orange(), VimoTheme::amber()};
    return {color, color.withOpacity(0.75)};
}

QMarginsF shadowMargins(qreal size)
{
    // The blur is a Gaussian of deviation radius / 2; three deviations hold all that shows.
    const qreal room = std::ceil(1.5 * shadowRadius(size));
    return {room, room, room, room};
}

void paint(QPainter& painter, const QRectF& box, const DynamicColor& color, ColorScheme scheme)
{
    const std::vector<DynamicColor> stops = gradientColors(color);
    const qreal size = box.width();
    QPainterPath circle;
    circle.addEllipse(box);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawBlurredShadow(painter, circle, withOpacity(stops.front().resolved(scheme), 0.85), shadowRadius(size));

    // The last stop sits at the centre, up and to the left of the middle.
    QRadialGradient body(box.topLeft() + QPointF(0.35 * size, 0.3 * size), 0.75 * size);
    const int last = int(stops.size()) - 1;
    for (int i = 0; i <= last; ++i)
        body.setColorAt(qreal(i) / last, stops[std::size_t(last - i)].resolved(scheme));
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawEllipse(box);

    const QRectF highlight = box.adjusted(0.18 * size, 0.18 * size, -0.18 * size, -0.18 * size);
    QLinearGradient shine(highlight.topLeft(), QPointF(highlight.left(), highlight.center().y()));
    shine.setColorAt(0, withOpacity(Qt::white, 0.55));
    shine.setColorAt(1, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_Screen);
    painter.setBrush(shine);
    painter.drawEllipse(highlight);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    const qreal border = 0.5;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(Qt::white, 0.35), border));
    painter.drawEllipse(box.adjusted(border / 2, border / 2, -border / 2, -border / 2));
    painter.restore();
}

} // namespace vimo::LampDot
