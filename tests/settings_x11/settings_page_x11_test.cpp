// The settings page in a window of a real X server, over a painted background as in the home
// window: what the server shows after scrolling and resizing must be what a fresh paint gives.
#include "settings/gradient_button.h"
#include "settings/mac_diagnostics_view.h"
#include "tests/settings/diagnostics_page_sources.h"
#include "tests/support/pixel_probes.h"
#include "tests/support/required_service.h"
#include "tests/support/x_display_client.h"
#include "ui_kit/widgets/keyboard_access.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <set>

namespace vimo::test {
extern QString xDisplayName;
}

namespace vimo {
namespace {

// Paints a gradient under its children, as the home window does under every screen.
class PaintedWindow final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(0xdb, 0xe4, 0xff));
        gradient.setColorAt(1, QColor(0xf6, 0xe6, 0xff));
        painter.fillRect(rect(), gradient);
    }
};

using test::differingPixels;

class SettingsPageOnXTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VIMO_REQUIRE_SERVICE(!test::xDisplayName.isEmpty(), "Xvfb");
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(x.isOpen());
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new MacDiagnosticsView(
            fakes.sources(), [this] { actions << QStringLiteral("close"); },
            [this] { actions << QStringLiteral("reorder"); });
        layout->addWidget(page);
        window.resize(720, 780); // the server's screen is 800 high
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }

    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
    }

    QScrollBar& scrollBar() const { return *page->findChild<QScrollArea*>()->verticalScrollBar(); }

    // The window as the X server shows it against a fresh paint of it, in the page's viewport (the
    // scroll bars aside).
    ::testing::AssertionResult showsAFreshPaint(const QString& step)
    {
        settle();
        const QImage shown = x.capture(window.winId());
        const QImage painted = window.grab().toImage();
        if (shown.size() != painted.size())
            return ::testing::AssertionFailure() << "captured " << shown.width() << "x" << shown.height();
        const QWidget& viewport = *page->findChild<QScrollArea*>()->viewport();
        const QRect region(viewport.mapTo(&window, QPoint(0, 0)), viewport.size());
        const int differing = differingPixels(shown, painted, 3, region); // more than a rounding step
        if (differing == 0)
            return ::testing::AssertionSuccess();
        const QDir folder(QCoreApplication::applicationDirPath());
        shown.save(folder.filePath(QStringLiteral("settings_x11_%1_shown.png").arg(step)));
        painted.save(folder.filePath(QStringLiteral("settings_x11_%1_painted.png").arg(step)));
        return ::testing::AssertionFailure()
            << differing << " pixels differ after " << step.toStdString() << " (images beside the test program)";
    }

    test::XDisplayClient x{test::xDisplayName};
    test::DiagnosticsPageSources fakes{ColorScheme::light};
    PaintedWindow window;
    MacDiagnosticsView* page = nullptr; // a child of window
    QStringList actions;
};

TEST_F(SettingsPageOnXTest, ScrollingOpeningAndResizingLeaveNoOldPixels)
{
    EXPECT_TRUE(showsAFreshPaint(QStringLiteral("opening")));

    page->toggleLamps();
    page->toggleCloud();
    EXPECT_TRUE(showsAFreshPaint(QStringLiteral("sections")));
    ASSERT_GT(scrollBar().maximum(), 0) << "the page fits: nothing to scroll";

    // Wheel-sized steps down and back up: each moves what is shown by a copy on the server.
    for (int step = 0; step < 6; ++step) {
        scrollBar().setValue(scrollBar().value() + 60);
        settle();
    }
    EXPECT_TRUE(showsAFreshPaint(QStringLiteral("scrolled")));
    scrollBar().setValue(scrollBar().value() - 150);
    EXPECT_TRUE(showsAFreshPaint(QStringLiteral("scrolled_back")));

    window.resize(520, 520);
    EXPECT_TRUE(showsAFreshPaint(QStringLiteral("narrower")));
    window.resize(700, 600);
    EXPECT_TRUE(showsAFreshPaint(QStringLiteral("wider")));
}

// The keyboard alone: Tab reaches the page's controls one after another, each showing the kit's
// mark while it has the focus (the view options step through their pills and tiles, and the
// sections' headers open with Space), Space presses only the control marked, and the page keys
// scroll it. A click marks nothing.
TEST_F(SettingsPageOnXTest, TabMarksEachControlInTurnAndSpacePressesOnlyTheMarkedOne)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    page->toggleLamps();
    page->toggleCloud();
    settle();
    focusScrollAreaOf(*page);
    // As the window delivers keys: to the widget with the focus, else to the window.
    const auto press = [this](Qt::Key key) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : &window, key);
    };
    const int top = scrollBar().value();
    press(Qt::Key_PageDown);
    EXPECT_GT(scrollBar().value(), top) << "Page Down did not scroll the page";
    press(Qt::Key_Home);
    EXPECT_EQ(scrollBar().value(), top);

    // A click on the update button checks for updates but marks nothing: Space then presses nothing.
    QTest::mouseClick(&page->updateButton(), Qt::LeftButton);
    settle();
    const qsizetype checks = fakes.http.requests.size();
    const QStringList calls = fakes.calls.log;
    press(Qt::Key_Space);
    press(Qt::Key_Return);
    settle();
    EXPECT_EQ(fakes.http.requests.size(), checks) << "Space pressed an unmarked button";
    EXPECT_EQ(fakes.calls.log, calls);
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (const FocusMark* mark = FocusMark::of(*widget)) {
            EXPECT_FALSE(mark->isShown()) << widget->metaObject()->className() << " is marked after a click";
        }
    }

    // Round the page until Tab comes back to the back button.
    std::set<QWidget*> reached;
    bool backMarked = false;
    for (int i = 0; i < 80 && !(backMarked && reached.size() > 1); ++i) {
        press(Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        const FocusMark* mark = FocusMark::of(*focused);
        ASSERT_NE(mark, nullptr) << "Tab " << i + 1 << " gave the focus to an unmarked "
                                 << focused->metaObject()->className();
        EXPECT_TRUE(mark->isShown());
        reached.insert(focused);
        backMarked = focused == &page->backButton();
    }
    EXPECT_TRUE(reached.contains(static_cast<QWidget*>(&page->updateButton())));
    EXPECT_GE(reached.size(), 4u) << "Tab reached too few controls";
    ASSERT_TRUE(backMarked) << "Tab never came round to the back button";
    EXPECT_EQ(actions, QStringList());
    press(Qt::Key_Space);
    settle();
    EXPECT_EQ(actions, QStringList({"close"}));
}

} // namespace
} // namespace vimo
