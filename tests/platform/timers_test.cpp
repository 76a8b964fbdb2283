#include "platform/timer/qt_timers.h"
#include "tests/fakes/fake_timers.h"
#include "tests/support/run_task.h"

#include <QCoroTask>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <vector>

namespace vimo {
namespace {

TEST(QtTimers, OneShotFiresOnceFromTheEventLoopAndRepeatingUntilDestroyed)
{
    QtTimers timers;
    int once = 0;
    int repeated = 0;
    auto single = timers.after(0.001, [&] { ++once; });
    std::unique_ptr<TimerHandle> repeating;
    repeating = timers.every(0.001, [&] {
        if (++repeated == 3)
            repeating.reset(); // cancelled from inside its own callback
    });
    EXPECT_EQ(once, 0) << "never inside after()";
    QElapsedTimer elapsed;
    elapsed.start();
    while ((once == 0 || repeating) && elapsed.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeated, 3);
}

TEST(QtTimers, DestroyingTheHandleCancels)
{
    QtTimers timers;
    bool fired = false;
    timers.after(0, [&] { fired = true; }).reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_FALSE(fired);
}

TEST(QtTimers, DelayResumesACoroutine)
{
    QtTimers timers;
    auto task = [&]() -> QCoro::Task<int> {
        co_await delay(timers, 0.001);
        co_return 7;
    };
    EXPECT_EQ(test::runTask(task()), 7);
}

TEST(FakeTimers, FiresDueWaitsInOrderWithTheClockAtTheirDueTime)
{
    test::FakeClock clock(1000);
    test::FakeTimers timers(clock);
    std::vector<std::pair<char, TimePoint>> fired;
    auto a = timers.after(4, [&] { fired.emplace_back('a', clock.now()); });
    auto b = timers.every(3, [&] { fired.emplace_back('b', clock.now()); });
    auto c = timers.after(16, [&] { fired.emplace_back('c', clock.now()); });

    timers.advance(3.999);
    ASSERT_EQ(fired.size(), 1u);
    timers.advance(0.001);
    const std::vector<std::pair<char, TimePoint>> expected{{'b', 1003}, {'a', 1004}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(clock.now(), 1004);

    fired.clear();
    b.reset();
    timers.advance(20);
    const std::vector<std::pair<char, TimePoint>> later{{'c', 1016}};
    EXPECT_EQ(fired, later);
    EXPECT_EQ(clock.now(), 1024);
    EXPECT_EQ(timers.pendingCount(), 0);
}

TEST(FakeTimers, ACallbackMayCancelOtherWaitsAndOutliveTheFake)
{
    test::FakeClock clock;
    bool secondFired = false;
    std::unique_ptr<TimerHandle> survivor;
    {
        test::FakeTimers timers(clock);
        std::unique_ptr<TimerHandle> second = timers.after(2, [&] { secondFired = true; });
        auto first = timers.after(1, [&] { second.reset(); });
        timers.advance(5);
        EXPECT_EQ(timers.pendingCount(), 0);
        survivor = timers.after(1, [] {});
    }
    survivor.reset(); // the fake is gone first: the handle must not touch it (ASan)
    EXPECT_FALSE(secondFired);
}

TEST(FakeTimers, DelayOnFakeTimersResumesOnlyWhenAdvanced)
{
    test::FakeClock clock(0);
    test::FakeTimers timers(clock);
    bool resumed = false;
    auto task = [&]() -> QCoro::Task<void> {
        co_await delay(timers, 4);
        resumed = true;
    };
    auto running = task();
    timers.advance(3.9);
    EXPECT_FALSE(resumed);
    timers.advance(0.1);
    EXPECT_TRUE(resumed);
}

} // namespace
} // namespace vimo
