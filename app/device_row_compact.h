#pragma once

#include "app/device_card_content.h"
#include "ui_kit/vimo_battery_indicator.h"
#include "ui_kit/vimo_glass_card.h"

namespace vimo {

// A device's row in the "list" density: icon plate, name and status line, then its level as an
// indicator or, with the bar indicator or without a level, as a text over a bar. A plain value
// made afresh at every redraw; the device section paints it in a cell height() high.
class DeviceRowCompact {
public:
    static constexpr qreal kBarWidth = 64;
    static constexpr qreal kBarHeight = 5;

    DeviceRowCompact(const DeviceSnapshot& device, const DeviceCardLook& look, std::optional<AccessoryType> userChoice,
        TimePoint now);

    qreal height() const;

    const DeviceCardContent& content() const { return m_content; }
    bool isPluggedAndFresh() const { return m_content.pluggedAndFresh; }

    // The text over a bar instead of an indicator.
    bool usesBarLayout() const;
    // The bar's fill; none without a level.
    std::optional<qreal> barFillWidth() const;
    // Where the bar of the bar layout lies in a row drawn in rect.
    QRectF levelBarRect(const QRectF& rect) const;
    // The indicator of the other layout.
    VimoBatteryIndicator batteryIndicator() const;
    VimoGlassCard glassCard() const;

    void paint(QPainter& painter, const QRectF& rect, ColorScheme scheme) const;

private:
    qreal levelPartWidth() const;
    qreal levelPartHeight() const;
    QRectF levelPartRect(const QRectF& rect) const;
    qreal textColumnHeight() const;
    void paintContent(QPainter& painter, const QRectF& rect, ColorScheme scheme) const;
    void paintIconPlate(QPainter& painter, const QRectF& plate, ColorScheme scheme) const;
    void paintTextColumn(QPainter& painter, const QRectF& column, ColorScheme scheme) const;
    void paintLevelBar(QPainter& painter, const QRectF& rect, ColorScheme scheme) const;

    DeviceCardContent m_content;
    DeviceCardLook m_look;
};

} // namespace vimo
