#pragma once

#include "platform/timer/timers.h"

namespace vimo {

// Waits on CLOCK_BOOTTIME, which keeps counting while the machine sleeps: a wait that falls due
// during sleep fires at wake-up. Falls back to the monotonic QTimer when the kernel refuses.
class BootTimeTimers final : public Timers {
public:
    std::unique_ptr<TimerHandle> after(double seconds, std::function<void()> fire) override;
    std::unique_ptr<TimerHandle> every(double seconds, std::function<void()> fire) override;
};

} // namespace vimo
