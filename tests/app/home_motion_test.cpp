#include "app/home/painted_button.h"
#include "app/home/screen_host.h"
#include "model/look_keys.h"
#include "tests/app/home_view_fixture.h"
#include "ui_kit/spring_motion.h"

#include <QTest>

#include <limits>
#include <map>

namespace vimo {
namespace {

using Rects = std::map<QString, QRect>;

// Where each card of both grids is drawn, by id, in the content's coordinates (a grid's own move
// and its card's move add up).
Rects cardRects(const HomeContent& home)
{
    Rects rects;
    for (const DeviceGrid* grid : {&home.mainGrid(), &home.otherGrid()}) {
        for (const QPointer<DeviceCell>& cell : grid->cells()) {
            if (cell && cell->isVisibleTo(&home))
                rects[cell->device().id] = QRect(cell->mapTo(&home, QPoint()), cell->size());
        }
    }
    return rects;
}

QRect placeIn(const QWidget& widget, const HomeContent& home)
{
    return QRect(widget.mapTo(&home, QPoint()), widget.size());
}

bool within(int value, int a, int b)
{
    return value >= std::min(a, b) && value <= std::max(a, b);
}

// Every edge of mid lies between those of from and to, and mid is neither of them.
::testing::AssertionResult isBetween(const QRect& mid, const QRect& from, const QRect& to)
{
    const bool edges = within(mid.left(), from.left(), to.left()) && within(mid.top(), from.top(), to.top())
        && within(mid.right(), from.right(), to.right()) && within(mid.bottom(), from.bottom(), to.bottom());
    if (edges && mid != from && mid != to)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "mid-flight rectangle not strictly between its ends";
}

int lerp(int from, int to, double progress)
{
    return int(std::lround(from + (to - from) * progress));
}

// Tall enough that no scroll bar comes and goes with the changes.
constexpr QSize kTall(720, 1400);

class HomeMotionTest : public HomeViewTest {
protected:
    HomeMotionTest()
    {
        // Six phones: three tile columns in two rows, five mini columns over one and one.
        data.mainDevices.clear();
        for (int i = 0; i < 6; ++i)
            data.mainDevices.push_back(
                reading(QStringLiteral("d%1").arg(i), DeviceType::iPhone, QStringLiteral("Phone %1").arg(i)));
        setWindowAnimationsEnabled(true);
    }

    // The same state drawn by a fresh content with animations off: where everything comes to rest.
    std::unique_ptr<MacHomeView> stillView(const std::function<void(MacHomeViewModel&)>& state = {})
    {
        const bool animated = windowAnimationsEnabled();
        setWindowAnimationsEnabled(false);
        auto view = makeView(kTall);
        if (state) {
            state(view->model());
            view->refresh();
        }
        setWindowAnimationsEnabled(animated);
        return view;
    }

    // The flight the last redraw started, which must be one of 0.2 s, held at its middle.
    static GeometryTransition& holdHalfway(HomeContent& home)
    {
        GeometryTransition& transition = home.transition();
        EXPECT_EQ(transition.state(), QAbstractAnimation::Running);
        EXPECT_EQ(transition.duration(), 200);
        transition.pause();
        transition.setCurrentTime(100);
        return transition;
    }

    void setLayout(const char* layout)
    {
        domains.standard().setValue(QString::fromLatin1(kHomeLayoutKey), QString::fromLatin1(layout));
    }
};

// Runs offscreen and again on a window system.
using HomeMotionAlsoOnAWindowSystem = HomeMotionTest;

TEST_F(HomeMotionTest, ANewDensityRegroupsTheCardsInAFifthOfASecondAndLandsOnTheStillLayout)
{
    auto view = makeView(kTall);
    HomeContent& home = *view->homeContent();
    const Rects before = cardRects(home);
    const QRect switchBefore = placeIn(home.launchAtLoginSwitch(), home);

    setLayout("mini");
    view->refresh();
    GeometryTransition& transition = holdHalfway(home);
    const Rects mid = cardRects(home);
    const QRect switchMid = placeIn(home.launchAtLoginSwitch(), home);

    auto still = stillView();
    const Rects after = cardRects(*still->homeContent());
    const QRect switchAfter = placeIn(still->homeContent()->launchAtLoginSwitch(), *still->homeContent());
    ASSERT_EQ(after.size(), 6u);
    for (const auto& [id, rect] : after) {
        ASSERT_NE(before.at(id), rect) << id.toStdString() << " does not move: the probe proves nothing";
        EXPECT_TRUE(isBetween(mid.at(id), before.at(id), rect)) << id.toStdString();
    }
    EXPECT_TRUE(isBetween(switchMid, switchBefore, switchAfter)) << "what lies below follows the grid's height";

    transition.setCurrentTime(200);
    EXPECT_EQ(cardRects(home), after);
    EXPECT_EQ(placeIn(home.launchAtLoginSwitch(), home), switchAfter);
}

TEST_F(HomeMotionTest, AStoreUpdateMidFlightRedrawsAtOnceAndTheFlightEndsOnTheNewLayout)
{
    auto view = makeView(kTall);
    HomeContent& home = *view->homeContent();
    setLayout("mini");
    view->refresh();
    GeometryTransition& transition = home.transition();
    transition.pause();
    transition.setCurrentTime(80);

    // A reading goes away and another changes: no new flight starts, the running one heads for
    // the new places.
    data.mainDevices.erase(data.mainDevices.begin());
    data.mainDevices[0].batteryLevel = 20;
    view->refresh();
    EXPECT_EQ(transition.currentTime(), 80);
    EXPECT_EQ(transition.duration(), 200);
    transition.setCurrentTime(200);
    auto still = stillView();
    EXPECT_EQ(cardRects(home), cardRects(*still->homeContent()));
}

TEST_F(HomeMotionTest, TheOtherAccessoriesOpenAndCloseByTheirHeight)
{
    auto view = makeView(kTall);
    HomeContent& home = *view->homeContent();
    const QRect switchClosed = placeIn(home.launchAtLoginSwitch(), home);

    QTest::mouseClick(&home.otherAccessoriesHeader(), Qt::LeftButton);
    view->refresh();
    GeometryTransition& transition = holdHalfway(home);
    const int midHeight = home.otherGrid().height();
    const QRect switchMid = placeIn(home.launchAtLoginSwitch(), home);

    auto open = stillView([](MacHomeViewModel& model) { model.toggleOtherAccessories(); });
    const int openHeight = open->homeContent()->otherGrid().height();
    const QRect switchOpen = placeIn(open->homeContent()->launchAtLoginSwitch(), *open->homeContent());
    EXPECT_GT(midHeight, 0);
    EXPECT_LT(midHeight, openHeight);
    EXPECT_TRUE(isBetween(switchMid, switchClosed, switchOpen));
    transition.setCurrentTime(200);
    EXPECT_EQ(home.otherGrid().height(), openHeight);
    EXPECT_EQ(cardRects(home), cardRects(*open->homeContent()));

    // Closing: the section is gone at once (no card of it takes a click), its picture shrinks
    // while what lies below moves up.
    QTest::mouseClick(&home.otherAccessoriesHeader(), Qt::LeftButton);
    view->refresh();
    ASSERT_EQ(transition.state(), QAbstractAnimation::Running);
    EXPECT_FALSE(home.otherGrid().isVisible());
    EXPECT_TRUE(home.otherGrid().cells().empty());
    transition.pause();
    transition.setCurrentTime(100);
    EXPECT_TRUE(isBetween(placeIn(home.launchAtLoginSwitch(), home), switchOpen, switchClosed));
    transition.setCurrentTime(200);
    EXPECT_EQ(placeIn(home.launchAtLoginSwitch(), home), switchClosed);
}

// Opening the section makes the content taller than the window: the scroll view gives it its new
// height only on a later turn of the event loop. The section still opens under the main grid and
// nothing is ever drawn over its last row. Runs offscreen and again on a window system.
TEST_F(HomeMotionAlsoOnAWindowSystem, TheOtherAccessoriesOpenUnderTheMainGridInALowWindow)
{
    data.otherDevices.push_back(reading(QStringLiteral("o2"), DeviceType::airPods, QStringLiteral("Speaker")));
    auto view = makeView(QSize(720, 820));
    HomeContent& home = *view->homeContent();
    ASSERT_GE(home.mainGrid().cells().size(), 6u);
    const int mainBottom = placeIn(home.mainGrid(), home).bottom() - home.mainGrid().contentsMargins().bottom();

    // The way a user's click goes: the redraw runs on the event loop; the flight is stepped
    // through with the loop turning between its frames.
    QTest::mouseClick(&home.otherAccessoriesHeader(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.otherGrid().isVisible(); }, 5'000));
    GeometryTransition& transition = home.transition();
    ASSERT_EQ(transition.state(), QAbstractAnimation::Running);
    transition.pause();
    int highestHeader = std::numeric_limits<int>::max();
    for (int time = 0; time <= transition.duration(); time += 20) {
        transition.setCurrentTime(time);
        QCoreApplication::processEvents();
        highestHeader = std::min(highestHeader, placeIn(home.otherAccessoriesHeader(), home).top());
    }
    transition.setCurrentTime(transition.duration());
    QCoreApplication::processEvents();

    auto open = stillView([](MacHomeViewModel& model) { model.toggleOtherAccessories(); });
    EXPECT_EQ(placeIn(home.otherAccessoriesHeader(), home),
        placeIn(open->homeContent()->otherAccessoriesHeader(), *open->homeContent()));
    EXPECT_EQ(cardRects(home), cardRects(*open->homeContent()));
    EXPECT_GT(highestHeader, mainBottom) << "the header was drawn over the main grid";
}

TEST_F(HomeMotionTest, ReorderModeResizesThePillInAFifthOfASecond)
{
    auto view = makeView(kTall);
    HomeContent& home = *view->homeContent();
    const QRect viewPill = placeIn(home.viewPill(), home);

    view->model().beginReorder();
    view->refresh();
    GeometryTransition& transition = holdHalfway(home);
    const QRect mid = placeIn(home.viewPill(), home);
    transition.setCurrentTime(200);
    const QRect donePill = placeIn(home.viewPill(), home);
    ASSERT_NE(viewPill.width(), donePill.width()) << "\"Done\" and \"View\" differ in width";
    EXPECT_TRUE(isBetween(mid, viewPill, donePill));
}

TEST_F(HomeMotionTest, ACardDraggedOverAnotherMovesTheCardsOnTheReorderSpring)
{
    auto view = makeView(kTall);
    HomeContent& home = *view->homeContent();
    view->model().beginReorder();
    view->refresh();
    home.transition().stop();
    const Rects before = cardRects(home);

    const DeviceList shown = orderedDevices(data.mainDevices, QString(), kNow);
    view->model().startDrag(shown[0]);
    view->model().dragEnteredCard(shown[2], shown);
    view->refresh();
    GeometryTransition& transition = home.transition();
    ASSERT_EQ(transition.state(), QAbstractAnimation::Running);
    transition.pause();

    auto still = stillView([](MacHomeViewModel& model) { model.beginReorder(); });
    const Rects after = cardRects(*still->homeContent());
    EXPECT_EQ(after.at(QStringLiteral("d0")), before.at(QStringLiteral("d2"))) << "d0 now takes d2's place";

    // Response 0.3 s, damping fraction 0.8: the moved cards are where that spring says.
    SpringMotion spring(0.3, 0.8, 0);
    spring.retarget(1, 0);
    EXPECT_NEAR(transition.duration() / 1000.0, 0.41, 0.05) << "until the spring rests";
    for (int milliseconds : {40, 120, 250}) {
        transition.setCurrentTime(milliseconds);
        const double progress = spring.position(milliseconds / 1000.0);
        for (const QString& id : {QStringLiteral("d0"), QStringLiteral("d1"), QStringLiteral("d2")}) {
            EXPECT_NEAR(cardRects(home).at(id).left(), lerp(before.at(id).left(), after.at(id).left(), progress), 1)
                << id.toStdString() << " at " << milliseconds << " ms";
        }
    }
    transition.setCurrentTime(transition.duration());
    EXPECT_EQ(cardRects(home), after);
}

TEST_F(HomeMotionTest, SyncResultsSettingsAndRemovalsRedrawAtOnce)
{
    auto view = makeView(kTall);
    HomeContent& home = *view->homeContent();
    data.mainDevices.pop_back();
    data.mainDevices[1].batteryLevel = 5;
    data.statusText = QStringLiteral("Syncing…");
    data.isSyncing = true;
    view->refresh();
    EXPECT_NE(home.transition().state(), QAbstractAnimation::Running);
    domains.standard().setValue(QString::fromLatin1(kPaletteKey), QStringLiteral("sunset"));
    domains.standard().setValue(QString::fromLatin1(kCardStyleKey), QStringLiteral("soft"));
    view->refresh();
    EXPECT_NE(home.transition().state(), QAbstractAnimation::Running);
    QTest::mouseClick(home.mainGrid().cells()[0], Qt::RightButton);
    EXPECT_NE(home.transition().state(), QAbstractAnimation::Running);

    // A card dragged over a card of the other list moves nothing, so the next update does not glide.
    view->model().beginReorder();
    view->refresh();
    home.transition().stop();
    view->model().startDrag(data.mainDevices[0]);
    view->model().dragEnteredCard(data.otherDevices[0], data.otherDevices);
    data.mainDevices[0].batteryLevel = 1;
    view->refresh();
    EXPECT_NE(home.transition().state(), QAbstractAnimation::Running);
}

TEST_F(HomeMotionTest, WithTheSwitchOffEveryChangeShowsItsEndAtOnce)
{
    setWindowAnimationsEnabled(false);
    auto view = makeView(kTall);
    HomeContent& home = *view->homeContent();
    setLayout("mini");
    view->model().toggleOtherAccessories();
    view->model().beginReorder();
    view->refresh();
    EXPECT_NE(home.transition().state(), QAbstractAnimation::Running);

    auto still = stillView([](MacHomeViewModel& model) {
        model.toggleOtherAccessories();
        model.beginReorder();
    });
    EXPECT_EQ(cardRects(home), cardRects(*still->homeContent()));
    EXPECT_EQ(placeIn(home.launchAtLoginSwitch(), home),
        placeIn(still->homeContent()->launchAtLoginSwitch(), *still->homeContent()));

    // The screen switch obeys the same switch.
    view->model().select(QStringLiteral("d1"));
    view->refresh();
    EXPECT_FALSE(view->screenHost().isTransitioning());
}

TEST(WindowMotion, CurvesStartAtRestAndEndExactly)
{
    const Motion ease = Motion::easeInOut(0.2);
    EXPECT_DOUBLE_EQ(ease.seconds, 0.2);
    EXPECT_DOUBLE_EQ(ease.progress(0), 0);
    EXPECT_NEAR(ease.progress(0.1), 0.5, 1e-3);
    EXPECT_LT(ease.progress(0.02), 0.05) << "eases in";
    EXPECT_DOUBLE_EQ(ease.progress(0.2), 1);
    EXPECT_DOUBLE_EQ(ease.progress(5), 1);

    const Motion spring = Motion::spring(ReorderSpring{});
    EXPECT_DOUBLE_EQ(spring.progress(0), 0);
    double peak = 0;
    for (double t = 0; t <= spring.seconds; t += 0.005)
        peak = std::max(peak, spring.progress(t));
    EXPECT_GT(peak, 1) << "a damping fraction below 1 overshoots a little";
    EXPECT_LT(peak, 1.05);
    EXPECT_NEAR(spring.progress(spring.seconds), 1, 1e-3);
}

} // namespace
} // namespace vimo
