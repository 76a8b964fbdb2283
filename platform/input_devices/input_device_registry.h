#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QVariantMap>

#include <optional>

namespace vimo {

// The properties of one accessory input device; each value's type is for the reader to check.
using InputDeviceProperties = QVariantMap;

namespace input_device {
inline constexpr QLatin1StringView kProduct{"Product"};                         // text
inline constexpr QLatin1StringView kBatteryPercentLeft{"BatteryPercentLeft"};   // integer
inline constexpr QLatin1StringView kBatteryPercentRight{"BatteryPercentRight"}; // integer
inline constexpr QLatin1StringView kBatteryPercentCase{"BatteryPercentCase"};   // integer
inline constexpr QLatin1StringView kBatteryPercent{"BatteryPercent"};           // integer
inline constexpr QLatin1StringView kDeviceAddress{"DeviceAddress"};             // text
} // namespace input_device

// The accessory input devices that publish a battery.
class InputDeviceRegistry {
public:
    virtual ~InputDeviceRegistry() = default;
    // One entry per device, in a fixed order; nothing when the lookup itself failed. A device
    // whose properties cannot be read is left out.
    virtual std::optional<QList<InputDeviceProperties>> accessoryServices() const = 0;
};

} // namespace vimo
