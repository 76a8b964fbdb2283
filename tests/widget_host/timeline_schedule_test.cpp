#include "tests/fakes/fake_timers.h"
#include "widget_host/timeline_schedule.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

using test::FakeClock;
using test::FakeTimers;

constexpr TimePoint kStart = 800'000'000;

class DatedEntry final : public WidgetEntryView {
public:
    explicit DatedEntry(TimePoint date) : m_date(date) { }
    TimePoint date() const override { return m_date; }
    void paint(QPainter&, const WidgetDrawing&) const override { }

private:
    TimePoint m_date;
};

WidgetTimeline fourEntries(TimePoint base, TimePoint reloadAfter)
{
    WidgetTimeline timeline;
    for (int k = 0; k < 4; ++k)
        timeline.entries.push_back(std::make_shared<DatedEntry>(base + k * 900));
    timeline.reloadAfter = reloadAfter;
    return timeline;
}

class TimelineScheduleTest : public ::testing::Test {
protected:
    TimePoint shownDate() const { return shown.empty() ? -1 : shown.back()->date(); }

    FakeClock clock{kStart};
    FakeTimers timers{clock};
    std::vector<WidgetEntryPointer> shown;
    int asks = 0;
    TimelineSchedule schedule{
        clock, timers, {[this](const WidgetEntryPointer& e) { shown.push_back(e); }, [this] { ++asks; }}};
};

TEST_F(TimelineScheduleTest, ShowsEachEntryAtItsDateAndAsksAgainAfterTheReloadDate)
{
    schedule.play(fourEntries(kStart, kStart + 901), kStart);
    EXPECT_EQ(shownDate(), kStart);

    timers.advance(899);
    EXPECT_EQ(shown.size(), 1u);
    timers.advance(1);
    EXPECT_EQ(shownDate(), kStart + 900);
    EXPECT_EQ(asks, 0);
    timers.advance(1);
    EXPECT_EQ(asks, 1);
    timers.advance(3'000);
    EXPECT_EQ(asks, 1) << "one ask until the answer comes";
    EXPECT_EQ(shownDate(), kStart + 2'700);
}

TEST_F(TimelineScheduleTest, ShowsTheLastPassedEntryAfterTheClockJumped)
{
    schedule.play(fourEntries(kStart, kStart + 5'000), kStart);
    clock.advance(2'000); // asleep: no timer ran
    schedule.check();
    EXPECT_EQ(shownDate(), kStart + 1'800);
    EXPECT_EQ(asks, 0);
}

TEST_F(TimelineScheduleTest, ChecksTheWallClockEvery30Seconds)
{
    schedule.play(fourEntries(kStart + 100'000, kStart + 200'000), kStart);
    EXPECT_EQ(shownDate(), kStart + 100'000) << "before the first date, the first entry";
    clock.setWallClock(kStart + 100'900); // the wall clock moved, the one-shot wait did not
    timers.advance(30);
    EXPECT_EQ(shownDate(), kStart + 100'900);
}

TEST_F(TimelineScheduleTest, NeverAsksAgainWithin60Seconds)
{
    schedule.play(fourEntries(kStart, kStart - 10), kStart);
    EXPECT_EQ(asks, 0);
    timers.advance(59);
    EXPECT_EQ(asks, 0);
    timers.advance(1);
    EXPECT_EQ(asks, 1);

    schedule.play(fourEntries(clock.now(), clock.now()), clock.now());
    timers.advance(30);
    EXPECT_EQ(asks, 1);
    timers.advance(30);
    EXPECT_EQ(asks, 2);
}

} // namespace
} // namespace vimo
