#include "platform/clock/clock.h"

#include <chrono>
#include <cmath>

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

} // namespace vimo
