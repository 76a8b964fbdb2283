#include "platform/clock/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace vimo {

QDateTime toDateTime(TimePoint time)
{
    const double unixMs = (time + kReferenceDateUnixSeconds) * 1000.0;
    // Beyond ±2^62 ms no calendar date exists, and the conversion to an integer would be undefined.
    if (!std::isfinite(unixMs) || std::fabs(unixMs) > 4.6e18)
        return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(unixMs)), Qt::UTC);
}

TimePoint fromDateTime(const QDateTime& dateTime)
{
    return double(dateTime.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateUnixSeconds;
}

TimePoint SystemClock::now() const
{
    using namespace std::chrono;
    const auto sinceEpoch = duration<double>(system_clock::now().time_since_epoch());
    return sinceEpoch.count() - kReferenceDateUnixSeconds;
}

// The boot-time clock goes on through a suspension, as the wall clock does, so an interval that spans one counts
// its real length.
double SystemClock::monotonicNow() const
{
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace vimo
