#pragma once

#include <QDateTime>

namespace vimo {

// A point in time: seconds since 2001-01-01 00:00:00 UTC, fraction allowed.
using TimePoint = double;

inline constexpr double kReferenceDateUnixSeconds = 978307200.0;

QDateTime toDateTime(TimePoint time);
TimePoint fromDateTime(const QDateTime& dateTime);

// Two readings: now() is the wall clock, for dates that are shown, stored or read by other computers; it can be
// corrected either way while the application runs. monotonicNow() only ever moves forward, at the pace of real time,
// from an arbitrary origin: intervals within one run are measured on it, so a corrected wall clock does not stretch
// or shorten them.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    virtual double monotonicNow() const = 0;
};

class SystemClock final : public Clock {
public:
    TimePoint now() const override;
    double monotonicNow() const override;
};

} // namespace vimo
