#pragma once

#include "ui_kit/vimo_soft_button_style.h"

#include <QAbstractButton>
#include <QVariantAnimation>

namespace vimo {

class Appearance;

// A push button drawn in the soft button style.
class VimoSoftButton final : public QAbstractButton {
    Q_OBJECT
public:
    VimoSoftButton(VimoLabel label, DynamicColor tint, Appearance& appearance, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    const DynamicColor& tint() const { return m_style.tint; }
    void setTint(DynamicColor tint);

    // 0 released … 1 pressed, following the press animation.
    double pressProgress() const;
    QVariantAnimation& pressAnimation() { return m_press; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void followDown();

    VimoLabel m_label;
    VimoSoftButtonStyle m_style;
    Appearance& m_appearance;
    QVariantAnimation m_press;
};

} // namespace vimo
