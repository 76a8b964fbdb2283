#include "settings/gradient_button.h"

#include "platform/appearance/appearance.h"
#include "ui_kit/blurred_shadow.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/kit_text.h"
#include "ui_kit/symbols.h"
#include "ui_kit/vimo_theme.h"
#include "ui_kit/widgets/keyboard_access.h"

#include <QPainter>
#include <QPainterPath>

namespace vimo {
namespace {

constexpr qreal kHorizontalPadding = 12;
constexpr qreal kSymbolSize = 14;
constexpr qreal kGap = 8;

QFont titleFont()
{
    return textFont(12, QFont::DemiBold);
}

} // namespace

GradientButton::GradientButton(QString symbol, QString title, Qt::Alignment alignment, qreal verticalPadding,
    Appearance& appearance, QWidget* parent)
    : QAbstractButton(parent),
      m_symbol(std::move(symbol)),
      m_title(std::move(title)),
      m_alignment(alignment),
      m_verticalPadding(verticalPadding),
      m_appearance(appearance)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FocusMark::install(*this, FocusMark::roundedRect(12));
    setCursor(Qt::PointingHandCursor);
    connect(&appearance, &Appearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
}

void GradientButton::setLook(QString symbol, QString title, std::pair<DynamicColor, DynamicColor> colours)
{
    m_symbol = std::move(symbol);
    m_title = std::move(title);
    m_colours = std::move(colours);
    setAccessibleName(m_title);
    updateGeometry();
    update();
}

void GradientButton::setSymbolTurn(double degrees)
{
    m_turn = degrees;
    update();
}

QSize GradientButton::sizeHint() const
{
    const qreal width
        = kSymbolSize + kGap + QFontMetricsF(titleFont()).horizontalAdvance(m_title) + 2 * kHorizontalPadding;
    const qreal height = QFontMetricsF(titleFont()).height() + 2 * m_verticalPadding;
    return QSizeF(width + 1, height).toSize();
}

void GradientButton::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = m_appearance.colorScheme();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? (isDown() ? 0.8 : 1) : 0.6);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    const QColor first = m_colours.first.resolved(scheme);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, first);
    fill.setColorAt(1, m_colours.second.resolved(scheme));
    painter.fillPath(shape, fill);
    painter.strokePath(shape, QPen(withOpacity(Qt::white, 0.25), 0.8));

    const QFont font = titleFont();
    const qreal titleWidth = std::min(
        QFontMetricsF(font).horizontalAdvance(m_title), box.width() - 2 * kHorizontalPadding - kSymbolSize - kGap);
    const qreal content = kSymbolSize + kGap + titleWidth;
    const qreal left
        = (m_alignment & Qt::AlignHCenter) ? box.center().x() - content / 2 : box.left() + kHorizontalPadding;
    const QRectF symbolBox(left, box.center().y() - kSymbolSize / 2, kSymbolSize, kSymbolSize);
    painter.save();
    painter.translate(symbolBox.center());
    painter.rotate(m_turn);
    drawSymbol(painter, symbolBox.translated(-symbolBox.center()), m_symbol, kSymbolSize, QBrush(Qt::white));
    painter.restore();
    drawFittedLine(painter, QRectF(symbolBox.right() + kGap, box.top(), titleWidth + 1, box.height()), m_title, font,
        QBrush(Qt::white), 1, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace vimo
