#include "ui_kit/widgets/keyboard_access.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace vimo {
namespace {

// A window with a long page in a scroll area that scrolls with keys, a marked button at its top
// and one in its middle, and a control outside the page that is marked with an action of its own.
class KeyboardAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* column = new QVBoxLayout(&window);
        area = new QScrollArea;
        scrollWithKeys(*area);
        auto* page = new QWidget;
        auto* pageColumn = new QVBoxLayout(page);
        first = new QPushButton(QStringLiteral("First"));
        second = new QPushButton(QStringLiteral("Second"));
        pageColumn->addWidget(first);
        pageColumn->addSpacing(2000);
        pageColumn->addWidget(second);
        area->setWidget(page);
        area->setWidgetResizable(true);
        outside = new QWidget;
        outside->setFixedHeight(30);
        column->addWidget(area);
        column->addWidget(outside);
        for (QPushButton* button : {first, second}) {
            FocusMark::install(*button, FocusMark::capsule());
            QObject::connect(button, &QPushButton::clicked, [this, button] { pressed << button->text(); });
        }
        FocusMark::install(*outside, FocusMark::roundedRect(8), [this] { pressed << QStringLiteral("outside"); });
        window.resize(300, 400);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    static bool marked(const QWidget& control) { return FocusMark::of(control)->isShown(); }
    // The focus comes to control by Tab (from the page, as a focus change always comes).
    void tabTo(QWidget& control)
    {
        area->setFocus(Qt::OtherFocusReason);
        control.setFocus(Qt::TabFocusReason);
    }
    // As the window delivers keys: to the widget with the focus, else to the window.
    void press(Qt::Key key)
    {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : &window, key);
    }

    QWidget window;
    QScrollArea* area = nullptr;
    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    QWidget* outside = nullptr;
    QStringList pressed;
};

TEST_F(KeyboardAccessTest, OnlyFocusThatCameByTabOrBacktabIsMarked)
{
    struct Case {
        const char* name;
        Qt::FocusReason reason;
        bool marked;
    };
    const Case cases[] = {
        {"Tab", Qt::TabFocusReason, true},
        {"Backtab", Qt::BacktabFocusReason, true},
        {"a click", Qt::MouseFocusReason, false},
        {"the program", Qt::OtherFocusReason, false},
        {"a shortcut", Qt::ShortcutFocusReason, false},
        {"the window", Qt::ActiveWindowFocusReason, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area->setFocus(Qt::OtherFocusReason);
        first->setFocus(c.reason);
        ASSERT_TRUE(first->hasFocus());
        EXPECT_EQ(marked(*first), c.marked);
    }
    // The controls are in the Tab chain, the scroll area is not: Tab from it marks the first.
    area->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Tab);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_TRUE(marked(*first));
    press(Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_FALSE(marked(*first));
}

TEST_F(KeyboardAccessTest, SpaceAndReturnPressOnlyWhatIsMarked)
{
    // Focus without a mark (the window gave it): Space and Return press nothing.
    area->setFocus(Qt::OtherFocusReason);
    first->setFocus(Qt::ActiveWindowFocusReason);
    press(Qt::Key_Space);
    press(Qt::Key_Return);
    EXPECT_EQ(pressed, QStringList());

    tabTo(*first);
    press(Qt::Key_Space);
    press(Qt::Key_Return);
    press(Qt::Key_Enter);
    EXPECT_EQ(pressed, QStringList({"First", "First", "First"}));

    // A press of the mouse on the marked button takes the mark away: Space after the click
    // presses nothing more.
    pressed.clear();
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_FALSE(marked(*first));
    press(Qt::Key_Space);
    EXPECT_EQ(pressed, QStringList({"First"})) << "the click itself presses";

    // Where the focus stayed unmarked, Tab first shows it there; Space then presses.
    press(Qt::Key_Tab);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_TRUE(marked(*first));
    press(Qt::Key_Space);
    EXPECT_EQ(pressed, QStringList({"First", "First"}));

    // The window away and back keeps a mark that Tab gave, and no other.
    pressed.clear();
    tabTo(*outside);
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(outside, &away);
    EXPECT_FALSE(marked(*outside));
    QCoreApplication::sendEvent(outside, &back);
    EXPECT_TRUE(marked(*outside));
    press(Qt::Key_Space);
    EXPECT_EQ(pressed, QStringList({"outside"}));
}

TEST_F(KeyboardAccessTest, TheKeysThatScrollScrollThePageFromItOrFromAControlInIt)
{
    QScrollBar& bar = *area->verticalScrollBar();
    ASSERT_GT(bar.maximum(), 1000);
    const auto from = [&](QWidget& receiver, Qt::Key key) {
        QTest::keyClick(&receiver, key);
        return bar.value();
    };
    area->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(from(*area, Qt::Key_Down), bar.singleStep());
    EXPECT_EQ(from(*area, Qt::Key_PageDown), bar.singleStep() + bar.pageStep());
    EXPECT_EQ(from(*area, Qt::Key_Up), bar.pageStep());
    EXPECT_EQ(from(*area, Qt::Key_End), bar.maximum());
    EXPECT_EQ(from(*area, Qt::Key_PageUp), bar.maximum() - bar.pageStep());
    EXPECT_EQ(from(*area, Qt::Key_Home), 0);

    // From a marked button inside it, the same keys scroll the page and leave the focus where it is.
    tabTo(*first);
    EXPECT_EQ(from(*first, Qt::Key_PageDown), bar.pageStep());
    EXPECT_EQ(from(*first, Qt::Key_Down), bar.pageStep() + bar.singleStep());
    EXPECT_EQ(from(*first, Qt::Key_End), bar.maximum());
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(pressed, QStringList());
}

TEST_F(KeyboardAccessTest, AClickInThePageGivesTheKeysToThePageAndMarksNothing)
{
    tabTo(*first);
    ASSERT_TRUE(marked(*first));
    area->ensureWidgetVisible(second);
    QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_TRUE(area->hasFocus()) << "the click gave the keyboard to " << QApplication::focusWidget();
    EXPECT_FALSE(marked(*first));
    EXPECT_FALSE(marked(*second));
    EXPECT_EQ(pressed, QStringList({"Second"}));
    press(Qt::Key_Space);
    EXPECT_EQ(pressed, QStringList({"Second"}));
}

TEST(KeyboardAccess, ScrollAreaOfAScreenTakesTheKeyboard)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* screen = new QWidget;
    auto* inner = new QVBoxLayout(screen);
    auto* area = new QScrollArea;
    scrollWithKeys(*area);
    inner->addWidget(area);
    column->addWidget(screen);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    focusScrollAreaOf(*screen);
    EXPECT_TRUE(area->hasFocus());
    QWidget empty;
    focusScrollAreaOf(empty); // holds none: nothing happens
    EXPECT_TRUE(area->hasFocus());
}

} // namespace
} // namespace vimo
