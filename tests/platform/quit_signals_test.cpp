#include "platform/process/quit_signals.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <csignal>

namespace vimo {
namespace {

// A real signal to this process reaches the event loop as a quit request instead of ending it.
TEST(QuitSignals, EachQuitSignalBecomesOneRequestOnTheEventLoop)
{
    QuitSignals signals;
    ASSERT_TRUE(signals.isInstalled());
    QSignalSpy requests(&signals, &QuitSignals::quitRequested);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(std::raise(signalNumber), 0);
        // Nothing runs inside the handler: the request waits for the loop.
        EXPECT_TRUE(requests.isEmpty());
        ASSERT_TRUE(requests.wait(5'000)) << signalNumber;
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests.takeFirst().at(0).toInt(), signalNumber);
    }

    // Only one catcher at a time: a second one leaves the first in place.
    QuitSignals second;
    EXPECT_FALSE(second.isInstalled());
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(requests.wait(5'000));
}

} // namespace
} // namespace vimo
