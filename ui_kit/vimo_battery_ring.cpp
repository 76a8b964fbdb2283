#include "ui_kit/vimo_battery_ring.h"

#include "ui_kit/blurred_shadow.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/kit_text.h"
#include "ui_kit/symbols.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace vimo {
namespace {

// Sweeps start, middle, end over the first `sweep` degrees clockwise from the top. Qt's conical
// gradient runs counter-clockwise, so positions are mirrored: 1 − θ / 360 for θ degrees clockwise.
// The caps reach a little past both ends of the sweep; the undrawn rest of the circle is split so
// that each cap keeps the colour of its own end.
QConicalGradient ringGradient(
    const QPointF& center, qreal sweep, const QColor& start, const QColor& middle, const QColor& end)
{
    QConicalGradient gradient(center, 90);
    if (sweep >= 360) {
        gradient.setColorAt(0, end);
        gradient.setColorAt(0.5, middle);
        gradient.setColorAt(1, start);
        return gradient;
    }
    const qreal halfGap = (360 - sweep) / 720;
    gradient.setColorAt(0, start);
    gradient.setColorAt(halfGap, start);
    gradient.setColorAt(2 * halfGap, end);
    gradient.setColorAt(1 - sweep / 720, middle);
    gradient.setColorAt(1, start);
    return gradient;
}

// The circle's outline width wide, filled as a ring: stroking an ellipse with a wide pen costs
// several times as much, and a ring is drawn for every card.
void drawCircleLine(QPainter& painter, const QRectF& circle, qreal width, const QColor& color)
{
    QPainterPath ring;
    const qreal half = width / 2;
    ring.addEllipse(circle.adjusted(-half, -half, half, half));
    ring.addEllipse(circle.adjusted(half, half, -half, -half));
    painter.fillPath(ring, color);
}

} // namespace

double fillFraction(qint64 level)
{
    return double(std::clamp<qint64>(level, 0, 100)) / 100;
}

void VimoBatteryRing::paint(QPainter& painter, const QRectF& rect, ColorScheme scheme) const
{
    const qreal diameter = std::min(rect.width(), rect.height());
    if (!(diameter > 0) || !std::isfinite(diameter) || !std::isfinite(lineWidth))
        return;
    const bool dark = scheme == ColorScheme::dark;
    QRectF circle(0, 0, diameter, diameter);
    circle.moveCenter(rect.center());

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawCircleLine(painter, circle, lineWidth, VimoTheme::track().resolved(scheme));

    const bool hasLevel = level >= 0;
    if (hasLevel) {
        const double fraction = fillFraction(level);
        // Nothing at all at 0 %: a zero-length stroke would still leave its round caps.
        if (fraction > 0) {
            const DynamicColor& middle = midColor ? *midColor : brightColor ? *brightColor : color;
            const DynamicColor& end = brightColor ? *brightColor : color;
            QPainterPath arc;
            arc.arcMoveTo(circle, 90);
            arc.arcTo(circle, 90, -360 * fraction);
            const QConicalGradient gradient = ringGradient(circle.center(), std::max(360 * fraction, 1.0),
                color.resolved(scheme), middle.resolved(scheme), end.resolved(scheme));
            const QPen pen(gradient, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            const DynamicColor& glow = midColor ? *midColor : color;
            drawBlurredShadow(painter, QPainterPathStroker(pen).createStroke(arc),
                glow.withOpacity(dark ? 0.55 : 0.3).resolved(scheme), 0.8 * lineWidth);
            painter.strokePath(arc, pen);
        }
    } else {
        drawCircleLine(painter, circle, 0.6 * lineWidth, color.withOpacity(0.3).resolved(scheme));
    }

    const QRectF textBox = circle.adjusted(lineWidth + 3, 0, -(lineWidth + 3), 0);
    if (hasLevel && showsPercent) {
        drawFittedLine(painter, textBox, percentText(level), textFont(percentFontSize, QFont::Bold),
            VimoTheme::foreground().resolved(scheme));
    } else if (icon) {
        drawSymbol(painter, circle, *icon, iconSize, color.resolved(scheme));
    } else if (!hasLevel && showsPercent) {
        drawFittedLine(painter, textBox, QStringLiteral("—"), textFont(percentFontSize, QFont::Bold),
            VimoTheme::foregroundSecondary().resolved(scheme));
    }
    painter.restore();
}

} // namespace vimo
