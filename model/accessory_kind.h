#pragma once

#include "model/device_snapshot.h"

#include <optional>

namespace vimo {

class AccessoryTypeOverrides;

// The finer kind of a reading of type airPods, which picks its symbol, colours, home list and
// alert treatment. The order matters: the first three are the AirPods family.
enum class AccessoryKind {
    airPodsMax,
    airPodsPro,
    airPods,
    headphones,
    speaker,
    car,
    keyboard,
    mouse,
    gamepad,
    band,
    tvRemote,
    generic
};

template <> struct EnumStrings<AccessoryKind> {
    static constexpr std::array table{
        std::pair{AccessoryKind::airPodsMax, std::string_view{"airPodsMax"}},
        std::pair{AccessoryKind::airPodsPro, std::string_view{"airPodsPro"}},
        std::pair{AccessoryKind::airPods, std::string_view{"airPods"}},
        std::pair{AccessoryKind::headphones, std::string_view{"headphones"}},
        std::pair{AccessoryKind::speaker, std::string_view{"speaker"}},
        std::pair{AccessoryKind::car, std::string_view{"car"}},
        std::pair{AccessoryKind::keyboard, std::string_view{"keyboard"}},
        std::pair{AccessoryKind::mouse, std::string_view{"mouse"}},
        std::pair{AccessoryKind::gamepad, std::string_view{"gamepad"}},
        std::pair{AccessoryKind::band, std::string_view{"band"}},
        std::pair{AccessoryKind::tvRemote, std::string_view{"tvRemote"}},
        std::pair{AccessoryKind::generic, std::string_view{"generic"}},
    };
};

constexpr bool isAirPodsFamily(AccessoryKind kind)
{
    return kind == AccessoryKind::airPodsMax || kind == AccessoryKind::airPodsPro || kind == AccessoryKind::airPods;
}

// The kind that an accessory's name suggests: the AirPods family, car, speaker, else headphones.
AccessoryKind accessoryKindFromName(const QString& name);

// The kind of one reading: generic for anything but an accessory; else the user's choice when
// there is one (other gives generic); else the kind its name suggests.
AccessoryKind accessoryKind(const DeviceSnapshot& device, std::optional<AccessoryType> userChoice);

// The same, reading the user's choice from the store (only for accessories).
AccessoryKind accessoryKind(const DeviceSnapshot& device, const AccessoryTypeOverrides& overrides);

} // namespace vimo
