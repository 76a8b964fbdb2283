#pragma once

#include "model/accessory_type_overrides.h"
#include "platform/appearance/appearance.h"
#include "widget/vimo_link_widget_provider.h"

namespace vimo {

// What one draw of an entry reads besides the entry: the time the ages are taken at, the
// appearance, the family, and the user's accessory choices, read once for the whole draw.
struct WidgetScene {
    const VimoLinkWidgetEntry& entry;
    WidgetFamily family = WidgetFamily::systemSmall;
    ColorScheme scheme = ColorScheme::dark;
    TimePoint now = 0;
    AccessoryTypeOverrideMap accessoryChoices;

    std::optional<AccessoryType> accessoryChoice(const DeviceSnapshot& device) const;
    // The entry's devices in the shared order, sorted once per draw.
    DeviceList sortedDevices() const;
};

} // namespace vimo
