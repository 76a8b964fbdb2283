#include "ui_kit/vimo_battery_indicator.h"

#include "ui_kit/blurred_shadow.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/kit_text.h"
#include "ui_kit/shapes.h"
#include "ui_kit/symbols.h"
#include "ui_kit/vimo_battery_ring.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace vimo {
namespace {

qreal glowOpacity(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? 0.55 : 0.3;
}

QRectF centeredSquare(const QRectF& box, qreal side)
{
    QRectF square(0, 0, side, side);
    square.moveCenter(box.center());
    return square;
}

QFont percentFont(qreal pixelSize)
{
    return textFont(pixelSize, QFont::Bold);
}

} // namespace

qreal VimoBatteryIndicator::strokeWidth() const
{
    return std::max(0.1 * size, 3.0);
}

qreal VimoBatteryIndicator::batteryFillWidth() const
{
    return std::max((0.92 * size - 0.16 * size) * fillFraction(level), 4.0);
}

qreal VimoBatteryIndicator::barFillWidth() const
{
    return std::max(fillFraction(level) * size, std::max(0.1 * size, 3.0));
}

void VimoBatteryIndicator::paint(QPainter& painter, const QRectF& rect, ColorScheme scheme) const
{
    if (!(size > 0) || !std::isfinite(size))
        return;
    const QRectF frame = centeredSquare(rect, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (level < 0 ? IndicatorStyle::ring : kind) {
    case IndicatorStyle::ring: paintRing(painter, frame, scheme); break;
    case IndicatorStyle::square: paintSquare(painter, frame, scheme); break;
    case IndicatorStyle::battery: paintBattery(painter, frame, scheme); break;
    case IndicatorStyle::bar: paintBar(painter, frame, scheme); break;
    }
    painter.restore();
}

void VimoBatteryIndicator::paintRing(QPainter& painter, const QRectF& frame, ColorScheme scheme) const
{
    const bool hasLevel = level >= 0;
    const qreal w = strokeWidth();
    VimoBatteryRing ring;
    ring.level = level;
    ring.color = style.base;
    ring.midColor = style.mid;
    ring.brightColor = style.bright;
    ring.lineWidth = w;
    ring.percentFontSize = 0.25 * size;
    ring.iconSize = 0.3 * size;
    if (badge) {
        ring.showsPercent = false;
        ring.icon = hasLevel ? std::nullopt : icon;
    } else {
        ring.showsPercent = showsPercent && !centerIcon;
        ring.icon = (!centerIcon || !hasLevel) ? icon : std::nullopt;
    }
    ring.paint(painter, frame, scheme);

    if (centerIcon)
        paintCenterSymbol(painter, frame, *centerIcon, 0.3 * size, scheme);
    else if (badge && hasLevel)
        paintBadgeStack(painter, frame.adjusted(w + 3, 0, -(w + 3), 0), Axis::vertical, scheme);
}

void VimoBatteryIndicator::paintSquare(QPainter& painter, const QRectF& frame, ColorScheme scheme) const
{
    const qreal w = strokeWidth();
    const QPainterPath outline = insetRoundedRectPath(frame, 0.26 * size, w / 2);

    QPen trackPen(VimoTheme::track().resolved(scheme), w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    trackPen.setMiterLimit(10);
    painter.strokePath(outline, trackPen);

    const QPainterPath filled = trimmedPath(outline, fillFraction(level));
    if (!filled.isEmpty()) {
        const QLinearGradient gradient = VimoTheme::gradient(
            style, scheme, {frame.left(), frame.center().y()}, {frame.right(), frame.center().y()});
        QPen levelPen(gradient, w, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        levelPen.setMiterLimit(10);
        drawBlurredShadow(painter, QPainterPathStroker(levelPen).createStroke(filled),
            style.mid.withOpacity(glowOpacity(scheme)).resolved(scheme), 0.8 * w);
        painter.strokePath(filled, levelPen);
    }
    paintCenterContent(painter, frame.adjusted(w + 3, 0, -(w + 3), 0), Axis::vertical, scheme);
}

void VimoBatteryIndicator::paintBattery(QPainter& painter, const QRectF& frame, ColorScheme scheme) const
{
    const qreal bodyWidth = 0.92 * size;
    const qreal bodyHeight = 0.5 * size;
    const qreal corner = 0.26 * bodyHeight;
    const qreal terminalWidth = std::max(0.05 * size, 2.0);
    const qreal rowWidth = bodyWidth + 2 + terminalWidth;
    const qreal spacing = 0.06 * size;
    const qreal below = centerIcon ? 0 : spacing + centerContentHeight(Axis::horizontal);
    const qreal top = frame.center().y() - (bodyHeight + below) / 2;
    const QRectF body(frame.center().x() - rowWidth / 2, top, bodyWidth, bodyHeight);
    const DynamicColor casing = VimoTheme::foregroundStrong().withOpacity(0.28);

    strokeInside(painter, body, corner, std::max(0.035 * size, 1.5), casing.resolved(scheme));

    const qreal inset = 0.06 * size;
    const QRectF fill(body.left() + inset, body.top() + inset, batteryFillWidth(), bodyHeight - 2 * inset);
    paintGlowingFill(painter, roundedRectPath(fill, 0.7 * corner), fill, scheme);

    if (centerIcon)
        paintCenterSymbol(painter, body, *centerIcon, 0.5 * bodyHeight, scheme);

    const qreal terminalHeight = 0.36 * bodyHeight;
    const QRectF terminal(body.right() + 2, body.center().y() - terminalHeight / 2, terminalWidth, terminalHeight);
    painter.fillPath(roundedRectPath(terminal, 2), casing.resolved(scheme));

    if (!centerIcon) {
        const QRectF content(frame.left(), body.bottom() + spacing, size, below - spacing);
        paintCenterContent(painter, content, Axis::horizontal, scheme);
    }
}

void VimoBatteryIndicator::paintBar(QPainter& painter, const QRectF& frame, ColorScheme scheme) const
{
    const qreal barHeight = std::max(0.1 * size, 3.0);
    const qreal contentHeight = centerContentHeight(Axis::horizontal);
    const qreal spacing = 0.12 * size;
    const qreal top = frame.center().y() - (contentHeight + spacing + barHeight) / 2;
    paintCenterContent(painter, QRectF(frame.left(), top, size, contentHeight), Axis::horizontal, scheme);

    const QRectF bar(frame.left(), top + contentHeight + spacing, size, barHeight);
    painter.fillPath(roundedRectPath(bar, barHeight / 2), VimoTheme::track().resolved(scheme));
    const QRectF fill(bar.left(), bar.top(), barFillWidth(), barHeight);
    paintGlowingFill(painter, roundedRectPath(fill, barHeight / 2), fill, scheme);
}

void VimoBatteryIndicator::paintGlowingFill(
    QPainter& painter, const QPainterPath& shape, const QRectF& along, ColorScheme scheme) const
{
    drawBlurredShadow(painter, shape, style.mid.withOpacity(glowOpacity(scheme)).resolved(scheme), 4);
    const qreal middle = along.center().y();
    painter.fillPath(shape, VimoTheme::gradient(style, scheme, {along.left(), middle}, {along.right(), middle}));
}

qreal VimoBatteryIndicator::centerContentHeight(Axis axis) const
{
    const qreal percentHeight = lineHeight(percentFont((axis == Axis::vertical ? 0.21 : 0.24) * size));
    if (centerIcon)
        return 0.3 * size;
    if (badge)
        return axis == Axis::vertical ? 0.17 * size + 0.02 * size + percentHeight
                                      : std::max(0.18 * size, percentHeight);
    return lineHeight(percentFont(0.24 * size));
}

void VimoBatteryIndicator::paintCenterContent(QPainter& painter, const QRectF& box, Axis axis, ColorScheme scheme) const
{
    if (centerIcon)
        paintCenterSymbol(painter, box, *centerIcon, 0.3 * size, scheme);
    else if (badge)
        paintBadgeStack(painter, box, axis, scheme);
    else if (showsPercent) // hidden, the percentage still holds its place so nothing shifts
        drawFittedLine(
            painter, box, percentText(level), percentFont(0.24 * size), VimoTheme::foreground().resolved(scheme));
}

void VimoBatteryIndicator::paintCenterSymbol(
    QPainter& painter, const QRectF& box, const QString& symbol, qreal symbolSize, ColorScheme scheme) const
{
    const QRectF glyph = centeredSquare(box, symbolSize);
    drawSymbol(
        painter, glyph, symbol, symbolSize, VimoTheme::gradient(style, scheme, glyph.topLeft(), glyph.bottomRight()));
}

void VimoBatteryIndicator::paintBadgeStack(QPainter& painter, const QRectF& box, Axis axis, ColorScheme scheme) const
{
    const bool vertical = axis == Axis::vertical;
    const qreal symbolSize = (vertical ? 0.17 : 0.18) * size;
    const qreal spacing = (vertical ? 0.02 : 0.05) * size;
    const QFont font = percentFont((vertical ? 0.21 : 0.24) * size);
    const QString text = percentText(level);
    const QBrush foreground = VimoTheme::foreground().resolved(scheme);

    if (vertical) {
        const qreal textHeight = lineHeight(font);
        const qreal top = box.center().y() - (symbolSize + spacing + textHeight) / 2;
        const QRectF glyph(box.center().x() - symbolSize / 2, top, symbolSize, symbolSize);
        drawSymbol(painter, glyph, *badge, symbolSize,
            VimoTheme::gradient(style, scheme, glyph.topLeft(), glyph.bottomRight()));
        drawFittedLine(
            painter, QRectF(box.left(), glyph.bottom() + spacing, box.width(), textHeight), text, font, foreground);
        return;
    }
    const qreal textSpace = std::max(box.width() - symbolSize - spacing, 0.0);
    const qreal textWidth = std::min(QFontMetricsF(font).horizontalAdvance(text), textSpace);
    const qreal left = box.center().x() - (symbolSize + spacing + textWidth) / 2;
    const QRectF glyph(left, box.center().y() - symbolSize / 2, symbolSize, symbolSize);
    drawSymbol(
        painter, glyph, *badge, symbolSize, VimoTheme::gradient(style, scheme, glyph.topLeft(), glyph.bottomRight()));
    drawFittedLine(
        painter, QRectF(glyph.right() + spacing, box.top(), textWidth, box.height()), text, font, foreground);
}

} // namespace vimo
