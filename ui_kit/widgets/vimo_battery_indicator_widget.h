#pragma once

#include "ui_kit/vimo_battery_indicator.h"

#include <QWidget>

namespace vimo {

class Appearance;

// A battery indicator as a widget. Its size hint leaves room around the indicator's square for
// the ring's stroke and the glows, which reach past it.
class VimoBatteryIndicatorWidget final : public QWidget {
    Q_OBJECT
public:
    explicit VimoBatteryIndicatorWidget(Appearance& appearance, QWidget* parent = nullptr);

    const VimoBatteryIndicator& indicator() const { return m_indicator; }
    void setIndicator(VimoBatteryIndicator indicator);

    QSize sizeHint() const override;
    // Never smaller than its hint: a cut ring reads as another level.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VimoBatteryIndicator m_indicator;
    Appearance& m_appearance;
};

} // namespace vimo
