#include "app/text_line_label.h"

#include "platform/appearance/appearance.h"
#include "platform/text/plain_text.h"

#include <QPainter>

#include <cmath>

namespace vimo {

TextLineLabel::TextLineLabel(QFont font, DynamicColor color, Appearance& appearance, QWidget* parent)
    : QWidget(parent), m_color(std::move(color)), m_appearance(appearance)
{
    m_line.font = std::move(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextLineLabel::setText(const QString& text)
{
    if (text == m_line.text)
        return;
    m_line.text = text;
    setAccessibleName(displayLine(text));
    updateGeometry();
    update();
}

void TextLineLabel::setSymbol(const QString& symbol, qreal size, qreal spacing)
{
    m_line.symbol = symbol;
    m_line.symbolSize = size;
    m_line.spacing = spacing;
    updateGeometry();
    update();
}

void TextLineLabel::setColor(const DynamicColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void TextLineLabel::setMinimumScale(qreal scale)
{
    m_line.minimumScale = scale;
    update();
}

void TextLineLabel::setCentred(bool centred)
{
    m_centred = centred;
    update();
}

QSize TextLineLabel::sizeHint() const
{
    return {int(std::ceil(m_line.width(QWIDGETSIZE_MAX))), int(std::ceil(m_line.height()))};
}

QSize TextLineLabel::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void TextLineLabel::paintEvent(QPaintEvent*)
{
    SymbolLine line = m_line;
    line.symbolBrush = line.textBrush = m_color.resolved(m_appearance.colorScheme());
    QPainter painter(this);
    line.paint(painter, QRectF(rect()), m_centred ? Qt::AlignHCenter : Qt::AlignLeft);
}

} // namespace vimo
