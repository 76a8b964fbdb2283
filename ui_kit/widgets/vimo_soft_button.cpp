#include "ui_kit/widgets/vimo_soft_button.h"

#include "platform/appearance/appearance.h"
#include "ui_kit/kit_easing.h"
#include "ui_kit/shapes.h"
#include "ui_kit/widgets/keyboard_access.h"

#include <QPainter>

#include <cmath>

namespace vimo {

VimoSoftButton::VimoSoftButton(VimoLabel label, DynamicColor tint, Appearance& appearance, QWidget* parent)
    : QAbstractButton(parent), m_label(std::move(label)), m_style{std::move(tint)}, m_appearance(appearance)
{
    setText(m_label.title);
    setFont(m_label.font);
    setCursor(Qt::PointingHandCursor);
    FocusMark::install(*this, FocusMark::capsule());
    m_press.setEasingCurve(easeOutCurve());
    m_press.setDuration(VimoSoftButtonStyle::kPressMilliseconds);
    m_press.setStartValue(0.0);
    m_press.setEndValue(0.0);
    connect(&m_press, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::pressed, this, &VimoSoftButton::followDown);
    connect(this, &QAbstractButton::released, this, &VimoSoftButton::followDown);
    connect(&m_appearance, &Appearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
}

void VimoSoftButton::setTint(DynamicColor tint)
{
    if (tint == m_style.tint)
        return;
    m_style.tint = std::move(tint);
    update();
}

QSize VimoSoftButton::sizeHint() const
{
    const QSizeF size = VimoSoftButtonStyle::size(m_label.size());
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

double VimoSoftButton::pressProgress() const
{
    return m_press.currentValue().toDouble();
}

void VimoSoftButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_style.paint(painter, QRectF(rect()), m_label, m_appearance.colorScheme(), isEnabled(), pressProgress());
}

bool VimoSoftButton::hitButton(const QPoint& position) const
{
    return roundedRectPath(QRectF(rect()), height() / 2.0).contains(QPointF(position));
}

void VimoSoftButton::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging off the capsule and back raises and lowers the button without a signal.
    QAbstractButton::mouseMoveEvent(event);
    followDown();
}

void VimoSoftButton::followDown()
{
    const double target = isDown() ? 1.0 : 0.0;
    if (m_press.endValue().toDouble() == target)
        return;
    const double from = pressProgress();
    m_press.stop();
    m_press.setStartValue(from);
    m_press.setEndValue(target);
    m_press.start();
}

} // namespace vimo
