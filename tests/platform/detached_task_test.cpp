#include "platform/core/detached_task.h"
#include "platform/core/error.h"
#include "tests/fakes/console_capture.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QTimer>

#include <stdexcept>

namespace vimo {
namespace {

// Suspends once, so that the task outlives the call that started it, then ends as told.
QCoro::Task<void> laterTask(int& steps, int failure)
{
    QTimer tick;
    tick.setSingleShot(true);
    tick.start(0);
    co_await tick;
    ++steps;
    if (failure == 1)
        throw Error(QStringLiteral("the record could not be read"));
    if (failure == 2)
        throw std::runtime_error("out of range");
}

TEST(DetachedTask, RunsToItsEndAfterTheCallAndPrintsWhatEscapesIt)
{
    const struct {
        const char* name;
        int failure;
        QStringList lines;
    } cases[] = {
        {"ends well", 0, {}},
        {"our failure", 1, {QStringLiteral("🔴 [SYNC] the record could not be read")}},
        {"any other failure", 2, {QStringLiteral("🔴 [SYNC] out of range")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ConsoleCapture capture;
        int steps = 0;
        startDetached(laterTask(steps, c.failure), "sync");
        EXPECT_EQ(steps, 0);
        for (int turn = 0; turn < 100 && steps == 0; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
        EXPECT_EQ(steps, 1);
        EXPECT_EQ(capture.lines(), c.lines);
    }
}

} // namespace
} // namespace vimo
