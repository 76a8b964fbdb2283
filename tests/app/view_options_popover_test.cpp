#include "app/home/painted_button.h"
#include "app/home/view_options_popover.h"
#include "settings/mac_view_options.h"
#include "tests/app/home_view_fixture.h"
#include "tests/support/real_input.h"
#include "ui_kit/widgets/keyboard_access.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <X11/keysym.h>

#include <set>
#include <string>

namespace vimo {
namespace {

using Arrow = PopoverPlacement::Arrow;

TEST(PopoverPlacement, BelowWhereItFitsElseAboveElseMovedOntoTheScreen)
{
    const QRect screen(0, 0, 800, 600);
    const QSize popover(440, 300);
    struct Case {
        std::string name;
        QRect anchor;
        QSize size;
        QRect available;
        PopoverPlacement expected;
    };
    const std::vector<Case> cases{
        {"room below", QRect(300, 100, 60, 24), popover, screen, {QRect(110, 124, 440, 300), Arrow::top, 220}},
        {"just room below", QRect(300, 276, 60, 24), popover, screen, {QRect(110, 300, 440, 300), Arrow::top, 220}},
        {"one pixel short below", QRect(300, 300, 60, 24), popover, screen,
            {QRect(110, 0, 440, 300), Arrow::bottom, 220}},
        {"one pixel short above too", QRect(300, 299, 60, 24), popover, screen,
            {QRect(110, 300, 440, 300), Arrow::none, 220}},
        {"low on the screen", QRect(300, 450, 60, 24), popover, screen,
            {QRect(110, 150, 440, 300), Arrow::bottom, 220}},
        {"room neither below nor above", QRect(300, 250, 60, 24), QSize(440, 400), QRect(0, 0, 1024, 600),
            {QRect(110, 200, 440, 400), Arrow::none, 220}},
        {"taller than the screen", QRect(300, 250, 60, 24), QSize(440, 700), screen,
            {QRect(110, 0, 440, 700), Arrow::none, 220}},
        {"pill at the right edge", QRect(730, 100, 60, 24), popover, screen,
            {QRect(360, 124, 440, 300), Arrow::top, 400}},
        {"pill in the corner", QRect(790, 100, 10, 24), popover, screen, {QRect(360, 124, 440, 300), Arrow::top, 416}},
        {"second screen under a panel", QRect(1290, 30, 60, 24), popover, QRect(1280, 32, 1024, 736),
            {QRect(1280, 54, 440, 300), Arrow::top, 40}},
        {"pill under the screen's edge", QRect(300, 640, 60, 24), popover, screen,
            {QRect(110, 300, 440, 300), Arrow::none, 220}},
        {"pill above the screen's edge", QRect(300, -40, 60, 24), popover, screen,
            {QRect(110, 0, 440, 300), Arrow::none, 220}},
        {"wider than the screen", QRect(300, 100, 60, 24), QSize(900, 300), screen,
            {QRect(0, 124, 900, 300), Arrow::top, 330}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PopoverPlacement placed = placePopover(c.anchor, c.size, c.available, 24);
        EXPECT_EQ(placed.frame, c.expected.frame);
        EXPECT_EQ(placed.arrow, c.expected.arrow);
        EXPECT_EQ(placed.arrowX, c.expected.arrowX);
        if (c.size.height() <= c.available.height() && c.size.width() <= c.available.width()) {
            EXPECT_TRUE(c.available.contains(placed.frame)) << "not whole on the screen";
        }
    }
}

// The real view on a small screen of a real X server (800 × 600; the app_on_small_x_server entry),
// its window at the top of the screen and low on it.
class HomeViewOnASmallScreen : public OnAWindowSystem<HomeViewTest> {
protected:
    void SetUp() override
    {
        OnAWindowSystem<HomeViewTest>::SetUp();
        if (IsSkipped())
            return;
        const QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        if (screen->geometry().height() > 600)
            GTEST_SKIP() << "the screen is not small";
    }

    MacHomeView::Neighbours withOptions()
    {
        MacHomeView::Neighbours n = neighbours();
        n.makeViewOptions = [this](std::function<void()> onReorder) {
            return new MacViewOptions(domains, appearance, std::move(onReorder));
        };
        return n;
    }
};

TEST_F(HomeViewOnASmallScreen, ThePopoverOpensWholeOnTheScreenAndControlWClosesItAndTheWindow)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    std::set<Arrow> arrows;
    // The window's least height, at the top of the screen and as low as it goes.
    for (const int windowTop : {0, 80}) {
        SCOPED_TRACE(windowTop);
        MacHomeView view(
            MacHomeView::Services{domains, appearance, clock, feedback, loginItem, widgets}, withOptions());
        view.setGeometry(40, windowTop, 720, 520);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.windowHandle()));
        PaintedButton& pill = view.homeContent()->viewPill();
        ASSERT_TRUE(pill.isVisible());
        QTest::mouseClick(&pill, Qt::LeftButton);
        auto* popover = qobject_cast<ViewOptionsPopover*>(view.viewOptionsPopover());
        ASSERT_NE(popover, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover->windowHandle()));

        // Where the X server shows it: whole on the screen; an arrow touches the pill.
        const QRect shown(popover->windowHandle()->position(), popover->size());
        EXPECT_TRUE(area.contains(shown))
            << shown.top() << " to " << shown.bottom() << " on a screen of " << area.height();
        const QRect placeOfPill(pill.mapToGlobal(QPoint(0, 0)), pill.size());
        if (popover->arrow() == Arrow::top) {
            EXPECT_EQ(shown.top(), placeOfPill.bottom() + 1);
        }
        if (popover->arrow() == Arrow::bottom) {
            EXPECT_EQ(shown.bottom() + 1, placeOfPill.top());
        }
        arrows.insert(popover->arrow());

        // Ctrl+W, which the popup takes: the popover goes, and the window with it.
        QTest::keyClick(popover->windowHandle(), Qt::Key_W, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.viewOptionsPopover() == nullptr; }));
        EXPECT_FALSE(view.model().showViewOptions());
        EXPECT_FALSE(view.isVisible()) << "Ctrl+W left the window open";
    }
    EXPECT_TRUE(arrows.contains(Arrow::bottom)) << "never above the pill";
}

// The pill opens the popover from the keyboard, Tab goes into it (through the editor's items) and
// may choose one, Escape closes it: the keyboard is back on the pill with its mark, and the next
// Space opens the popover again. Opened by a click, nothing is marked after Escape.
TEST_F(HomeViewOnASmallScreen, EscapeFromThePopoverGivesThePillItsMarkBack)
{
    MacHomeView view(MacHomeView::Services{domains, appearance, clock, feedback, loginItem, widgets}, withOptions());
    view.setGeometry(40, 40, 720, 520);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    test::RealInput input;
    ASSERT_TRUE(input.isOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return input.x().focusedWindow() == view.winId(); }));
    PaintedButton& pill = view.homeContent()->viewPill();
    const auto marked = [&] {
        const FocusMark* mark = FocusMark::of(pill);
        return QApplication::focusWidget() == &pill && mark && mark->isShown();
    };
    const auto popover = [&] { return qobject_cast<ViewOptionsPopover*>(view.viewOptionsPopover()); };
    for (int tabs = 0; tabs < 20 && !marked(); ++tabs)
        ASSERT_TRUE(input.pressKey(XK_Tab));
    ASSERT_TRUE(marked());

    struct Case {
        const char* name;
        unsigned long open;
        int tabsInside;
        bool choose;
    };
    const Case cases[] = {
        {"Space, Escape", XK_space, 0, false},
        {"Return, Escape", XK_Return, 0, false},
        {"Space, Tab into the editor, Escape", XK_space, 1, false},
        {"Return, Tab to its third item, Escape", XK_Return, 3, false},
        {"Space, Tab, Space on an option, Escape", XK_space, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(input.pressKey(c.open));
        ASSERT_TRUE(QTest::qWaitFor([&] { return popover() && popover()->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover()->windowHandle()));
        for (int tab = 0; tab < c.tabsInside; ++tab)
            ASSERT_TRUE(input.pressKey(XK_Tab));
        if (c.tabsInside > 0) {
            EXPECT_NE(qobject_cast<MacViewOptions*>(QApplication::focusWidget()), nullptr) << "Tab stayed outside";
        }
        if (c.choose) {
            const int writes = domains.standardDomain.writeCount;
            ASSERT_TRUE(input.pressKey(XK_space));
            EXPECT_GT(domains.standardDomain.writeCount, writes) << "Space chose nothing";
        }
        ASSERT_TRUE(input.pressKey(XK_Escape));
        ASSERT_TRUE(QTest::qWaitFor([&] { return popover() == nullptr; }));
        EXPECT_TRUE(QTest::qWaitFor(marked)) << "the ring waits for the next Tab";
        // What Space presses is what is marked: the pill, which opens the popover again.
        ASSERT_TRUE(input.pressKey(XK_space));
        EXPECT_TRUE(QTest::qWaitFor([&] { return popover() != nullptr; })) << "Space did not open the popover";
        ASSERT_TRUE(input.pressKey(XK_Escape));
        ASSERT_TRUE(QTest::qWaitFor([&] { return popover() == nullptr; }));
        ASSERT_TRUE(QTest::qWaitFor(marked));
    }

    // A click leaves nothing marked, before the popover and after it.
    QTest::mouseClick(&pill, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover() != nullptr; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover()->windowHandle()));
    ASSERT_TRUE(input.pressKey(XK_Tab));
    ASSERT_TRUE(input.pressKey(XK_Escape));
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover() == nullptr; }));
    EXPECT_FALSE(FocusMark::of(pill)->isShown()) << "a click left a mark";
}

} // namespace
} // namespace vimo
