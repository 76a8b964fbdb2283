#pragma once

#include "model/device_snapshot.h"

#include <optional>

namespace vimo {

class Clock;
class DeviceIdentity;
class HostInfo;
class IdleTime;
class LowBatteryAlerts;
class PowerSources;

// This computer's own battery reading: level 0...100 (-1 without a battery), state and detail.
struct MacBatteryReading {
    qint64 level = -1;
    DeviceBatteryState state = DeviceBatteryState::unknown;
    std::optional<QString> detail;

    bool operator==(const MacBatteryReading&) const = default;
};

// This computer as one of the user's devices: its battery reading and snapshot, and the mark that
// somebody is using it. Held by the device store; runs synchronously on the main thread.
class MacBattery {
public:
    static constexpr double kActivityWindow = 120; // input younger than this marks this computer in use

    struct Sources {
        const PowerSources& power; // this computer's batteries (as one source) first
        const HostInfo& host;
        const IdleTime& idle;
        DeviceIdentity& identity;
        const Clock& clock;
        LowBatteryAlerts& alerts;
    };

    explicit MacBattery(Sources sources) : m_sources(sources) { }

    // From the first listed power source only, which holds all of this computer's batteries;
    // without one, a charging computer with no level.
    MacBatteryReading readMacBattery() const;
    // This computer's reading, made now.
    DeviceSnapshot makeMacSnapshot() const;
    // Marks this computer in use after recent input; the alerts decide how often to record it.
    void activityPing();

private:
    Sources m_sources;
};

} // namespace vimo
