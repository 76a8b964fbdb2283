// The settings page in a window of a real X server, over a painted background as in the home
// window: what the server shows after scrolling and resizing must be what a fresh paint gives.
#include "settings/mac_diagnostics_view.h"
#include "tests/settings/diagnostics_page_sources.h"
#include "tests/support/pixel_probes.h"
#include "tests/support/required_service.h"
#include "tests/support/x_display_client.h"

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
        return ::testing::AssertionFailure() << differing << " pixels differ after " << step.toStdString()
                                             << " (images beside the test program)";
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

// Focus rings are not drawn, so the keyboard must reach no button of the page, its sections
// open or not: Tab after Tab leaves no button with the focus, and Space presses nothing.
TEST_F(SettingsPageOnXTest, TabReachesNoButtonAndSpacePressesNothing)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const bool sectionsOpen : {false, true}) {
        SCOPED_TRACE(sectionsOpen ? "sections open" : "sections closed");
        if (sectionsOpen) {
            page->toggleLamps();
            page->toggleCloud();
            settle();
        }
        // As the window delivers keys: to the widget with the focus, else to the window.
        const auto press = [this](Qt::Key key) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : &window, key);
        };
        for (int i = 0; i < 30; ++i) {
            press(Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            EXPECT_EQ(qobject_cast<QAbstractButton*>(focused), nullptr)
                << "Tab " << i + 1 << " gave the focus to a " << focused->metaObject()->className();
            press(Qt::Key_Space);
        }
    }
    settle();
    EXPECT_EQ(actions, QStringList());
    EXPECT_EQ(fakes.calls.log, QStringList());
    EXPECT_TRUE(fakes.http.requests.isEmpty()) << "Space started an update check";
}

} // namespace
} // namespace vimo
