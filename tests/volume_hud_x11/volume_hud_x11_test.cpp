#include "remote/widgets/hud_panel.h"
#include "remote/widgets/mac_volume_hud.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_timers.h"
#include "tests/fakes/in_memory_user_defaults.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QWidget>

#include <X11/Xlib.h>

namespace vimo::test {
extern QString xDisplayName;
}

namespace vimo {
namespace {

class VolumeHUDOnXTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test::xDisplayName.isEmpty())
            GTEST_SKIP() << "Xvfb could not be started";
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        observer = XOpenDisplay(test::xDisplayName.toLocal8Bit().constData());
        ASSERT_TRUE(observer);
    }

    void TearDown() override
    {
        if (observer)
            XCloseDisplay(observer);
    }

    int mapState(const QWidget& window)
    {
        XSync(observer, False);
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(observer, Window(window.winId()), &attributes))
            return -1;
        return attributes.map_state;
    }

    // Runs the event loop until the window's map state is the one wanted, for at most 5 s.
    bool waitForMapState(const QWidget& window, int state)
    {
        const QDeadlineTimer deadline(5'000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents();
            if (mapState(window) == state)
                return true;
            QTest::qWait(10);
        }
        return false;
    }

    Window inputFocus()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(observer, &focus, &revert);
        return focus;
    }

    Display* observer = nullptr;
    test::FakeClock clock;
    test::FakeTimers timers{clock};
    test::FakeUserDefaultsDomains defaults;
};

TEST_F(VolumeHUDOnXTest, ShowsWithoutTakingFocusAndUnmapsAfterTheFade)
{
    QWidget editor;
    editor.resize(300, 200);
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor, 5'000));
    const Window focused = inputFocus();

    MacVolumeHUD hud({timers, clock, defaults});
    EXPECT_FALSE(hud.panel().isVisible()); // nothing mapped at start-up

    hud.show(HUDKind::volume, 0.6, false);
    ASSERT_TRUE(waitForMapState(hud.panel(), IsViewable));
    timers.advance(MacVolumeHUD::kFadeInSeconds);
    QCoreApplication::processEvents();
    EXPECT_EQ(inputFocus(), focused);
    EXPECT_EQ(QGuiApplication::focusWindow(), editor.windowHandle());

    timers.advance(MacVolumeHUD::kShownSeconds + MacVolumeHUD::kFadeOutSeconds);
    EXPECT_TRUE(waitForMapState(hud.panel(), IsUnmapped));
    EXPECT_EQ(inputFocus(), focused);
}

} // namespace
} // namespace vimo
