#include "remote/widgets/lamp_dot_widget.h"

#include "model/look_keys.h"
#include "platform/appearance/appearance.h"
#include "platform/defaults/user_defaults.h"
#include "remote/lamp_dot.h"

#include <QPainter>

#include <cmath>

namespace vimo {

LampDotWidget::LampDotWidget(
    DynamicColor color, qreal size, UserDefaultsDomains& domains, Appearance& appearance, QWidget* parent)
    : QWidget(parent), m_color(std::move(color)), m_size(size), m_appearance(appearance)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&appearance, &Appearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
    connect(&domains.standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(kPaletteKey))
            update();
    });
}

void LampDotWidget::setColor(DynamicColor color)
{
    if (color == m_color)
        return;
    m_color = std::move(color);
    update();
}

QMargins LampDotWidget::room() const
{
    const QMarginsF room = LampDot::shadowMargins(m_size);
    return {int(std::ceil(room.left())), int(std::ceil(room.top())), int(std::ceil(room.right())),
        int(std::ceil(room.bottom()))};
}

QRectF LampDotWidget::dotRect() const
{
    const QMargins margins = room();
    const qreal side = std::ceil(m_size);
    return {margins.left() + (side - m_size) / 2, margins.top() + (side - m_size) / 2, m_size, m_size};
}

QSize LampDotWidget::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return QSize(side, side).grownBy(room());
}

void LampDotWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    LampDot::paint(painter, dotRect(), m_color, m_appearance.colorScheme());
}

} // namespace vimo
