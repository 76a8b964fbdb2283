#pragma once

#include <QFont>
#include <QString>

class QBrush;
class QPainter;
class QRectF;

namespace vimo {

// A text size of the widget's layouts, which may fall between whole pixels (10.5, 12.5).
struct WidgetFont {
    qreal size = 13;
    QFont::Weight weight = QFont::Normal;
};

qreal textWidth(const WidgetFont& font, const QString& text);
qreal textLineHeight(const WidgetFont& font);

// Device texts as the widget shows them: plain, one line, no longer than can ever be seen.
QString widgetLine(const QString& outsideText);

// One line in box, shrunk down to minimumScale before it is cut with an ellipsis.
void drawWidgetLine(QPainter& painter, const QRectF& box, const QString& text, const WidgetFont& font,
    const QBrush& brush, qreal minimumScale, Qt::Alignment alignment);

} // namespace vimo
