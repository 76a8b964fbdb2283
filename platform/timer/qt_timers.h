#pragma once

#include "platform/timer/timers.h"

namespace vimo {

// Waits on QTimer (monotonic clock: time asleep does not count).
class QtTimers final : public Timers {
public:
    std::unique_ptr<TimerHandle> after(double seconds, std::function<void()> fire) override;
    std::unique_ptr<TimerHandle> every(double seconds, std::function<void()> fire) override;
};

} // namespace vimo
