#pragma once

#include "platform/timer/timers.h"
#include "tests/fakes/fake_clock.h"

#include <map>
#include <memory>

namespace vimo::test {

// Waits that fire as the shared FakeClock is advanced through advance(): each due wait fires with
// the clock moved on to its due time, earliest first (ties in the order they were made). Nothing fires
// on its own. Waits run on the monotonic clock, like real timers: a corrected wall clock does not move them.
class FakeTimers final : public Timers {
public:
    explicit FakeTimers(FakeClock& clock) : m_clock(clock) { }

    std::unique_ptr<TimerHandle> after(double seconds, std::function<void()> fire) override
    {
        return add(seconds, false, std::move(fire));
    }
    std::unique_ptr<TimerHandle> every(double seconds, std::function<void()> fire) override
    {
        return add(seconds, true, std::move(fire));
    }

    // Moves the clock forward by seconds, firing every wait that falls due on the way.
    void advance(double seconds)
    {
        const double end = m_clock.monotonicNow() + seconds;
        while (true) {
            auto next = nextDue(end);
            if (!next)
                break;
            moveTo(next->due);
            auto fire = next->fire; // the callback may cancel its own wait
            if (next->repeating)
                next->due += next->interval;
            else
                m_waits->erase(next->id);
            fire();
        }
        moveTo(end);
    }

    // Fires what is due now without moving the clock (a zero-length wait).
    void fireDue() { advance(0); }

    int pendingCount() const { return int(m_waits->size()); }

private:
    struct Wait {
        int id;
        double due; // monotonic
        double interval;
        bool repeating;
        std::function<void()> fire;
    };

    class Handle final : public TimerHandle {
    public:
        Handle(std::weak_ptr<std::map<int, Wait>> waits, int id) : m_waits(std::move(waits)), m_id(id) { }
        ~Handle() override
        {
            if (auto waits = m_waits.lock())
                waits->erase(m_id);
        }

    private:
        std::weak_ptr<std::map<int, Wait>> m_waits;
        int m_id;
    };

    void moveTo(double monotonic)
    {
        if (monotonic > m_clock.monotonicNow())
            m_clock.advance(monotonic - m_clock.monotonicNow());
    }

    std::unique_ptr<TimerHandle> add(double seconds, bool repeating, std::function<void()> fire)
    {
        const double interval = seconds > 0 ? seconds : 0;
        const int id = m_nextID++;
        m_waits->emplace(id, Wait{id, m_clock.monotonicNow() + interval, interval, repeating, std::move(fire)});
        return std::make_unique<Handle>(m_waits, id);
    }

    Wait* nextDue(double end)
    {
        Wait* best = nullptr;
        for (auto& [id, wait] : *m_waits) {
            if (wait.due <= end && (!best || wait.due < best->due))
                best = &wait;
        }
        // A repeating zero-length wait would spin forever within one advance.
        if (best && best->repeating && best->interval <= 0)
            best->interval = 1e-3;
        return best;
    }

    FakeClock& m_clock;
    std::shared_ptr<std::map<int, Wait>> m_waits = std::make_shared<std::map<int, Wait>>();
    int m_nextID = 0;
};

} // namespace vimo::test
