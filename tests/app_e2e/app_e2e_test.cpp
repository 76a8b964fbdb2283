// One run of the built application on an X server of its own, in private folders, with the demo
// devices: looked at and driven from outside, as a person and a window manager would.
#include "tests/app_e2e/home_probes.h"
#include "tests/support/private_desktop.h"
#include "tests/support/process_stat.h"
#include "tests/support/x_display_client.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <X11/keysym.h>

#include <functional>

namespace vimo {
namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// Generous: a sanitizer build on a slow, busy machine.
constexpr int kPatience = 90'000;

// The screenshots stay beside the test program.
QString screenshotPath(const QString& step)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("app_e2e_%1.png").arg(step));
}

class ApplicationOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(desktop.isRunning()) << "Xvfb or dbus-daemon could not be started";
        ASSERT_TRUE(x.isOpen());
        ASSERT_TRUE(home.isValid());
        application.setProcessChannelMode(QProcess::MergedChannels);
    }

    void TearDown() override
    {
        if (application.state() != QProcess::NotRunning) {
            application.kill();
            application.waitForFinished(kPatience);
        }
        if (HasFailure())
            std::cout << "The application printed:\n" << application.readAll().toStdString() << std::endl;
    }

    void launch(QProcess& process) const
    {
        process.setProcessEnvironment(desktop.environment(home.path()));
        process.start(QStringLiteral(VIMO_APPLICATION), {QStringLiteral("-VimoScreenshots")});
    }

    // Waits until the application's window is shown, painted and still (two captures alike), and
    // the probe passes on it; saves that screenshot (or the last one seen) as step.
    using Probe = std::function<AssertionResult(const test::HomeWindowProbes&)>;
    AssertionResult waitForScreen(const QString& step, const Probe& probe)
    {
        AssertionResult last = AssertionFailure() << "the window never showed";
        QImage previous;
        const bool shown = QTest::qWaitFor(
            [&] {
                window = x.topLevelWindow(application.processId());
                shot = x.capture(window);
                const bool still = !test::isBlank(shot) && shot == previous;
                previous = shot;
                if (!still)
                    return false;
                last = probe(test::HomeWindowProbes(shot));
                return bool(last);
            },
            kPatience);
        shot.save(screenshotPath(step));
        if (!shown)
            return last << " (see " << screenshotPath(step).toStdString() << ")";
        return AssertionSuccess();
    }

    test::PrivateDesktop desktop;
    test::XDisplayClient x{desktop.displayName()};
    QTemporaryDir home;
    QProcess application;
    test::XWindowId window = 0;
    QImage shot;
};

TEST_F(ApplicationOnX, ShowsTheHomeWindowOpensDetailsStaysAliveWhenClosedComesBackAndQuitsWithControlQ)
{
    launch(application);
    ASSERT_TRUE(application.waitForStarted(kPatience)) << application.errorString().toStdString();

    // The home window: background, this computer's card, the remote-control card and a tile.
    ASSERT_TRUE(waitForScreen(QStringLiteral("1_home"), [](const auto& probes) { return probes.home(); }));
    const std::optional<QPoint> tile = test::HomeWindowProbes(shot).firstTileTarget();
    ASSERT_TRUE(tile);

    // A click on the phone's card opens its details; Escape goes back home. The window took the
    // keyboard itself when it was shown.
    x.click(window, *tile);
    ASSERT_TRUE(waitForScreen(QStringLiteral("2_details"), [](const auto& probes) {
        const AssertionResult background = probes.background();
        return background ? probes.phoneDetails() : background;
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.focusedWindow() == window; }, kPatience))
        << "the window has no keyboard focus";
    x.pressKey(XK_Escape);
    ASSERT_TRUE(waitForScreen(QStringLiteral("3_home_again"), [](const auto& probes) { return probes.home(); }));

    // Closing the window (as a window manager asks) leaves the application running, waiting.
    x.requestClose(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !x.isViewable(window); }, kPatience)) << "the window did not close";
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::processState(application.processId()) == 'S'; }, kPatience));
    EXPECT_EQ(application.state(), QProcess::Running);

    // A second launch hands over to the first, which shows its window again, and ends with 0.
    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    launch(second);
    ASSERT_TRUE(second.waitForFinished(kPatience));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    ASSERT_TRUE(waitForScreen(QStringLiteral("4_reopened"), [](const auto& probes) { return probes.home(); }));
    EXPECT_EQ(application.state(), QProcess::Running);

    // Ctrl+Q, typed into the window with the pointer on it, quits with 0.
    x.movePointer(window, QPoint(shot.width() / 2, shot.height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.focusedWindow() == window; }, kPatience))
        << "the window that came back has no keyboard focus";
    x.pressKey(XK_q, {XK_Control_L});
    ASSERT_TRUE(application.waitForFinished(kPatience)) << "Ctrl+Q did not quit";
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(application.exitCode(), 0);
}

} // namespace
} // namespace vimo
