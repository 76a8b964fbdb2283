#include "app/device_tile_card.h"
#include "app/home/card_places.h"
#include "app/home/home_derivations.h"
#include "app/home/home_scroll_area.h"
#include "app/home/mac_home_view_model.h"
#include "app/home/painted_button.h"
#include "tests/app/home_view_fixture.h"
#include "tests/support/real_input.h"
#include "ui_kit/device_styles.h"
#include "ui_kit/vimo_theme.h"
#include "ui_kit/widgets/keyboard_access.h"
#include "ui_kit/widgets/kit_menu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <X11/keysym.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace vimo {
namespace {

const DeviceCardLook kCards{IndicatorStyle::ring, CardStyle::glass, VimoPalette::vimo};

TEST(CardPlaces, RowsAreAsHighAsTheirHighestCardAndAShortLastRowSharesTheWidth)
{
    const QRect area(10, 20, 560, 0);
    const std::vector<qreal> heights{100, 140, 90, 100, 100};
    const CardPlaces places(heights, area, 12, HomeLayout::tiles);
    const int columns = gridShape(5, 560, 12, HomeLayout::tiles).columns;
    ASSERT_EQ(columns, 3) << "the probe needs a short last row";
    ASSERT_EQ(places.rects().size(), 5u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(places.rects()[i].height(), 140);
    EXPECT_EQ(places.rects()[3].top(), 20 + 140 + 12);
    EXPECT_EQ(places.rects()[3].left(), area.left());
    EXPECT_EQ(places.rects()[4].right(), area.right());
    EXPECT_EQ(places.rects()[4].left() - places.rects()[3].right() - 1, 12);
    EXPECT_DOUBLE_EQ(places.height(), 140 + 12 + 100);
    EXPECT_DOUBLE_EQ(CardPlaces({}, area, 12, HomeLayout::tiles).height(), 0);
}

TEST(CardPlaces, TheBandTakesEveryRowItReachesInto)
{
    // One column: rows 20–69, 82–141 and 154–223.
    const CardPlaces places({50, 60, 70}, QRect(10, 20, 300, 0), 12, HomeLayout::list);
    using Range = std::pair<std::size_t, std::size_t>;
    struct Case {
        int top;
        int bottom;
        Range expected;
    };
    const Case cases[] = {
        {-500, 19, {0, 0}},
        {0, 20, {0, 1}},
        {69, 82, {0, 2}},
        {70, 81, {0, 0}},
        {100, 100, {1, 2}},
        {141, 154, {1, 3}},
        {224, 900, {0, 0}},
        {-1000, 1000, {0, 3}},
        {223, 223, {2, 3}},
        {50, 10, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(places.inBand(c.top, c.bottom), c.expected) << c.top << " to " << c.bottom;
}

// A thousand devices in the main list; neighbours differ in type (four types over three columns,
// so that a card drawn a row or a column off shows another colour) and in level.
class ThousandDevicesTest : public HomeViewTest {
protected:
    static constexpr DeviceType kTypes[]
        = {DeviceType::iPhone, DeviceType::iPad, DeviceType::appleWatch, DeviceType::mac};
    static constexpr QSize kWindow{720, 820};

    ThousandDevicesTest()
    {
        data.mainDevices.clear();
        for (int i = 0; i < 1000; ++i) {
            data.mainDevices.push_back(
                reading(QStringLiteral("d%1").arg(i), kTypes[i % 4], QStringLiteral("Device %1").arg(i), i % 101));
        }
    }

    static QScrollArea& scrollArea(const MacHomeView& view)
    {
        auto* area = qobject_cast<QScrollArea*>(view.currentScreen());
        EXPECT_NE(area, nullptr);
        return *area;
    }

    static void scrollTo(const MacHomeView& view, int value)
    {
        scrollArea(view).verticalScrollBar()->setValue(value);
        QCoreApplication::processEvents();
    }

    // The part of the grid that the scroll view shows, in the grid's coordinates.
    static QRect shownPart(const MacHomeView& view, const DeviceGrid& grid)
    {
        const QWidget& viewport = *scrollArea(view).viewport();
        return QRect(grid.mapFrom(&viewport, QPoint()), viewport.size());
    }

    // The most cells the grid may hold: the rows of the shown part and of a window's height above
    // and below it, and one more row at either end.
    static std::size_t mostCells(const MacHomeView& view, const DeviceGrid& grid)
    {
        const std::vector<QRect>& places = grid.cardPlaces();
        const int columns = grid.columnCount();
        const int pitch = places[std::size_t(columns)].top() - places[0].top();
        const int band = scrollArea(view).viewport()->height() + 2 * view.window()->height();
        return std::size_t((band / pitch + 3) * columns);
    }

    // The cells are those of the devices nearest the shown part, each once and at its place, with
    // its name; every device whose card shows has one.
    static void expectCellsFollowTheLayout(const MacHomeView& view, const DeviceGrid& grid)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::map<QString, std::size_t> index;
        for (std::size_t i = 0; i < std::size_t(grid.devices().size()); ++i)
            index.emplace(grid.devices()[qsizetype(i)].id, i);
        std::set<QString> withCells;
        for (const QPointer<DeviceCell>& cell : grid.cells()) {
            ASSERT_TRUE(cell);
            const QString& id = cell->device().id;
            EXPECT_TRUE(withCells.insert(id).second) << id.toStdString() << " has two cells";
            EXPECT_FALSE(cell->isHidden()) << id.toStdString();
            EXPECT_EQ(cell->geometry(), grid.cardPlaces()[index.at(id)]) << id.toStdString() << " is not in its place";
            EXPECT_EQ(cell->accessibleName(),
                DeviceTileCard(cell->device(), kCards, false, std::nullopt, kNow).accessibleLabel());
        }
        const QRect shown = shownPart(view, grid);
        int showing = 0;
        for (std::size_t i = 0; i < grid.cardPlaces().size(); ++i) {
            if (!grid.cardPlaces()[i].intersects(shown))
                continue;
            ++showing;
            const QString& id = grid.devices()[qsizetype(i)].id;
            EXPECT_TRUE(withCells.contains(id)) << id.toStdString() << " shows without a cell";
        }
        EXPECT_GT(showing, 0);
        EXPECT_LE(grid.cells().size(), mostCells(view, grid));
        EXPECT_EQ(grid.findChildren<DeviceCell*>().size(), qsizetype(grid.cells().size())) << "cells left behind";
    }
};

using ThousandDevicesOnAWindowSystem = OnAWindowSystem<ThousandDevicesTest>;

TEST_F(ThousandDevicesTest, ScrollingShowsEveryCardOnceInItsPlaceWithAFewCells)
{
    auto view = makeView(kWindow);
    DeviceGrid& grid = view->homeContent()->mainGrid();
    ASSERT_EQ(grid.devices().size(), 1000);
    ASSERT_EQ(grid.columnCount(), 3);
    expectCellsFollowTheLayout(*view, grid);

    QScrollBar& bar = *scrollArea(*view).verticalScrollBar();
    const int end = bar.maximum();
    for (const int value : {end / 2, end, end / 3, end / 3 + 90, end / 3 + 500, 0}) {
        SCOPED_TRACE(value);
        scrollTo(*view, value);
        expectCellsFollowTheLayout(*view, grid);
    }
    // Wheel steps down a long way: the cells go with the view.
    for (int step = 0; step < 40; ++step) {
        QWheelEvent wheel(QPointF(100, 100), scrollArea(*view).viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
            QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(scrollArea(*view).viewport(), &wheel);
    }
    QCoreApplication::processEvents();
    EXPECT_GT(bar.value(), 0);
    expectCellsFollowTheLayout(*view, grid);

    // A taller window shows more of the content at the same scroll position.
    view->resize(kWindow.width(), 1200);
    QCoreApplication::processEvents();
    expectCellsFollowTheLayout(*view, grid);
}

// The keyboard on a thousand cards, with real keys: Tab marks the first card; the page keys or the
// wheel then scroll it far out of the band of cells. Its cell keeps its device and its mark (no
// other device gets them), Tab goes on to the card after it and Backtab back, each brought into
// view, and Space opens the card that is marked.
TEST_F(ThousandDevicesOnAWindowSystem, TheMarkedCardKeepsItsDeviceWhileTheViewScrollsAwayFromIt)
{
    test::RealInput input;
    ASSERT_TRUE(input.isOpen());
    const auto press = [&](unsigned long keysym, std::initializer_list<unsigned long> modifiers = {}) {
        ASSERT_TRUE(input.pressKey(keysym, modifiers));
    };
    const struct {
        const char* name;
        std::function<void(const MacHomeView& view)> scroll;
    } cases[] = {
        {"Page Down five times",
            [&](const MacHomeView&) {
                for (int i = 0; i < 5; ++i)
                    press(XK_Page_Down);
            }},
        {"thirty wheel steps",
            [&](const MacHomeView& view) {
                const QWidget& viewport = *scrollArea(view).viewport();
                ASSERT_TRUE(input.scroll(view.winId(), viewport.mapTo(&view, viewport.rect().center()), 30));
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        detailsOpened.clear();
        auto view = makeView(kWindow);
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return input.x().focusedWindow() == view->winId(); }));
        DeviceGrid& grid = view->homeContent()->mainGrid();
        const auto markedCard = [] {
            auto* cell = qobject_cast<DeviceCell*>(QApplication::focusWidget());
            return cell && FocusMark::of(*cell)->isShown() ? cell : nullptr;
        };
        const auto markedInView = [&](const QString& id) {
            const DeviceCell* cell = markedCard();
            EXPECT_TRUE(cell && cell->device().id == id) << "the mark is not on " << id.toStdString();
            EXPECT_TRUE(cell && shownPart(*view, grid).contains(cell->geometry()))
                << id.toStdString() << " is marked out of view";
        };
        for (int tab = 0; tab < 30 && !markedCard(); ++tab)
            press(XK_Tab);
        const QString first = grid.devices()[0].id;
        const QString second = grid.devices()[1].id;
        markedInView(first);

        c.scroll(*view);
        QCoreApplication::processEvents();
        const QRect shown = shownPart(*view, grid);
        ASSERT_LT(grid.cardPlaces()[0].bottom() + view->window()->height(), shown.top())
            << "the first card is still in the band of cells: the case proves nothing";
        const DeviceCell* marked = markedCard();
        ASSERT_NE(marked, nullptr) << "the mark went";
        EXPECT_EQ(marked->device().id, first);
        EXPECT_EQ(marked->geometry(), grid.cardPlaces()[0]);
        expectCellsFollowTheLayout(*view, grid);

        press(XK_Tab);
        markedInView(second);
        press(XK_Tab, {XK_Shift_L});
        markedInView(first);

        c.scroll(*view);
        QCoreApplication::processEvents();
        press(XK_space);
        view->refresh();
        EXPECT_EQ(detailsOpened, QStringList{first});
    }
}

// With real keys and the real wheel: Tab from the "View" pill after the wheel scrolled far down
// comes to the first card that shows whole, and the view stays (the cards a window's height above
// have cells ready too, and the first of those would pull the view back); Backtab from the other
// accessories' header comes to the last card that shows whole.
TEST_F(ThousandDevicesOnAWindowSystem, TabIntoTheGridComesToTheCardsInView)
{
    auto view = makeView(kWindow);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    test::RealInput input;
    ASSERT_TRUE(input.isOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return input.x().focusedWindow() == view->winId(); }));
    HomeContent& content = *view->homeContent();
    DeviceGrid& grid = content.mainGrid();
    QWidget& viewport = *scrollArea(*view).viewport();
    QScrollBar& bar = *scrollArea(*view).verticalScrollBar();
    const auto marked = [](const QWidget& control) {
        return QApplication::focusWidget() == &control && FocusMark::of(control)->isShown();
    };
    const auto markedCard = [&]() -> std::optional<std::size_t> {
        const auto* cell = qobject_cast<const DeviceCell*>(QApplication::focusWidget());
        if (!cell || !marked(*cell))
            return std::nullopt;
        for (std::size_t i = 0; i < std::size_t(grid.devices().size()); ++i) {
            if (grid.devices()[qsizetype(i)].id == cell->device().id)
                return i;
        }
        return std::nullopt;
    };
    // The cards that show whole, in the list's order.
    const auto wholeInView = [&] {
        std::vector<std::size_t> whole;
        const QRect shown = shownPart(*view, grid);
        for (std::size_t i = 0; i < grid.cardPlaces().size(); ++i) {
            if (shown.contains(grid.cardPlaces()[i]))
                whole.push_back(i);
        }
        return whole;
    };
    const QPoint middle = viewport.mapTo(view.get(), viewport.rect().center());

    for (int tab = 0; tab < 30 && !marked(content.viewPill()); ++tab)
        ASSERT_TRUE(input.pressKey(XK_Tab));
    ASSERT_TRUE(marked(content.viewPill()));
    ASSERT_TRUE(input.scroll(view->winId(), middle, 30));
    const std::vector<std::size_t> shown = wholeInView();
    ASSERT_FALSE(shown.empty());
    const bool cellsAbove
        = std::any_of(grid.cells().begin(), grid.cells().end(), [&](const QPointer<DeviceCell>& cell) {
              return cell && cell->geometry().bottom() < shownPart(*view, grid).top();
          });
    ASSERT_TRUE(cellsAbove) << "no card above the view has a cell: the case proves nothing";
    const int scrolled = bar.value();
    ASSERT_TRUE(input.pressKey(XK_Tab));
    EXPECT_EQ(markedCard(), shown.front());
    EXPECT_EQ(bar.value(), scrolled) << "the view moved";

    // From below the grid: the header of the other accessories, the view scrolled back up to the
    // middle of the list.
    PaintedButton& otherHeader = content.otherAccessoriesHeader();
    ASSERT_TRUE(otherHeader.isVisible());
    otherHeader.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(marked(otherHeader));
    ASSERT_TRUE(input.pressKey(XK_End));
    ASSERT_EQ(bar.value(), bar.maximum());
    ASSERT_TRUE(input.scroll(view->winId(), middle, -30));
    const std::vector<std::size_t> shownAbove = wholeInView();
    ASSERT_FALSE(shownAbove.empty());
    const int scrolledUp = bar.value();
    ASSERT_TRUE(input.pressKey(XK_Tab, {XK_Shift_L}));
    EXPECT_EQ(markedCard(), shownAbove.back());
    EXPECT_EQ(bar.value(), scrolledUp) << "the view moved";
}

// The grid alone, without the window's background: the pixels of rect (grid coordinates).
QImage gridPixels(DeviceGrid& grid, const QRect& rect)
{
    QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    grid.render(&image, QPoint(), QRegion(rect), QWidget::DrawChildren);
    return image;
}

TEST_F(ThousandDevicesTest, ACellGivenAnotherDeviceShowsItsPictureItsNameAndWobblesAtItsPace)
{
    auto view = makeView(kWindow);
    DeviceGrid& grid = view->homeContent()->mainGrid();
    std::map<DeviceCell*, QString> before;
    for (const QPointer<DeviceCell>& cell : grid.cells())
        before.emplace(cell.data(), cell->device().id);
    view->grab();

    scrollTo(*view, scrollArea(*view).verticalScrollBar()->maximum());
    view->grab();
    DeviceCell* handedOn = nullptr;
    for (const QPointer<DeviceCell>& cell : grid.cells()) {
        if (before.contains(cell.data()) && before.at(cell.data()) != cell->device().id)
            handedOn = cell.data();
    }
    ASSERT_NE(handedOn, nullptr) << "no cell was handed on: the probe proves nothing";
    const DeviceSnapshot shown = handedOn->device();
    EXPECT_EQ(handedOn->accessibleName(), DeviceTileCard(shown, kCards, false, std::nullopt, kNow).accessibleLabel());

    // Its card looks as the device's card in a grid that never scrolled, in the same column (so of
    // the same width); inside the room of the glows, no neighbour reaches.
    const std::size_t column = std::size_t(handedOn->x() == grid.cardPlaces()[0].x() ? 0
            : handedOn->x() == grid.cardPlaces()[1].x()                              ? 1
                                                                                     : 2);
    DeviceList row{reading(QStringLiteral("a"), DeviceType::airPods, QStringLiteral("A")),
        reading(QStringLiteral("b"), DeviceType::airPods, QStringLiteral("B")),
        reading(QStringLiteral("c"), DeviceType::airPods, QStringLiteral("C"))};
    row[qsizetype(column)] = shown;
    DeviceGrid fresh(view->model(), false);
    fresh.resize(grid.width(), 1);
    fresh.setDevices(row, HomeLook{HomeLayout::tiles, kCards, ColorScheme::dark, {}, kNow});
    fresh.resize(grid.width(), fresh.heightForWidth(grid.width()));
    const QRect freshPlace = fresh.cells()[column]->geometry();
    ASSERT_EQ(freshPlace.size(), handedOn->size());
    const QMargins room = VimoGlassCardFrame::room();
    const QImage expected = gridPixels(fresh, freshPlace.marginsRemoved(room));
    EXPECT_EQ(gridPixels(grid, handedOn->geometry().marginsRemoved(room)), expected)
        << "the cell shows its former device's picture";

    // Its menu removes the device it shows now, and a click opens that device.
    QContextMenuEvent menuEvent(
        QContextMenuEvent::Mouse, handedOn->rect().center(), handedOn->mapToGlobal(handedOn->rect().center()));
    QCoreApplication::sendEvent(handedOn, &menuEvent);
    auto* menu = qobject_cast<KitMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    menu->actions()[1]->trigger();
    EXPECT_EQ(removed, QStringList{shown.id});
    menu->close();
    QTest::mouseClick(handedOn, Qt::LeftButton);
    EXPECT_EQ(view->model().selectedDeviceID(), shown.id);
    view->model().closeDetails();

    // In reorder mode, each card wobbles at its own device's pace, the cells handed on included.
    view->model().beginReorder();
    view->refresh();
    for (const QPointer<DeviceCell>& cell : grid.cells())
        before[cell.data()] = cell->device().id;
    scrollTo(*view, 0);
    int handedOnCount = 0;
    for (const QPointer<DeviceCell>& cell : grid.cells()) {
        ASSERT_TRUE(cell->wobbleSeed());
        EXPECT_EQ(*cell->wobbleSeed(), wobbleSeed(cell->device().id)) << cell->device().id.toStdString();
        handedOnCount += before.contains(cell.data()) && before.at(cell.data()) != cell->device().id ? 1 : 0;
    }
    EXPECT_GT(handedOnCount, 0) << "no cell was handed on: the probe proves nothing";
}

// A reorder sends the first device far down the list: its cell goes to the device that comes into
// the band. Every card glides from its own device's place to its new one, that one too.
TEST_F(ThousandDevicesTest, AReorderFlightMovesEachCardFromItsOwnDevicesPlace)
{
    setWindowAnimationsEnabled(true);
    auto view = makeView(kWindow);
    DeviceGrid& grid = view->homeContent()->mainGrid();
    view->model().beginReorder();
    view->refresh();
    view->homeContent()->transition().stop();
    const std::map<QString, QRect> before = grid.itemPlaces(MovingItems::Place::resting);
    const QPointer<DeviceCell> firstCell = grid.cells().front();
    const DeviceList shown = grid.devices();
    const QString newcomer = shown[qsizetype(grid.cells().size())].id;

    view->model().startDrag(shown[0]);
    view->model().dragEnteredCard(shown[600], shown);
    view->refresh();
    GeometryTransition& transition = view->homeContent()->transition();
    ASSERT_EQ(transition.state(), QAbstractAnimation::Running);
    transition.pause();
    transition.setCurrentTime(transition.duration() / 3);
    const std::map<QString, QRect> after = grid.itemPlaces(MovingItems::Place::resting);
    ASSERT_TRUE(firstCell);
    ASSERT_EQ(firstCell->device().id, newcomer)
        << "the first device's cell was not handed on: the probe proves nothing";

    for (const QPointer<DeviceCell>& cell : grid.cells()) {
        const QString& id = cell->device().id;
        const QRect from = before.at(id);
        const QRect to = after.at(id);
        ASSERT_NE(from, to) << id.toStdString() << " does not move: the probe proves nothing";
        const QRect mid = cell->geometry();
        EXPECT_TRUE(std::min(from.top(), to.top()) <= mid.top() && mid.top() <= std::max(from.top(), to.top())
            && std::min(from.left(), to.left()) <= mid.left() && mid.left() <= std::max(from.left(), to.left())
            && mid != from && mid != to)
            << id.toStdString() << " is not on its way from its own place to its new one";
    }
    transition.setCurrentTime(transition.duration());
    expectCellsFollowTheLayout(*view, grid);
}

// What the X server shows of the window: on a window system, the cards that a scroll reveals are
// drawn where the cells now stand, the cells handed on drawn with their new devices (no card left
// over from before, missing or drawn twice). Each card's edge strip shows its device's colour.
TEST_F(ThousandDevicesOnAWindowSystem, TheScrolledWindowShowsEachCardOnceInItsPlace)
{
    auto view = makeView(kWindow);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->windowHandle()));
    DeviceGrid& grid = view->homeContent()->mainGrid();
    const QWidget& viewport = *scrollArea(*view).viewport();
    const QRect shownInView(viewport.mapTo(view.get(), QPoint()), viewport.size());
    // Far enough from each other that no pixel near one type's colour is near another's.
    constexpr int kTolerance = 20;
    const auto colour = [](const DeviceSnapshot& device) {
        return VimoTheme::deviceStyle(device, VimoPalette::vimo, std::nullopt).base.resolved(ColorScheme::dark);
    };
    for (std::size_t a = 0; a < 4; ++a) {
        for (std::size_t b = a + 1; b < 4; ++b)
            ASSERT_GT(distance(colour(data.mainDevices[qsizetype(a)]), colour(data.mainDevices[qsizetype(b)])),
                2 * kTolerance);
    }
    const auto onScreen
        = [&] { return view->screen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_RGB32); };

    QScrollBar& bar = *scrollArea(*view).verticalScrollBar();
    const int end = bar.maximum();
    for (const int value : {end / 2, end / 2 + 170, end / 2 + 60, end, end / 5, end / 5 - 700, 0}) {
        SCOPED_TRACE(value);
        scrollTo(*view, value);
        // Until the server shows the frame the application drew.
        QImage shot;
        const QImage drawn = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return (shot = onScreen()).copy(shownInView) == drawn.copy(shownInView); }, 5'000))
            << "the window shows another picture than the one drawn";
        int checked = 0;
        for (std::size_t i = 0; i < grid.cardPlaces().size(); ++i) {
            const QRect place(grid.mapTo(view.get(), grid.cardPlaces()[i].topLeft()), grid.cardPlaces()[i].size());
            if (!shownInView.contains(place))
                continue;
            ++checked;
            const DeviceSnapshot& device = grid.devices()[qsizetype(i)];
            EXPECT_TRUE(showsColor(shot, QRect(place.left() + 30, place.top() + 1, 20, 1), colour(device), kTolerance))
                << device.id.toStdString() << "'s card is not in its place";
        }
        EXPECT_GE(checked, 6);
    }
}

// A small window on a window system, scrolled, resized and with one card's reading changed: what
// the X server shows of the whole window is what a fresh paint of it draws (its background drawn
// anew too). A strip of an earlier frame left in the copied background, or a card's room repainted
// over a background copied from elsewhere, shows only there.
TEST_F(ThousandDevicesOnAWindowSystem, ASmallWindowShowsAFreshPaintAsItScrollsAndResizes)
{
    auto view = makeView(QSize(520, 520));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->windowHandle()));
    const auto expectShowsAFreshPaint = [&] {
        QCoreApplication::processEvents();
        QMetaObject::invokeMethod(&view->backgroundRelease(), "timeout");
        const QImage fresh = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage shot;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                shot = view->screen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_RGB32);
                return shot == fresh;
            },
            5'000))
            << differingPixels(shot, fresh) << " pixels differ from a fresh paint";
    };

    struct Step {
        QSize size;
        double scrolled; // of the scroll range
    };
    const Step steps[] = {{{520, 520}, 0.5}, {{520, 520}, 0.5004}, {{600, 560}, 0.2}, {{520, 520}, 1}, {{700, 540}, 0},
        {{520, 600}, 0.7}, {{560, 520}, 0.3}, {{520, 520}, 0.3}};
    for (const Step& step : steps) {
        SCOPED_TRACE(QStringLiteral("%1×%2 scrolled %3")
                         .arg(step.size.width())
                         .arg(step.size.height())
                         .arg(step.scrolled)
                         .toStdString());
        view->resize(step.size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->size() == step.size; }, 5'000));
        scrollTo(*view, int(scrollArea(*view).verticalScrollBar()->maximum() * step.scrolled));
        expectShowsAFreshPaint();
    }

    // The reading of a card in view changes: only its room is repainted.
    const DeviceGrid& grid = view->homeContent()->mainGrid();
    const QRect shown = shownPart(*view, grid);
    const auto inView = std::find_if(grid.cells().begin(), grid.cells().end(), [&](const QPointer<DeviceCell>& cell) {
        return shown.contains(cell->geometry()) && cell->y() > shown.top() + 40;
    });
    ASSERT_NE(inView, grid.cells().end());
    const QString id = (*inView)->device().id;
    for (DeviceSnapshot& device : data.mainDevices) {
        if (device.id == id)
            device.batteryLevel = (device.batteryLevel + 50) % 101;
    }
    view->refresh();
    expectShowsAFreshPaint();
}

// A drag keeps its cell while the view scrolls its card out of the band and back (QDrag::exec
// runs on it); the cell goes once the drag is over.
TEST_F(ThousandDevicesOnAWindowSystem, ADraggedCardKeepsItsCellWhileTheViewScrolls)
{
    auto view = makeView(kWindow);
    view->model().beginReorder();
    view->refresh();
    DeviceGrid& grid = view->homeContent()->mainGrid();
    QPointer<DeviceCell> dragged = grid.cells()[0];
    QWindow* window = view->windowHandle();
    ASSERT_NE(window, nullptr);

    QStringList steps;
    QTimer::singleShot(0, view.get(), [&] {
        steps << QStringLiteral("in the drag");
        scrollTo(*view, scrollArea(*view).verticalScrollBar()->maximum());
        EXPECT_EQ(DeviceCell::dragSource(), dragged.data());
        ASSERT_TRUE(dragged) << "the dragged card's cell was deleted";
        EXPECT_EQ(dragged->device().id, QStringLiteral("d0")) << "the dragged card's cell was handed on";
        EXPECT_TRUE(dragged->isHidden());
        for (const QPointer<DeviceCell>& cell : grid.cells())
            EXPECT_NE(cell, dragged);
        scrollTo(*view, 0);
        EXPECT_EQ(grid.cells().front()->device().id, QStringLiteral("d0"));
        steps << QStringLiteral("scrolled");
        const QPoint drop = grid.cells()[4]->mapTo(view.get(), grid.cells()[4]->rect().center());
        QMouseEvent release(
            QEvent::MouseButtonRelease, drop, window->mapToGlobal(drop), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &release);
    });
    dragFrom(*view, *dragged);

    EXPECT_EQ(steps, (QStringList{QStringLiteral("in the drag"), QStringLiteral("scrolled")}));
    EXPECT_EQ(DeviceCell::dragSource(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dragged.isNull()) << "the dragged card's cell outlived the drag";
    expectCellsFollowTheLayout(*view, grid);
}

// A dragged card held near the bottom edge scrolls the view on the scroller's timer, faster nearer
// the edge, and near the top edge back up; in the middle the view stands still. The wheel scrolls
// during the drag too. (The drag's own loop runs only on a window system.)
TEST_F(ThousandDevicesOnAWindowSystem, ADragHeldAtAnEdgeAndTheWheelScrollTheView)
{
    auto view = makeView(kWindow);
    view->model().beginReorder();
    view->refresh();
    auto& area = static_cast<HomeScrollArea&>(scrollArea(*view));
    QScrollBar& bar = *area.verticalScrollBar();
    QTimer& ticks = area.dragScroller().timer();
    QWindow* window = view->windowHandle();
    ASSERT_NE(window, nullptr);
    const auto moveTo = [&](int viewportY, Qt::MouseButtons buttons = Qt::LeftButton) {
        const QPoint at = area.viewport()->mapTo(view.get(), QPoint(area.viewport()->width() / 2, viewportY));
        QMouseEvent event(buttons ? QEvent::MouseMove : QEvent::MouseButtonRelease, at, window->mapToGlobal(at),
            Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    };
    // How far some ticks of the timer scroll the view.
    const auto scrolledBy = [&](int count) {
        const int before = bar.value();
        for (int i = 0; i < count; ++i)
            QMetaObject::invokeMethod(&ticks, "timeout");
        return bar.value() - before;
    };

    struct Held {
        const char* where;
        int y;
        bool scrolls;
    };
    const int bottom = area.viewport()->height() - 1;
    std::map<std::string, int> scrolled;
    bool ran = false;
    QTimer::singleShot(0, view.get(), [&] {
        ran = true;
        const Held held[]
            = {{"at the bottom edge", bottom - 2, true}, {"a little above the bottom edge", bottom - 40, true},
                {"in the middle", bottom / 2, false}, {"at the top edge", 2, true}};
        for (const Held& h : held) {
            moveTo(h.y);
            EXPECT_EQ(ticks.isActive(), h.scrolls) << h.where;
            scrolled[h.where] = scrolledBy(10);
        }
        // The wheel, one notch down, during the drag.
        moveTo(bottom / 2);
        const int before = bar.value();
        const QPoint at = area.viewport()->mapTo(view.get(), area.viewport()->rect().center());
        QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::LeftButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &wheel);
        scrolled["by the wheel"] = bar.value() - before;
        moveTo(bottom / 2, Qt::NoButton);
    });
    dragFrom(*view, *view->homeContent()->mainGrid().cells()[0]);

    ASSERT_TRUE(ran);
    EXPECT_GT(scrolled["a little above the bottom edge"], 0);
    EXPECT_GT(scrolled["at the bottom edge"], scrolled["a little above the bottom edge"]) << "faster nearer the edge";
    EXPECT_EQ(scrolled["in the middle"], 0);
    EXPECT_LT(scrolled["at the top edge"], 0);
    EXPECT_GT(scrolled["by the wheel"], 0);
    EXPECT_FALSE(ticks.isActive()) << "the view scrolls on after the drop";
}

// Closing a long list of other accessories lets a picture of the part in view shrink away, not
// one of the whole list (which would take tens of megabytes).
TEST_F(HomeViewTest, ALongOtherListLeavesAsAPictureOfThePartInView)
{
    data.otherDevices.clear();
    for (int i = 0; i < 400; ++i)
        data.otherDevices.push_back(
            reading(QStringLiteral("o%1").arg(i), DeviceType::airPods, QStringLiteral("Kit %1").arg(i)));
    auto view = makeView(QSize(720, 820));
    view->model().toggleOtherAccessories();
    view->refresh();
    QCoreApplication::processEvents();
    auto* area = qobject_cast<QScrollArea*>(view->currentScreen());
    ASSERT_NE(area, nullptr);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    HomeContent& home = *view->homeContent();
    const QRect inView(home.mapFrom(area->viewport(), QPoint()), area->viewport()->size());
    const QRect gridInView = QRect(home.otherGrid().pos(), home.otherGrid().size()) & inView;
    ASSERT_EQ(gridInView.height(), inView.height()) << "the list fills the view";

    setWindowAnimationsEnabled(true);
    view->model().toggleOtherAccessories();
    view->refresh();
    ASSERT_EQ(home.transition().state(), QAbstractAnimation::Running);
    std::vector<QWidget*> pictures;
    for (QWidget* child : home.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && child->testAttribute(Qt::WA_TransparentForMouseEvents))
            pictures.push_back(child);
    }
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures.front()->geometry(), gridInView);
}

} // namespace
} // namespace vimo
