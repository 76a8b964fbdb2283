#pragma once

#include "model/device_snapshot.h"
#include "ui_kit/look_settings.h"
#include "ui_kit/vimo_theme.h"

#include <functional>
#include <optional>

class QPainter;
class QRectF;

namespace vimo {

struct VimoGlassCard;

// The parsed look settings a device card is drawn with.
struct DeviceCardLook {
    IndicatorStyle indicator = IndicatorStyle::ring;
    CardStyle cardStyle = CardStyle::glass;
    VimoPalette palette = VimoPalette::vimo;

    bool operator==(const DeviceCardLook&) const = default;
};

// Charging or full, and the reading younger than the offline age (a reading from the future
// counts as recent). The level plays no part.
bool isPluggedAndFresh(const DeviceSnapshot& device, TimePoint now);

// 1 for a reading younger than the offline age, 0.62 from then on.
double contentOpacity(const DeviceSnapshot& device, TimePoint now);

// What both device cards derive from one reading at one redraw.
struct DeviceCardContent {
    DeviceSnapshot device;
    // The device's own colours, and the same with the charging and low overrides.
    VimoTheme::StatusStyle deviceStyle;
    VimoTheme::StatusStyle statusStyle;
    QString symbolName;
    QString levelText;
    QString statusText;
    bool pluggedAndFresh = false;
    double contentOpacity = 1;

    bool operator==(const DeviceCardContent&) const = default;

    // userChoice is the user's accessory type for the device, read once for the whole redraw.
    static DeviceCardContent make(
        const DeviceSnapshot& device, VimoPalette palette, std::optional<AccessoryType> userChoice, TimePoint now);

    // The card's background at full strength, then the content at contentOpacity, then the
    // card's border and strip, also at full strength.
    void paintOnCard(QPainter& painter, const QRectF& rect, const VimoGlassCard& card, CardStyle style,
        ColorScheme scheme, const std::function<void()>& paintContent) const;
};

} // namespace vimo
