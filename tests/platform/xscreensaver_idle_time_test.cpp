#include "platform/idle/xscreensaver_idle_time.h"
#include "tests/fakes/console_capture.h"
#include "tests/support/required_service.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vimo {
namespace {

// An X server of the test's own, on a display number no other test program picks at the same time.
class VirtualDisplay {
public:
    VirtualDisplay() : m_name(":" + QByteArray::number(400 + ::getpid() % 4000))
    {
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("Xvfb"),
            {QString::fromLatin1(m_name), QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("320x240x24")});
        const QDeadlineTimer deadline(10'000);
        while (m_server.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            if (Display* display = XOpenDisplay(m_name.constData())) {
                m_display = display;
                return;
            }
            QThread::msleep(50);
        }
    }
    ~VirtualDisplay()
    {
        if (m_display)
            XCloseDisplay(m_display);
        m_server.terminate();
        m_server.waitForFinished(3'000);
    }

    const QByteArray& name() const { return m_name; }
    Display* display() const { return m_display; }

private:
    QByteArray m_name;
    QProcess m_server;
    Display* m_display = nullptr;
};

TEST(XScreenSaverIdleTime, GrowsWhileNothingHappensAndSyntheticInputResetsIt)
{
    VirtualDisplay screen;
    VIMO_REQUIRE_SERVICE(screen.display(), "Xvfb");
    const XScreenSaverIdleTime idle(screen.name());

    // A short quiet spell, far below any window the callers use.
    std::optional<double> quiet;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            quiet = idle.secondsSinceLastInput();
            return quiet && *quiet >= 0.35;
        },
        10'000));

    XTestFakeMotionEvent(screen.display(), 0, 100, 100, CurrentTime);
    XSync(screen.display(), False);
    const std::optional<double> moved = idle.secondsSinceLastInput();
    ASSERT_TRUE(moved);
    EXPECT_LT(*moved, *quiet);
    EXPECT_LT(*moved, 0.2);
}

TEST(XScreenSaverIdleTime, WithoutADisplayThereIsNoIdleTimeAndOneWarning)
{
    test::ConsoleCapture console;
    const XScreenSaverIdleTime idle{QByteArray()};
    EXPECT_FALSE(idle.secondsSinceLastInput());
    EXPECT_FALSE(idle.secondsSinceLastInput());
    EXPECT_EQ(console.lines(),
        QStringList{QStringLiteral("🟡 [SYNC] No X11 idle time: this computer is never marked as in use")});
}

} // namespace
} // namespace vimo
