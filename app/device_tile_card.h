#pragma once

#include "app/device_card_content.h"
#include "ui_kit/vimo_battery_indicator.h"
#include "ui_kit/vimo_glass_card.h"

namespace vimo {

// A device's card in the "tiles" density, or in "mini" when mini is set: its battery indicator,
// its name and, in tiles only, its status line. A plain value made afresh at every redraw; the
// device section paints it in its cell, which is height() high and as wide as the grid column.
class DeviceTileCard {
public:
    DeviceTileCard(const DeviceSnapshot& device, const DeviceCardLook& look, bool mini,
        std::optional<AccessoryType> userChoice, TimePoint now);

    static qreal height(bool mini);
    qreal height() const { return height(m_mini); }

    const DeviceCardContent& content() const { return m_content; }
    bool isMini() const { return m_mini; }
    bool isPluggedAndFresh() const { return m_content.pluggedAndFresh; }

    VimoBatteryIndicator batteryIndicator() const;
    VimoGlassCard glassCard() const;
    // The cell's accessible name: name, level and status, in mini too.
    QString accessibleLabel() const;

    void paint(QPainter& painter, const QRectF& rect, ColorScheme scheme) const;

private:
    void paintContent(QPainter& painter, const QRectF& rect, ColorScheme scheme) const;

    DeviceCardContent m_content;
    DeviceCardLook m_look;
    bool m_mini;
};

} // namespace vimo
