#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QVariantMap>

namespace vimo {

// One power source as a dictionary of typed values; readers check each value's type themselves,
// so a missing or mistyped key is theirs to default.
using PowerSourceDescription = QVariantMap;

namespace power_source {
inline constexpr QLatin1StringView kName{"Name"};                           // text
inline constexpr QLatin1StringView kType{"Type"};                           // text, one of the types below
inline constexpr QLatin1StringView kCurrentCapacity{"Current Capacity"};    // integer
inline constexpr QLatin1StringView kMaxCapacity{"Max Capacity"};            // integer
inline constexpr QLatin1StringView kIsCharging{"Is Charging"};              // boolean
inline constexpr QLatin1StringView kPowerSourceState{"Power Source State"}; // text, one of the states below

inline constexpr QLatin1StringView kInternalBatteryType{"InternalBattery"};
inline constexpr QLatin1StringView kUpsType{"UPS"};
inline constexpr QLatin1StringView kAccessoryType{"Accessory"};

inline constexpr QLatin1StringView kACPowerState{"AC Power"};
inline constexpr QLatin1StringView kBatteryPowerState{"Battery Power"};
} // namespace power_source

// The power sources that one view of the system lists, in a fixed order. A machine without any
// gives an empty list.
class PowerSources {
public:
    virtual ~PowerSources() = default;
    virtual QList<PowerSourceDescription> descriptions() const = 0;
};

} // namespace vimo
