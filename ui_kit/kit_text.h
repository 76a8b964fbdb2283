#pragma once

#include <QFont>
#include <QString>

class QBrush;
class QPainter;
class QRectF;

namespace vimo {

// A battery level as a percentage in the user's locale, from the level held to 0...100.
QString percentText(qint64 level);

// Height of one line of text in font.
qreal lineHeight(const QFont& font);

// One line in box, placed by alignment (centred by default). Text wider than the box shrinks,
// down to minimumScale of its size, and is cut with an ellipsis if it still does not fit. The text
// is drawn as plain text, shaped by displayLine (platform/text/plain_text.h), in the direction its
// own letters give it (right to left for Hebrew or Arabic, the ellipsis then at the left end).
void drawFittedLine(QPainter& painter, const QRectF& box, const QString& text, QFont font, const QBrush& brush,
    qreal minimumScale = 0.6, Qt::Alignment alignment = Qt::AlignCenter);

// The width drawFittedLine takes for text in a box boxWidth wide.
qreal fittedLineWidth(const QString& text, const QFont& font, qreal boxWidth, qreal minimumScale = 0.6);

// Text fitted to at most maxLines lines of width: the font shrinks, down to minimumScale of its
// size, until the wrapped text fits; if it still does not, the last line is cut with an ellipsis.
struct FittedLines {
    QFont font;
    QString text; // with line breaks where the lines wrap
};
FittedLines fitLines(const QString& text, QFont font, qreal width, int maxLines, qreal minimumScale);

// A tooltip that shows text exactly as written: tooltips guess whether a text is markup, so a
// value holding "<b>" would be drawn bold and an escaped "&amp;" shown escaped. Line feeds stay;
// long lines wrap.
QString plainToolTip(const QString& text);

} // namespace vimo
