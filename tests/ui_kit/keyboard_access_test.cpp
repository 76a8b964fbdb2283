#include "ui_kit/widgets/keyboard_access.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <vector>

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

// A popup opened over the window from a marked control (as the view options open from their pill)
// takes the keyboard; Tab moves it on inside the popup. Closed, the popup gives the keyboard back to
// the control with the mark it had, whether Tab went into the popup or not; an unmarked control
// stays unmarked.
TEST_F(KeyboardAccessTest, APopupClosedGivesTheControlItOpenedFromItsMarkBack)
{
    struct Case {
        const char* name;
        Qt::FocusReason cameBy;
        int tabsInside;
        bool marked;
    };
    const Case cases[] = {
        {"marked, closed at once", Qt::TabFocusReason, 0, true},
        {"marked, Tab into the popup", Qt::TabFocusReason, 1, true},
        {"marked, Tab through the popup", Qt::TabFocusReason, 3, true},
        {"unmarked, Tab into the popup", Qt::OtherFocusReason, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area->setFocus(Qt::OtherFocusReason);
        outside->setFocus(c.cameBy);
        ASSERT_EQ(marked(*outside), c.marked);
        QWidget popup(&window, Qt::Popup);
        auto* column = new QVBoxLayout(&popup);
        for (const char* text : {"One", "Two"}) {
            auto* button = new QPushButton(QString::fromLatin1(text));
            FocusMark::install(*button, FocusMark::capsule());
            column->addWidget(button);
        }
        popup.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
        EXPECT_FALSE(marked(*outside)) << "marked under the popup";
        for (int tab = 0; tab < c.tabsInside; ++tab)
            QTest::keyClick(&popup, Qt::Key_Tab);
        if (c.tabsInside > 0) {
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->window(), &popup);
        }
        QTest::keyClick(&popup, Qt::Key_Escape);
        ASSERT_FALSE(popup.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), outside);
        EXPECT_EQ(marked(*outside), c.marked);
        pressed.clear();
        press(Qt::Key_Space);
        EXPECT_EQ(pressed, c.marked ? QStringList({"outside"}) : QStringList());
    }
}

// One Tab stop over three items it draws itself, as the remote card's face is.
class ThreeItems final : public QWidget {
public:
    ThreeItems()
        : m_keyboard(*this,
            {[] { return 3; },
                [](int item) {
                    QPainterPath path;
                    path.addRect(QRectF(item * 30, 0, 28, 28));
                    return path;
                },
                [this](int item) { pressed.push_back(item); }})
    {
        setFixedSize(90, 30);
    }

    int current() const { return m_keyboard.current(); }
    std::vector<int> pressed;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        m_keyboard.focusIn(*event);
        QWidget::focusInEvent(event);
    }
    bool focusNextPrevChild(bool next) override { return m_keyboard.step(next) || QWidget::focusNextPrevChild(next); }

private:
    KeyboardItems m_keyboard;
};

// Tab into the control from the control before it starts at its first item, Backtab from the one
// after it at its last, wherever the mark was before; each further press steps one item, Space
// presses the marked one, and past the end the chain goes on.
TEST(KeyboardAccess, AControlOverSeveralItemsIsSteppedThroughFromEitherEnd)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Before"));
    auto* items = new ThreeItems;
    auto* after = new QPushButton(QStringLiteral("After"));
    for (QWidget* control : {static_cast<QWidget*>(before), static_cast<QWidget*>(items), static_cast<QWidget*>(after)})
        row->addWidget(control);
    FocusMark::install(*before, FocusMark::capsule());
    FocusMark::install(*after, FocusMark::capsule());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const struct {
        const char* name;
        QWidget* from;
        Qt::Key key;
        std::vector<int> steps;
        QWidget* leavesTo;
    } cases[] = {
        {"Tab in", before, Qt::Key_Tab, {0, 1, 2}, after},
        {"Backtab in", after, Qt::Key_Backtab, {2, 1, 0}, before},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Left last on the middle item (entered from the other side, one step, then the program
        // moved the focus away): the entry does not start where the mark was.
        const bool back = c.key == Qt::Key_Backtab;
        items->setFocus(back ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        QTest::keyClick(items, back ? Qt::Key_Tab : Qt::Key_Backtab);
        ASSERT_EQ(items->current(), 1);
        items->pressed.clear();
        c.leavesTo->setFocus(Qt::OtherFocusReason);
        c.from->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(FocusMark::of(*c.from)->isShown());
        for (const int item : c.steps) {
            QTest::keyClick(QApplication::focusWidget(), c.key);
            ASSERT_TRUE(items->hasFocus());
            EXPECT_EQ(items->current(), item);
            EXPECT_TRUE(FocusMark::of(*items)->isShown());
            QTest::keyClick(items, Qt::Key_Space);
        }
        EXPECT_EQ(items->pressed, c.steps);
        QTest::keyClick(items, c.key);
        EXPECT_TRUE(c.leavesTo->hasFocus());
    }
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
