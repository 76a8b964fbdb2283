#include "app/symbol_line.h"

#include "ui_kit/kit_text.h"
#include "ui_kit/symbols.h"

#include <QPainter>

#include <algorithm>

namespace vimo {

qreal SymbolLine::symbolRoom() const
{
    return symbol ? symbolSize + spacing : 0;
}

qreal SymbolLine::height() const
{
    return std::max(lineHeight(font), symbol ? symbolSize : 0);
}

qreal SymbolLine::width(qreal boxWidth) const
{
    const qreal room = symbolRoom();
    return std::min(boxWidth, room + fittedLineWidth(text, font, std::max<qreal>(0, boxWidth - room), minimumScale));
}

void SymbolLine::paint(QPainter& painter, const QRectF& box, Qt::Alignment horizontal) const
{
    const qreal groupWidth = width(box.width());
    const qreal left = horizontal.testFlag(Qt::AlignHCenter) ? box.center().x() - groupWidth / 2 : box.left();
    if (symbol) {
        const QRectF symbolBox(left, box.center().y() - symbolSize / 2, symbolSize, symbolSize);
        drawSymbol(painter, symbolBox, *symbol, symbolSize, symbolBrush);
    }
    const qreal textLeft = left + symbolRoom();
    const QRectF textBox(textLeft, box.top(), std::max<qreal>(0, box.right() - textLeft), box.height());
    drawFittedLine(painter, textBox, text, font, textBrush, minimumScale, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace vimo
