#pragma once

#include "app/device_card_content.h"
#include "model/accessory_type_overrides.h"
#include "platform/appearance/appearance.h"
#include "ui_kit/look_settings.h"

namespace vimo {

class UserDefaultsDomains;

// The look of one redraw of the home window: the settings read forgivingly (nothing is written
// back), the appearance, the user's accessory choices read once, and the time.
struct HomeLook {
    HomeLayout layout = HomeLayout::tiles;
    DeviceCardLook cards;
    ColorScheme scheme = ColorScheme::dark;
    AccessoryTypeOverrideMap accessoryTypes;
    TimePoint now = 0;

    static HomeLook read(UserDefaultsDomains& domains, const Appearance& appearance, TimePoint now);
    std::optional<AccessoryType> userChoice(const QString& deviceID) const;
    QColor accent() const;
};

} // namespace vimo
