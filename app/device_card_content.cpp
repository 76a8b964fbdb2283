#include "app/device_card_content.h"

#include "model/device_age.h"
#include "model/device_texts.h"
#include "ui_kit/device_styles.h"
#include "ui_kit/vimo_glass_card.h"

#include <QPainter>

namespace vimo {

namespace {

constexpr double kOfflineOpacity = 0.62;

bool isRecent(const DeviceSnapshot& device, TimePoint now)
{
    return ageOf(device, now) < kOfflineAge;
}

} // namespace

bool isPluggedAndFresh(const DeviceSnapshot& device, TimePoint now)
{
    const bool plugged
        = device.batteryState == DeviceBatteryState::charging || device.batteryState == DeviceBatteryState::full;
    return plugged && isRecent(device, now);
}

double contentOpacity(const DeviceSnapshot& device, TimePoint now)
{
    return isRecent(device, now) ? 1.0 : kOfflineOpacity;
}

DeviceCardContent DeviceCardContent::make(
    const DeviceSnapshot& device, VimoPalette palette, std::optional<AccessoryType> userChoice, TimePoint now)
{
    return {
        .device = device,
        .deviceStyle = VimoTheme::deviceStyle(device, palette, userChoice),
        .statusStyle = VimoTheme::statusStyle(device, palette, now, userChoice),
        .symbolName = vimo::symbolName(device, userChoice),
        .levelText = vimo::levelText(device),
        .statusText = vimo::statusText(device, now),
        .pluggedAndFresh = isPluggedAndFresh(device, now),
        .contentOpacity = vimo::contentOpacity(device, now),
    };
}

void DeviceCardContent::paintOnCard(QPainter& painter, const QRectF& rect, const VimoGlassCard& card, CardStyle style,
    ColorScheme scheme, const std::function<void()>& paintContent) const
{
    card.paintBackground(painter, rect, style, scheme);
    painter.save();
    painter.setOpacity(painter.opacity() * contentOpacity);
    paintContent();
    painter.restore();
    card.paintOverlay(painter, rect, style, scheme);
}

} // namespace vimo
