#include "widget/widget_scene.h"

#include "model/device_order.h"

namespace vimo {

std::optional<AccessoryType> WidgetScene::accessoryChoice(const DeviceSnapshot& device) const
{
    const auto it = accessoryChoices.find(device.id);
    if (it == accessoryChoices.end())
        return std::nullopt;
    return enumFromString<AccessoryType>(it->second);
}

DeviceList WidgetScene::sortedDevices() const
{
    DeviceList sorted = entry.devices;
    sortByPriority(sorted, now);
    return sorted;
}

} // namespace vimo
