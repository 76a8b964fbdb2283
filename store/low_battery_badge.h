#pragma once

#include "model/device_snapshot.h"
#include "ui_kit/look_settings.h"
#include "ui_kit/vimo_theme.h"

#include <QImage>

#include <optional>

class QPainter;

namespace vimo {

// The image of a low-battery notification: the device's symbol and level inside its battery ring
// on the window's background. Drawn at 140 × 140 points.
struct LowBatteryBadge {
    static constexpr qreal kSize = 140;
    static constexpr qreal kScale = 3;

    DeviceSnapshot device;
    VimoPalette palette = VimoPalette::vimo;

    // Colours of the device's status look at `now`, in scheme.
    void paint(QPainter& painter, ColorScheme scheme, TimePoint now, std::optional<AccessoryType> userChoice) const;
    // kSize × kScale pixels square, transparent outside the rounded background.
    QImage render(ColorScheme scheme, TimePoint now, std::optional<AccessoryType> userChoice) const;
};

// The share of the circle that the level arc covers: the level held to 4...100 %, so that even an
// empty battery shows a visible arc.
double badgeFraction(qint64 level);

// The symbol by device type alone: every accessory shows the earbuds, whatever its kind.
QString badgeSymbolName(const DeviceSnapshot& device);

} // namespace vimo
