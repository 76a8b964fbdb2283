#pragma once

#include <functional>
#include <memory>

namespace vimo {

class Clock;
class TimerHandle;
class Timers;

// A change of opacity over a duration with the kit's ease-in-out curve, stepped about 60 times a
// second on the given timers and clock, so tests drive it by advancing a fake clock. It runs
// timers only while it fades.
class OpacityFade {
public:
    OpacityFade(Timers& timers, const Clock& clock, std::function<void(double opacity)> apply);
    ~OpacityFade();
    OpacityFade(const OpacityFade&) = delete;
    OpacityFade& operator=(const OpacityFade&) = delete;

    // Stops a running fade where it is and fades from there; finished runs once the target is
    // reached (never for a fade that was stopped).
    void start(double target, double seconds, std::function<void()> finished = {});
    void stop();
    bool isRunning() const { return m_ticks != nullptr; }
    double opacity() const { return m_opacity; }

private:
    void step();

    Timers& m_timers;
    const Clock& m_clock;
    std::function<void(double)> m_apply;
    double m_opacity = 0;
    double m_from = 0;
    double m_target = 0;
    double m_start = 0; // on the monotonic clock
    double m_seconds = 0;
    std::function<void()> m_finished;
    std::unique_ptr<TimerHandle> m_ticks;
};

} // namespace vimo
