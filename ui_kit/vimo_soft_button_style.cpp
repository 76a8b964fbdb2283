#include "ui_kit/vimo_soft_button_style.h"

#include "ui_kit/shapes.h"
#include "ui_kit/symbols.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vimo {
namespace {

qreal symbolSpacing(const QFont& font)
{
    return 0.4 * font.pixelSize();
}

} // namespace

QSizeF VimoLabel::size() const
{
    const QFontMetricsF metrics(font);
    qreal width = metrics.horizontalAdvance(title);
    if (symbol)
        width += font.pixelSize() + symbolSpacing(font);
    return {width, metrics.height()};
}

void VimoLabel::paint(QPainter& painter, const QRectF& rect, const QBrush& brush) const
{
    const QSizeF needed = size();
    qreal left = rect.center().x() - needed.width() / 2;
    if (symbol) {
        const qreal side = font.pixelSize();
        drawSymbol(painter, QRectF(left, rect.center().y() - side / 2, side, side), *symbol, side, brush);
        left += side + symbolSpacing(font);
    }
    painter.save();
    painter.setFont(font);
    painter.setPen(QPen(brush, 0));
    painter.drawText(
        QRectF(left, rect.top(), rect.right() - left, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.restore();
}

double VimoSoftButtonStyle::opacity(bool enabled, double pressProgress)
{
    return enabled ? 1 - 0.3 * pressProgress : 0.45;
}

double VimoSoftButtonStyle::scale(double pressProgress)
{
    return 1 - 0.02 * pressProgress;
}

QSizeF VimoSoftButtonStyle::size(const QSizeF& labelSize)
{
    return labelSize + QSizeF(2 * kHorizontalPadding, 2 * kVerticalPadding);
}

void VimoSoftButtonStyle::paint(QPainter& painter, const QRectF& rect, const VimoLabel& label, ColorScheme scheme,
    bool enabled, double pressProgress) const
{
    const bool dark = scheme == ColorScheme::dark;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * opacity(enabled, pressProgress));
    const qreal factor = scale(pressProgress);
    painter.translate(rect.center());
    painter.scale(factor, factor);
    painter.translate(-rect.center());

    const qreal radius = rect.height() / 2;
    painter.fillPath(roundedRectPath(rect, radius), tint.withOpacity(dark ? 0.16 : 0.12).resolved(scheme));
    strokeInside(painter, rect, radius, 1, tint.withOpacity(dark ? 0.24 : 0.2).resolved(scheme));
    label.paint(painter,
        rect.marginsRemoved(QMarginsF(kHorizontalPadding, kVerticalPadding, kHorizontalPadding, kVerticalPadding)),
        tint.resolved(scheme));
    painter.restore();
}

} // namespace vimo
