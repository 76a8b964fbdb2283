#pragma once

#include <QBrush>
#include <QFont>
#include <QString>

#include <optional>

class QPainter;
class QRectF;

namespace vimo {

// A symbol before one line of text, the pair placed in a box as one group: the symbol always
// shows, the text shrinks down to minimumScale and is then cut. Text from outside is welcome: it
// is drawn as plain text.
struct SymbolLine {
    std::optional<QString> symbol;
    qreal symbolSize = 12;
    QBrush symbolBrush;
    qreal spacing = 4;
    QString text;
    QFont font;
    QBrush textBrush;
    qreal minimumScale = 1;

    qreal height() const;
    // The group's width in a box boxWidth wide.
    qreal width(qreal boxWidth) const;
    // horizontal: Qt::AlignLeft or Qt::AlignHCenter; the group is centred vertically in box.
    void paint(QPainter& painter, const QRectF& box, Qt::Alignment horizontal) const;

private:
    qreal symbolRoom() const;
};

} // namespace vimo
