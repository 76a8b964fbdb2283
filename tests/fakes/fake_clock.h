#pragma once

#include "platform/clock/clock.h"

namespace vimo::test {

class FakeClock final : public Clock {
public:
    explicit FakeClock(TimePoint now = 800'000'000) : m_now(now) { }

    TimePoint now() const override { return m_now; }
    void set(TimePoint now) { m_now = now; }
    void advance(double seconds) { m_now += seconds; }

private:
    TimePoint m_now;
};

} // namespace vimo::test
