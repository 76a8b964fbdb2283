#pragma once

#include <QLatin1StringView>

namespace vimo::bluez {

inline constexpr QLatin1StringView kService{"org.bluez"};
inline constexpr QLatin1StringView kDeviceInterface{"org.bluez.Device1"};
inline constexpr QLatin1StringView kBatteryInterface{"org.bluez.Battery1"};

} // namespace vimo::bluez
