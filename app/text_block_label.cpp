#include "app/text_block_label.h"

#include "platform/appearance/appearance.h"
#include "platform/text/plain_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace vimo {

namespace {

// Wider text asks for more lines rather than a wider window.
constexpr qreal kPreferredWidth = 400;

// Lays text out in lines of width; gives the height taken.
qreal layOut(QTextLayout& layout, qreal width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

} // namespace

TextBlockLabel::TextBlockLabel(QFont font, DynamicColor color, Appearance& appearance, QWidget* parent)
    : QWidget(parent), m_font(std::move(font)), m_color(std::move(color)), m_appearance(appearance)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextBlockLabel::setText(const QString& text)
{
    const QString shown = displayLine(text, text.size());
    if (shown == m_text)
        return;
    m_text = shown;
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

int TextBlockLabel::heightForWidth(int width) const
{
    QTextLayout layout(m_text, m_font);
    return int(std::ceil(layOut(layout, std::max(1, width))));
}

QSize TextBlockLabel::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    const int width = int(std::ceil(std::min(metrics.horizontalAdvance(m_text), kPreferredWidth)));
    return {width, heightForWidth(width)};
}

QSize TextBlockLabel::minimumSizeHint() const
{
    return {0, int(std::ceil(QFontMetricsF(m_font).height()))};
}

void TextBlockLabel::paintEvent(QPaintEvent*)
{
    QTextLayout layout(m_text, m_font);
    const qreal height = layOut(layout, width());
    qreal left = 0;
    if (layout.lineCount() == 1)
        left = (width() - layout.lineAt(0).naturalTextWidth()) / 2;
    QPainter painter(this);
    painter.setPen(m_color.resolved(m_appearance.colorScheme()));
    layout.draw(&painter, QPointF(left, (this->height() - height) / 2));
}

} // namespace vimo
