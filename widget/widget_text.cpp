#include "widget/widget_text.h"

#include "platform/text/plain_text.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/kit_text.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vimo {
namespace {

// Fonts come in whole pixels. A size between two is set twice as large and drawn at half scale,
// so 10.5 stays 10.5.
qreal magnification(qreal size)
{
    return std::isfinite(size) && size != std::round(size) ? 2.0 : 1.0;
}

QFont magnifiedFont(const WidgetFont& font)
{
    return textFont(font.size * magnification(font.size), font.weight);
}

// Wider than any widget at the smallest size a line shrinks to.
constexpr qsizetype kLongestShownLine = 300;

} // namespace

qreal textWidth(const WidgetFont& font, const QString& text)
{
    return QFontMetricsF(magnifiedFont(font)).horizontalAdvance(text) / magnification(font.size);
}

qreal textLineHeight(const WidgetFont& font)
{
    return lineHeight(magnifiedFont(font)) / magnification(font.size);
}

QString widgetLine(const QString& outsideText)
{
    return displayLine(outsideText, kLongestShownLine);
}

void drawWidgetLine(QPainter& painter, const QRectF& box, const QString& text, const WidgetFont& font,
    const QBrush& brush, qreal minimumScale, Qt::Alignment alignment)
{
    const qreal factor = magnification(font.size);
    painter.save();
    painter.scale(1 / factor, 1 / factor);
    const QRectF magnified(box.topLeft() * factor, box.size() * factor);
    QBrush magnifiedBrush(brush);
    magnifiedBrush.setTransform(brush.transform() * QTransform::fromScale(factor, factor));
    drawFittedLine(painter, magnified, text, magnifiedFont(font), magnifiedBrush, minimumScale, alignment);
    painter.restore();
}

} // namespace vimo
