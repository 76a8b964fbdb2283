#pragma once

#include <coroutine>
#include <functional>
#include <memory>

namespace vimo {

// A pending wait. Destroying it cancels the wait; it may be destroyed from inside its own callback.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
};

// One-shot and repeating waits on the caller's thread. Callbacks run from the event loop, never
// inside after() or every(). Durations are seconds; a negative or NaN duration counts as 0.
class Timers {
public:
    virtual ~Timers() = default;
    [[nodiscard]] virtual std::unique_ptr<TimerHandle> after(double seconds, std::function<void()> fire) = 0;
    [[nodiscard]] virtual std::unique_ptr<TimerHandle> every(double seconds, std::function<void()> fire) = 0;
};

// co_await delay(timers, 4.0): resumes the coroutine from the event loop after the wait. The wait
// lives in the coroutine's frame, so destroying a suspended coroutine cancels it.
class DelayAwaiter {
public:
    DelayAwaiter(Timers& timers, double seconds) : m_timers(timers), m_seconds(seconds) { }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_handle = m_timers.after(m_seconds, [waiting] { waiting.resume(); });
    }
    void await_resume() noexcept { }

private:
    Timers& m_timers;
    double m_seconds;
    std::unique_ptr<TimerHandle> m_handle;
};

inline DelayAwaiter delay(Timers& timers, double seconds)
{
    return DelayAwaiter(timers, seconds);
}

} // namespace vimo
