#pragma once

#include "platform/clock/clock.h"

namespace vimo::test {

// Both clocks of a run. advance() lets time pass (both move); setWallClock() and jumpWallClock() correct only the
// wall clock, as time synchronisation does, either way. The monotonic clock starts far from the wall clock, so code
// that mixes the two readings shows at once.
class FakeClock final : public Clock {
public:
    explicit FakeClock(TimePoint now = 800'000'000) : m_now(now) { }

    TimePoint now() const override { return m_now; }
    double monotonicNow() const override { return m_monotonic; }

    void advance(double seconds)
    {
        m_now += seconds;
        m_monotonic += seconds;
    }
    // Lets time pass until the wall clock reads now (never backwards).
    void advanceTo(TimePoint now) { advance(now > m_now ? now - m_now : 0); }

    void setWallClock(TimePoint now) { m_now = now; }
    void jumpWallClock(double seconds) { m_now += seconds; }

private:
    TimePoint m_now;
    double m_monotonic = 3'600;
};

} // namespace vimo::test
