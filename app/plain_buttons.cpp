#include "app/plain_buttons.h"

#include "app/symbol_line.h"
#include "platform/appearance/appearance.h"
#include "platform/text/localized.h"
#include "ui_kit/shapes.h"
#include "ui_kit/symbols.h"

#include <QPainter>

#include <cmath>

namespace vimo {

namespace {

constexpr int kBackButtonSize = 34;

} // namespace

BackButton::BackButton(Appearance& appearance, QWidget* parent) : QAbstractButton(parent), m_appearance(appearance)
{
    setText(localized(u"Back"));
    setFixedSize(sizeHint());
}

QSize BackButton::sizeHint() const
{
    return {kBackButtonSize, kBackButtonSize};
}

void BackButton::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = m_appearance.colorScheme();
    const QRectF circle(0, 0, kBackButtonSize, kBackButtonSize);
    const DynamicColor& strong = VimoTheme::foregroundStrong();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRectPath(circle, kBackButtonSize / 2.0), strong.withOpacity(0.1).resolved(scheme));
    strokeInside(painter, circle, kBackButtonSize / 2.0, 0.8, strong.withOpacity(0.18).resolved(scheme));
    drawSymbol(painter, circle, u"chevron.left", 14, VimoTheme::foreground().resolved(scheme));
}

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
