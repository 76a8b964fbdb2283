#include "ui_kit/widgets/vimo_battery_indicator_widget.h"

#include "platform/appearance/appearance.h"

#include <QPainter>

#include <cmath>

namespace vimo {

VimoBatteryIndicatorWidget::VimoBatteryIndicatorWidget(Appearance& appearance, QWidget* parent)
    : QWidget(parent), m_appearance(appearance)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_appearance, &Appearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
}

void VimoBatteryIndicatorWidget::setIndicator(VimoBatteryIndicator indicator)
{
    const bool resized = indicator.size != m_indicator.size;
    m_indicator = std::move(indicator);
    if (resized)
        updateGeometry();
    update();
}

QSize VimoBatteryIndicatorWidget::sizeHint() const
{
    const qreal size = m_indicator.size;
    if (!(size > 0) || !(size < 10'000))
        return {};
    const int side = int(std::ceil(size + 4 * m_indicator.strokeWidth()));
    return {side, side};
}

void VimoBatteryIndicatorWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_indicator.paint(painter, QRectF(rect()), m_appearance.colorScheme());
}

} // namespace vimo
