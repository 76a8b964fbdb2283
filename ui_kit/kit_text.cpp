#include "ui_kit/kit_text.h"

#include "platform/text/plain_text.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QTextDocument>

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
    // The line's own direction, whatever it is drawn on (a widget's painter is left to right, a
    // picture's follows the text): a name in Hebrew or Arabic ends in its ellipsis at the left.
    painter.setLayoutDirection(Qt::LayoutDirectionAuto);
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

namespace {

// The text cut into lines of at most width, breaking at spaces where it can, else anywhere.
QStringList wrapped(const QString& text, const QFontMetricsF& metrics, qreal width)
{
    QStringList lines;
    QString line;
    for (const QChar c : text) {
        const QString next = line + c;
        if (!line.isEmpty() && metrics.horizontalAdvance(next) > width) {
            const qsizetype space = line.lastIndexOf(u' ');
            if (space > 0 && c != u' ') {
                lines.append(line.left(space));
                line = line.mid(space + 1) + c;
            } else {
                lines.append(line);
                line = c == u' ' ? QString() : QString(c);
            }
        } else {
            line = next;
        }
    }
    if (!line.isEmpty() || lines.isEmpty())
        lines.append(line);
    return lines;
}

} // namespace

FittedLines fitLines(const QString& text, QFont font, qreal width, int maxLines, qreal minimumScale)
{
    maxLines = std::max(maxLines, 1);
    if (!(width > 0))
        return {font, QString()};
    const int size = font.pixelSize();
    const int smallest = std::max(1, int(size * minimumScale));
    for (int pixels = size; pixels >= smallest; --pixels) {
        font.setPixelSize(pixels);
        const QStringList lines = wrapped(text, QFontMetricsF(font), width);
        if (lines.size() <= maxLines)
            return {font, lines.join(u'\n')};
    }
    font.setPixelSize(smallest);
    const QFontMetricsF metrics(font);
    QStringList lines = wrapped(text, metrics, width).mid(0, maxLines + 1);
    const QString rest = lines.mid(maxLines - 1).join(u' ');
    lines = lines.mid(0, maxLines - 1);
    // An ellipsis shows that more was cut.
    lines.append(metrics.elidedText(rest + QStringLiteral(" \u2026"), Qt::ElideRight, width));
    return {font, lines.join(u'\n')};
}

QString plainToolTip(const QString& text)
{
    return text.isEmpty() ? text : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace vimo
