#pragma once

#include "model/device_snapshot.h"

#include <cmath>
#include <limits>

namespace vimo {

// Ages of a reading, in seconds, at which its wording, tier, colours and place in the order change.
inline constexpr double kLiveAgeLimit = 420;      // below: live
inline constexpr double kFreshAgeLimit = 1'800;   // below: fresh, and worded as current
inline constexpr double kOfflineAge = 10'800;     // from here on: offline, last seen
inline constexpr double kRecentAgeLimit = 21'600; // up to here: recent; beyond: away for a while

// Now minus the reading's time, negative for a reading from the future. A time that makes no age
// counts as infinitely old, so every rule and every sort places it alike.
inline double ageOf(const DeviceSnapshot& device, TimePoint now)
{
    const double age = now - device.updatedAt;
    return std::isnan(age) ? std::numeric_limits<double>::infinity() : age;
}

// The reading's time for comparisons: an unreadable (NaN) time counts as the oldest rather than
// as incomparable, which would break every ordering built on it.
inline double comparableTime(const DeviceSnapshot& device)
{
    return std::isnan(device.updatedAt) ? -std::numeric_limits<double>::infinity() : device.updatedAt;
}

// A reading dated further ahead of this computer's clock than this came from a clock that runs
// ahead; its time is not trusted to rank it above readings of the present.
inline constexpr double kFutureTolerance = 600;

// How a reading's time ranks against another reading of the same device or name: a time more than
// kFutureTolerance ahead of now ranks below every time that is not, as a missing time does; among
// such times, and among the others, the usual order holds. Shown and stored times stay as received.
struct RankedTime {
    bool believable = false;
    double time = 0;

    auto operator<=>(const RankedTime&) const = default;
};

inline RankedTime rankedTime(const DeviceSnapshot& device, TimePoint now)
{
    const double time = comparableTime(device);
    return {!std::isnan(device.updatedAt) && time - now <= kFutureTolerance, time};
}

// The age by which a reading counts as recent (to warn about it): a time that rankedTime does not
// believe says nothing of when the reading was made, so it counts as infinitely old, never as now.
inline double rankedAge(const DeviceSnapshot& device, TimePoint now)
{
    return rankedTime(device, now).believable ? ageOf(device, now) : std::numeric_limits<double>::infinity();
}

} // namespace vimo
