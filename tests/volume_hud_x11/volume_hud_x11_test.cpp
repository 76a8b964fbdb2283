#include "platform/display/compositing_status.h"
#include "remote/widgets/hud_panel.h"
#include "remote/widgets/mac_volume_hud.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_timers.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/required_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vimo::test {
extern QString xDisplayName;
}

namespace vimo {
namespace {

class VolumeHUDOnXTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VIMO_REQUIRE_SERVICE(!test::xDisplayName.isEmpty(), "Xvfb");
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

TEST_F(VolumeHUDOnXTest, TheCompositorIsTheOwnerOfItsSelection)
{
    XCompositingStatus status(test::xDisplayName.toLocal8Bit());
    EXPECT_FALSE(status.isCompositing()) << "Xvfb runs no compositor";

    // A compositor announces itself by owning _NET_WM_CM_S<screen>.
    const Window owner = XCreateSimpleWindow(observer, DefaultRootWindow(observer), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(observer, "_NET_WM_CM_S0", False);
    XSetSelectionOwner(observer, selection, owner, CurrentTime);
    XSync(observer, False);
    EXPECT_TRUE(status.isCompositing());
    XDestroyWindow(observer, owner);
    XSync(observer, False);
    EXPECT_FALSE(status.isCompositing());
}

TEST_F(VolumeHUDOnXTest, WithoutACompositorThePanelIsSolidAndShapedWithNoBlackCorners)
{
    // A green window behind the display: its corners must show it.
    QWidget behind;
    behind.setPalette(QPalette(QColor(0, 255, 0)));
    behind.setAutoFillBackground(true);
    behind.setWindowFlags(Qt::FramelessWindowHint);
    behind.setGeometry(QGuiApplication::primaryScreen()->geometry());
    behind.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind, 5'000));

    XCompositingStatus compositing(test::xDisplayName.toLocal8Bit());
    MacVolumeHUD hud({timers, clock, defaults, &compositing});
    hud.show(HUDKind::volume, 0.6, false);
    ASSERT_TRUE(waitForMapState(hud.panel(), IsViewable));
    EXPECT_FALSE(hud.panel().isComposited());
    timers.advance(MacVolumeHUD::kFadeInSeconds);

    const QRect place = hud.panel().geometry();
    const auto screenPixel = [this](QPoint at) {
        XSync(observer, False);
        XImage* image = XGetImage(observer, DefaultRootWindow(observer), at.x(), at.y(), 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return QColor();
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return QColor(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff));
    };
    const QDeadlineTimer deadline(5'000);
    while (!deadline.hasExpired() && screenPixel(place.center() + QPoint(0, -20)) == QColor(0, 255, 0)) {
        QCoreApplication::processEvents();
        QTest::qWait(10);
    }
    EXPECT_EQ(screenPixel(place.topLeft() + QPoint(2, 2)), QColor(0, 255, 0)) << "a corner shows what is behind";
    EXPECT_EQ(screenPixel(place.bottomRight() - QPoint(2, 2)), QColor(0, 255, 0));
    const QColor glass = screenPixel(place.center() + QPoint(0, -20));
    EXPECT_LT(glass.lightness(), 60) << "the glass is solid and dark";
    EXPECT_LT(glass.green(), 100);
}

} // namespace
} // namespace vimo
