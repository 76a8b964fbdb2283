#include "widget_host/timeline_schedule.h"

#include <algorithm>
#include <limits>

namespace vimo {

TimelineSchedule::TimelineSchedule(const Clock& clock, Timers& timers, Callbacks callbacks)
    : m_clock(clock), m_timers(timers), m_callbacks(std::move(callbacks))
{
    m_periodic = m_timers.every(kCheckInterval, [this] { check(); });
}

void TimelineSchedule::play(WidgetTimeline timeline, TimePoint askedAt)
{
    m_timeline = std::move(timeline);
    m_askedAt = askedAt;
    m_waitingForAnswer = false;
    m_current.reset();
    check();
}

void TimelineSchedule::check()
{
    const TimePoint now = m_clock.now();
    const auto& entries = m_timeline.entries;
    if (!entries.empty()) {
        // The last entry whose date has passed; before the first date, the first entry.
        auto due = std::find_if(entries.rbegin(), entries.rend(), [now](const auto& e) { return e->date() <= now; });
        const WidgetEntryPointer& shown = due == entries.rend() ? entries.front() : *due;
        if (shown != m_current) {
            m_current = shown;
            if (m_callbacks.show)
                m_callbacks.show(m_current);
        }
    }
    if (!m_waitingForAnswer && !entries.empty() && now >= m_timeline.reloadAfter
        && now - m_askedAt >= kShortestAskInterval) {
        m_waitingForAnswer = true;
        m_askedAt = now;
        m_next.reset();
        if (m_callbacks.askAgain)
            m_callbacks.askAgain();
        return;
    }
    arm();
}

void TimelineSchedule::arm()
{
    const TimePoint now = m_clock.now();
    TimePoint next = std::numeric_limits<TimePoint>::infinity();
    for (const auto& entry : m_timeline.entries) {
        if (entry->date() > now)
            next = std::min(next, entry->date());
    }
    if (!m_waitingForAnswer && !m_timeline.entries.empty())
        next = std::min(next, std::max(m_timeline.reloadAfter, m_askedAt + kShortestAskInterval));
    m_next.reset();
    if (next < std::numeric_limits<TimePoint>::infinity())
        m_next = m_timers.after(std::max(0.0, next - now), [this] { check(); });
}

} // namespace vimo
