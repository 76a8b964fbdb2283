#pragma once

#include "ui_kit/vimo_theme.h"
#include "widget/widget_scene.h"

class QPainter;

namespace vimo {

// The widget's container background: the card-style surface tinted by the palette, or in the
// small family by the colour of the device it shows, with a top strip there.
class WidgetGlassBackground {
public:
    static constexpr qreal kGlowRadius = 190;
    static constexpr qreal kStripHeight = 4;
    static constexpr qreal kBorderWidth = 2;

    // The palette's own tint, used by every family but a small widget with devices.
    static DynamicColor paletteTint(VimoPalette palette);

    // sortedDevices: the scene's devices in the shared order.
    WidgetGlassBackground(const WidgetScene& scene, const DeviceList& sortedDevices);

    QColor tint() const;
    bool showsTopStrip() const;

    void paint(QPainter& painter, const QRectF& container, qreal cornerRadius) const;

private:
    const WidgetScene& m_scene;
    const DeviceList& m_sorted;
};

} // namespace vimo
