#pragma once

#include <QDateTime>

namespace vimo {

// A point in time: seconds since 2001-01-01 00:00:00 UTC, fraction allowed.
using TimePoint = double;

inline constexpr double kReferenceDateUnixSeconds = 978307200.0;

QDateTime toDateTime(TimePoint time);
TimePoint fromDateTime(const QDateTime& dateTime);

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
};

class SystemClock final : public Clock {
public:
    TimePoint now() const override;
};

} // namespace vimo
