#include "ui_kit/kit_text.h"

#include "platform/text/plain_text.h"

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

namespace {

// The line as drawn: its text and the font it shrank to.
struct FittedLine {
    QString text;
    QFont font;
};

FittedLine fittedLine(const QString& text, QFont font, qreal boxWidth, qreal minimumScale)
{
    QString line = displayLine(text);
    const int size = font.pixelSize();
    const qreal width = QFontMetricsF(font).horizontalAdvance(line);
    if (width > boxWidth && size > 1) {
        const qreal scale = std::max(minimumScale, boxWidth / width);
        font.setPixelSize(std::max(1, int(size * scale)));
    }
    line = QFontMetricsF(font).elidedText(line, Qt::ElideRight, boxWidth);
    return {std::move(line), std::move(font)};
}

} // namespace

void drawFittedLine(QPainter& painter, const QRectF& box, const QString& text, QFont font, const QBrush& brush,
                    qreal minimumScale, Qt::Alignment alignment)
{
    if (text.isEmpty() || !(box.width() > 0))
        return;
    const FittedLine line = fittedLine(text, std::move(font), box.width(), minimumScale);
    painter.save();
    painter.setFont(line.font);
    painter.setPen(QPen(brush, 0));
    painter.drawText(box, alignment | Qt::TextSingleLine, line.text);
    painter.restore();
}

qreal fittedLineWidth(const QString& text, const QFont& font, qreal boxWidth, qreal minimumScale)
{
    if (text.isEmpty() || !(boxWidth > 0))
        return 0;
    const FittedLine line = fittedLine(text, font, boxWidth, minimumScale);
    return std::min(boxWidth, QFontMetricsF(line.font).horizontalAdvance(line.text));
}

} // namespace vimo
