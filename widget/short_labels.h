#pragma once

#include "model/device_snapshot.h"

#include <optional>

namespace vimo {

// The widget's short words for a device: its type, or for an accessory its kind.
QString shortTypeName(DeviceType type);
QString shortLabel(const DeviceSnapshot& device, std::optional<AccessoryType> userChoice);

} // namespace vimo
