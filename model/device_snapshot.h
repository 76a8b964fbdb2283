#pragma once

#include "platform/clock/clock.h"
#include "platform/core/enum_strings.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace vimo {

enum class DeviceType { iPhone, iPad, mac, appleWatch, airPods, unknown };

enum class DeviceBatteryState { unknown, unplugged, charging, full };

// The user's own choice of what an accessory is; kept per device id outside the record.
enum class AccessoryType { headphones, speaker, car, keyboard, mouse, gamepad, band, tvRemote, other };

template <> struct EnumStrings<DeviceType> {
    static constexpr std::array table{
        std::pair{DeviceType::iPhone, std::string_view{"iPhone"}},
        std::pair{DeviceType::iPad, std::string_view{"iPad"}},
        std::pair{DeviceType::mac, std::string_view{"mac"}},
        std::pair{DeviceType::appleWatch, std::string_view{"appleWatch"}},
        std::pair{DeviceType::airPods, std::string_view{"airPods"}},
        std::pair{DeviceType::unknown, std::string_view{"unknown"}},
    };
};

template <> struct EnumStrings<DeviceBatteryState> {
    static constexpr std::array table{
        std::pair{DeviceBatteryState::unknown, std::string_view{"unknown"}},
        std::pair{DeviceBatteryState::unplugged, std::string_view{"unplugged"}},
        std::pair{DeviceBatteryState::charging, std::string_view{"charging"}},
        std::pair{DeviceBatteryState::full, std::string_view{"full"}},
    };
};

template <> struct EnumStrings<AccessoryType> {
    static constexpr std::array table{
        std::pair{AccessoryType::headphones, std::string_view{"headphones"}},
        std::pair{AccessoryType::speaker, std::string_view{"speaker"}},
        std::pair{AccessoryType::car, std::string_view{"car"}},
        std::pair{AccessoryType::keyboard, std::string_view{"keyboard"}},
        std::pair{AccessoryType::mouse, std::string_view{"mouse"}},
        std::pair{AccessoryType::gamepad, std::string_view{"gamepad"}},
        std::pair{AccessoryType::band, std::string_view{"band"}},
        std::pair{AccessoryType::tvRemote, std::string_view{"tvRemote"}},
        std::pair{AccessoryType::other, std::string_view{"other"}},
    };
};

// One device's battery reading, as every part of the system passes it around.
struct DeviceSnapshot {
    QString id;
    QString name;
    DeviceType type = DeviceType::unknown;
    qint64 batteryLevel = -1; // negative: no level known
    DeviceBatteryState batteryState = DeviceBatteryState::unknown;
    TimePoint updatedAt = 0;
    std::optional<QString> systemVersion;
    std::optional<QString> appVersion;
    std::optional<QString> detail;
    std::optional<QString> seenOn;

    bool hasLevel() const { return batteryLevel >= 0; }

    // An accessory whose name names neither AirPods nor Beats.
    bool isThirdPartyAccessory() const;

    // Of two readings of one device, the one to keep: the newer, borrowing the older one's level
    // (and parts detail) when the newer has none and the two are less than six hours apart. Newer
    // by rankedTime at now: a reading dated well ahead of now is the older and lends nothing.
    static DeviceSnapshot merged(const DeviceSnapshot& existing, const DeviceSnapshot& incoming, TimePoint now);

    bool operator==(const DeviceSnapshot&) const = default;
};

using DeviceList = QList<DeviceSnapshot>;

// "<type>|<name>", exactly as stored.
QString groupKey(const DeviceSnapshot& device);

// Readings by group key, each group in input order.
QHash<QString, DeviceList> groupedByTypeAndName(const DeviceList& devices);

// Readings that another reading of the same type and name has superseded by more than 600 s. The
// keeper of a group is this device's reading, else the newest by rankedTime at now, so a reading
// dated well ahead of now never makes a live one stale. This device's reading was dated by its own
// clock, which alone never decides what the others lose: it supersedes only up to othersPresent,
// the time as clocks elsewhere tell it (the database server's, else the newest reading another
// device dated), and nothing without one.
DeviceList staleDuplicates(
    const DeviceList& devices, const QString& currentDeviceID, TimePoint now, std::optional<TimePoint> othersPresent);

} // namespace vimo
