#pragma once

#include "model/device_snapshot.h"

#include <cmath>
#include <limits>

namespace vimo {

// Ages of a reading, in seconds, at which its wording, tier, colours and place in the order change.
inline constexpr double kLiveAgeLimit = 420;       // below: live
inline constexpr double kFreshAgeLimit = 1'800;    // below: fresh, and worded as current
inline constexpr double kOfflineAge = 10'800;      // from here on: offline, last seen
inline constexpr double kRecentAgeLimit = 21'600;  // up to here: recent; beyond: away for a while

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

} // namespace vimo
