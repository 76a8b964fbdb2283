#include "ui_kit/kit_text.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace vimo {

QString percentText(qint64 level)
{
    const QLocale locale;
    return locale.toString(std::clamp<qint64>(level, 0, 100)) + locale.percent();
}

qreal lineHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

void drawFittedLine(QPainter& painter, const QRectF& box, const QString& text, QFont font, const QBrush& brush,
                    qreal minimumScale, Qt::Alignment alignment)
{
    if (text.isEmpty() || !(box.width() > 0))
        return;
    const int size = font.pixelSize();
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    if (width > box.width() && size > 1) {
        const qreal scale = std::max(minimumScale, box.width() / width);
        font.setPixelSize(std::max(1, int(size * scale)));
    }
    painter.save();
    painter.setFont(font);
    painter.setPen(QPen(brush, 0));
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, alignment | Qt::TextSingleLine, shown);
    painter.restore();
}

} // namespace vimo
