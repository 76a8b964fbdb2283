#pragma once

#include "model/device_snapshot.h"

#include <optional>

namespace vimo {

class AccessoryTypeOverrides;

// The age class of a reading, in this order.
enum class DeviceFreshness { live, fresh, stale, offline };

template <> struct EnumStrings<DeviceFreshness> {
    static constexpr std::array table{
        std::pair{DeviceFreshness::live, std::string_view{"live"}},
        std::pair{DeviceFreshness::fresh, std::string_view{"fresh"}},
        std::pair{DeviceFreshness::stale, std::string_view{"stale"}},
        std::pair{DeviceFreshness::offline, std::string_view{"offline"}},
    };
};

// Every view words a device the same way; the widget is built with the same texts. Each takes the
// current time once from its caller, so one card's texts agree with each other.

DeviceFreshness freshness(const DeviceSnapshot& device, TimePoint now);
QString title(DeviceFreshness freshness);

QString displayName(DeviceType type);
QString displayName(DeviceBatteryState state);
QString displayName(AccessoryType type);

// "—" without a level, else the level (at most 100) and "%".
QString levelText(const DeviceSnapshot& device);
// "On Power" for a Mac that is full, else the state's name.
QString stateText(const DeviceSnapshot& device);
// "just now", "42s ago", "5m ago", "3h ago", "2d ago".
QString relativeUpdatedText(const DeviceSnapshot& device, TimePoint now);
// The status line, worded by the age of the reading.
QString statusText(const DeviceSnapshot& device, TimePoint now);

// The name of the symbol that stands for the device, given the user's accessory type for it.
QString symbolName(const DeviceSnapshot& device, std::optional<AccessoryType> userChoice);
// The same, reading the user's choice from the store (only for accessories).
QString symbolName(const DeviceSnapshot& device, const AccessoryTypeOverrides& overrides);
// The name of the symbol that stands for a battery state, beside the state's text.
QString stateSymbolName(DeviceBatteryState state);

} // namespace vimo
