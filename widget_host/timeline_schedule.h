#pragma once

#include "platform/timer/timers.h"
#include "widget_host/widget_plugin.h"

#include <functional>

namespace vimo {

// Plays one widget's timeline: shows the last entry whose date has passed, switches at the next
// one, and asks for a new timeline once the reload date has passed, never sooner than 60 s after
// the last ask. Dates are wall-clock times, and timers do not count time asleep, so the schedule
// is also checked against the clock every 30 s and on check() (after a resume).
class TimelineSchedule {
public:
    static constexpr double kCheckInterval = 30;
    static constexpr double kShortestAskInterval = 60;

    struct Callbacks {
        std::function<void(const WidgetEntryPointer&)> show;
        std::function<void()> askAgain;
    };

    TimelineSchedule(const Clock& clock, Timers& timers, Callbacks callbacks);

    // A timeline that was asked for at askedAt has arrived.
    void play(WidgetTimeline timeline, TimePoint askedAt);
    void check();

    const WidgetEntryPointer& current() const { return m_current; }

private:
    void arm();

    const Clock& m_clock;
    Timers& m_timers;
    Callbacks m_callbacks;
    WidgetTimeline m_timeline;
    TimePoint m_askedAt = 0;
    bool m_waitingForAnswer = false;
    WidgetEntryPointer m_current;
    std::unique_ptr<TimerHandle> m_next;
    std::unique_ptr<TimerHandle> m_periodic;
};

} // namespace vimo
