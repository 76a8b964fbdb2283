#include "app/symbol_text_button.h"

#include "app/symbol_line.h"
#include "platform/appearance/appearance.h"
#include "ui_kit/widgets/keyboard_access.h"

#include <QPainter>

#include <cmath>

namespace vimo {

SymbolTextButton::SymbolTextButton(QString symbol, const QString& text, QFont font, DynamicColor color,
    qreal verticalPadding, Appearance& appearance, QWidget* parent)
    : QAbstractButton(parent),
      m_symbol(std::move(symbol)),
      m_font(std::move(font)),
      m_color(std::move(color)),
      m_verticalPadding(verticalPadding),
      m_appearance(appearance)
{
    setText(text);
    FocusMark::install(*this, FocusMark::roundedRect(10));
}

void SymbolTextButton::setColor(const DynamicColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

SymbolLine SymbolTextButton::label(const QColor& color) const
{
    return {
        .symbol = m_symbol,
        .symbolSize = qreal(m_font.pixelSize()),
        .symbolBrush = color,
        .spacing = 6,
        .text = text(),
        .font = m_font,
        .textBrush = color,
        .minimumScale = 1,
    };
}

QSize SymbolTextButton::sizeHint() const
{
    const SymbolLine line = label({});
    return {int(std::ceil(line.width(QWIDGETSIZE_MAX))), int(std::ceil(line.height() + 2 * m_verticalPadding))};
}

void SymbolTextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    label(m_color.resolved(m_appearance.colorScheme())).paint(painter, QRectF(rect()), Qt::AlignHCenter);
}

} // namespace vimo
