#include "app/device_tile_card.h"
#include "app/home/home_painting.h"
#include "app/home/home_scroll_area.h"
#include "app/home/mac_home_view_model.h"
#include "app/home/mac_home_window.h"
#include "app/home/painted_button.h"
#include "app/home/screen_host.h"
#include "model/device_order.h"
#include "model/look_keys.h"
#include "settings/mac_view_options.h"
#include "tests/app/home_view_fixture.h"
#include "ui_kit/device_styles.h"
#include "ui_kit/vimo_theme.h"
#include "ui_kit/widgets/kit_menu.h"
#include "ui_kit/widgets/kit_scroll_bar.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <map>
#include <set>
#include <utility>

namespace vimo {
namespace {

TEST_F(HomeViewTest, TheHomeContentShowsThisComputerTheGridAndTheOtherAccessoriesHeader)
{
    auto view = makeView();
    HomeContent* home = view->homeContent();
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->thisMacCard().isVisible());
    EXPECT_TRUE(home->hintRow().isVisible());
    EXPECT_TRUE(home->otherAccessoriesHeader().isVisible());
    EXPECT_FALSE(home->otherGrid().isVisible());
    ASSERT_EQ(home->mainGrid().cells().size(), 3u);
    // Three cards in one row of equal thirds: the grid rule fits three tile columns.
    const QRect first = home->mainGrid().cells()[0]->geometry();
    const QRect last = home->mainGrid().cells()[2]->geometry();
    EXPECT_EQ(first.top(), last.top());
    EXPECT_NEAR(first.width(), last.width(), 1);
    EXPECT_NEAR(last.right() - first.left() + 1, home->mainGrid().contentsRect().width(), 2);
    // The cards, not the room kept around them for their glows, line up with the content's padding.
    EXPECT_EQ(home->mainGrid().cells()[0]->mapTo(home, QPoint()).x(), 24);
    EXPECT_EQ(
        home->mainGrid().cells()[0]->mapTo(home, QPoint()).x(), home->thisMacCard().mapTo(home, QPoint()).x() + 20);

    // Opening the other accessories shows their grid at 0.8.
    QTest::mouseClick(&home->otherAccessoriesHeader(), Qt::LeftButton);
    view->refresh();
    ASSERT_TRUE(home->otherGrid().isVisible());
    ASSERT_EQ(home->otherGrid().cells().size(), 1u);
    EXPECT_DOUBLE_EQ(home->otherGrid().cells()[0]->drawnOpacity(), 0.8);
}

TEST_F(HomeViewTest, WithoutThisComputerOrOtherDevicesTheirPlacesDrawNothing)
{
    data.thisMac.reset();
    data.mainDevices.clear();
    auto view = makeView();
    HomeContent* home = view->homeContent();
    EXPECT_FALSE(home->thisMacCard().isVisible());
    EXPECT_FALSE(home->hintRow().isVisible()) << "only other accessories: no hint and no pill";
    EXPECT_TRUE(home->otherAccessoriesHeader().isVisible());
    EXPECT_TRUE(home->mainGrid().cells().empty());
}

TEST_F(HomeViewTest, AClickOpensTheDetailsAndEscapeReturnsToAFreshHomeContent)
{
    auto view = makeView();
    QTest::mouseClick(view->homeContent()->mainGrid().cells()[1], Qt::LeftButton);
    view->refresh();
    EXPECT_EQ(detailsOpened, QStringList{QStringLiteral("p2")});
    EXPECT_EQ(view->homeContent(), nullptr);
    ASSERT_NE(qobject_cast<QLabel*>(view->currentScreen()), nullptr);

    view->activateWindow();
    QTest::keyClick(view->currentScreen(), Qt::Key_Escape);
    view->refresh();
    EXPECT_EQ(view->model().screen(), MacHomeViewModel::Screen::home);
    EXPECT_NE(view->homeContent(), nullptr);
}

TEST_F(HomeViewTest, ReorderModeDimsTheDraggedCardAndRefusesForeignDrops)
{
    auto view = makeView();
    view->model().beginReorder();
    view->refresh();
    const auto& cells = view->homeContent()->mainGrid().cells();
    view->model().startDrag(cells[0]->device());
    EXPECT_DOUBLE_EQ(cells[0]->drawnOpacity(), 0.35);
    EXPECT_DOUBLE_EQ(cells[1]->drawnOpacity(), 1.0);
    EXPECT_EQ(feedback.impacts, 1);

    // Text dragged in from another program is not ours: refused, and nothing moves.
    QMimeData foreign;
    foreign.setText(QStringLiteral("p3"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(cells[2], &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(domains.standardDomain.contains(QString::fromLatin1(kSavedDeviceOrderKey)));
}

TEST_F(HomeViewTest, ALookChangeIsMirroredToTheWidgetOnceAndRedrawsTheGlows)
{
    auto view = makeView();
    const int before = widgets.reloadCount;
    domains.standard().setValue(QString::fromLatin1(kPaletteKey), QStringLiteral("ocean"));
    EXPECT_EQ(widgets.reloadCount, before + 1);
    domains.standard().setValue(QString::fromLatin1(kPaletteKey), QStringLiteral("ocean"));
    EXPECT_EQ(widgets.reloadCount, before + 1) << "the same value mirrors nothing";
    EXPECT_EQ(domains.appGroupDomain.string(QString::fromLatin1(kPaletteKey)), QStringLiteral("ocean"));
}

TEST_F(HomeViewTest, SyncNowAndTheSwitchReachTheirServices)
{
    auto view = makeView();
    QTest::mouseClick(&view->homeContent()->syncButton(), Qt::LeftButton);
    EXPECT_EQ(syncs, 1);
    QTest::mouseClick(&view->homeContent()->launchAtLoginSwitch(), Qt::LeftButton);
    EXPECT_EQ(loginItem.calls, QStringList{QStringLiteral("register")});
    EXPECT_TRUE(view->homeContent()->launchAtLoginSwitch().isChecked());
}

TEST_F(HomeViewTest, TheWindowMakesItsContentOnOpeningAndDropsItOnClosing)
{
    int made = 0;
    MacHomeWindow window([&] {
        ++made;
        return new MacHomeView(
            MacHomeView::Services{domains, appearance, clock, feedback, loginItem, widgets}, neighbours());
    });
    window.show();
    QCoreApplication::processEvents();
    ASSERT_NE(window.content(), nullptr);
    EXPECT_GE(window.minimumWidth(), 520);
    EXPECT_GE(window.minimumHeight(), 520);
    window.content()->model().beginReorder();
    window.close();
    EXPECT_EQ(window.content(), nullptr);
    window.present();
    QCoreApplication::processEvents();
    ASSERT_NE(window.content(), nullptr);
    EXPECT_FALSE(window.content()->model().reordering()) << "view state starts afresh";
    EXPECT_EQ(made, 2);
}

} // namespace
} // namespace vimo

namespace vimo {
namespace {

TEST_F(HomeViewTest, TheGlowsFollowThePaletteAndTheTitleKeepsTheVimoAccent)
{
    auto view = makeView();
    // The third glow's centre lies below the content, on bare background.
    const QPoint glow = view->rect().center() + QPoint(-140, 380);
    const QImage vimo = view->grab().toImage();
    // Kept with the program's private folders, to look at while it runs.
    const QDir pictures(qEnvironmentVariable("XDG_CACHE_HOME"));
    ASSERT_TRUE(pictures.mkpath(QStringLiteral(".")));
    vimo.save(pictures.filePath(QStringLiteral("home_view_vimo.png")));
    domains.standard().setValue(QString::fromLatin1(kPaletteKey), QStringLiteral("neon"));
    view->refresh();
    const QImage neon = view->grab().toImage();
    EXPECT_NE(vimo.pixelColor(glow), neon.pixelColor(glow));

    // Idle: the status dot is the charging green, whatever the palette.
    const QColor green = VimoTheme::chargingGreen().dark;
    bool found = false;
    const QRect header(view->width() / 2, 24, view->width() / 2, 40);
    for (int y = header.top(); y < header.bottom() && !found; ++y) {
        for (int x = header.left(); x < header.right() && !found; ++x) {
            const QColor c = neon.pixelColor(x, y);
            found = std::abs(c.red() - green.red()) < 12 && std::abs(c.green() - green.green()) < 12
                && std::abs(c.blue() - green.blue()) < 12;
        }
    }
    EXPECT_TRUE(found) << "no charging-green dot in the header";
}

} // namespace
} // namespace vimo

namespace vimo {
namespace {

QRect placeIn(const QWidget& widget, const QWidget& view)
{
    return QRect(widget.mapTo(&view, QPoint()), widget.size());
}

TEST_F(HomeViewTest, TheTopRowsVisibleCardsShareTheirTopEdgeAndStandFourteenApart)
{
    auto view = makeView();
    HomeContent& home = *view->homeContent();
    auto* remote = qobject_cast<VimoGlassCardFrame*>(home.findChild<VimoGlassCardFrame*>());
    ASSERT_NE(remote, nullptr);
    const QMargins room = VimoGlassCardFrame::room();
    const QRect thisMac = placeIn(home.thisMacCard(), *view).marginsRemoved(room);
    const QRect remoteCard
        = QRect(remote->mapTo(view.get(), remote->contentsRect().topLeft()), remote->contentsRect().size());
    EXPECT_EQ(thisMac.size(), QSize(248, 248));
    EXPECT_EQ(remoteCard.top(), thisMac.top());
    EXPECT_EQ(remoteCard.height(), 248);
    EXPECT_EQ(remoteCard.left() - thisMac.right() - 1, 14);
    EXPECT_EQ(remoteCard.right(), placeIn(*home.mainGrid().cells()[2], *view).right()) << "the row ends with the grid";

    // Both edge strips are drawn on the same row: this computer's in its device colour.
    const QImage image = view->grab().toImage();
    const QColor macColor
        = VimoTheme::deviceStyle(*data.thisMac, VimoPalette::vimo, std::nullopt).base.resolved(ColorScheme::dark);
    const int stripRow = thisMac.top() + 1;
    EXPECT_TRUE(showsColor(image, QRect(thisMac.center().x() - 20, stripRow, 40, 1), macColor, 24));
    EXPECT_TRUE(showsColor(image, QRect(remoteCard.center().x() - 20, stripRow, 40, 1), VimoTheme::blue().dark, 24));
    // Above the strips, only the background and the glows.
    EXPECT_FALSE(showsColor(image, QRect(thisMac.center().x() - 20, stripRow - 4, 40, 1), macColor, 24));
}

TEST_F(HomeViewTest, CardsStandTwelveApartAndTheirGlowsReachPastTheirCellsInThePalettesTint)
{
    auto view = makeView();
    HomeContent& home = *view->homeContent();
    const auto& cells = home.mainGrid().cells();
    const QRect first = placeIn(*cells[0], *view);
    const QRect second = placeIn(*cells[1], *view);
    EXPECT_EQ(second.left() - first.right() - 1, 12) << "the spacing lies between the cards";
    EXPECT_EQ(first.width(), second.width());

    // The edge strip runs along the card's top, not across the gap.
    const QImage image = view->grab().toImage();
    const QColor phone
        = VimoTheme::deviceStyle(cells[0]->device(), VimoPalette::vimo, std::nullopt).base.resolved(ColorScheme::dark);
    EXPECT_TRUE(showsColor(image, QRect(first.left() + 30, first.top() + 1, 20, 1), phone, 24));
    EXPECT_FALSE(showsColor(image, QRect(first.right() + 3, first.top() + 1, 6, 1), phone, 24));

    // The glow shows just outside the cell, and fades before the content's padding ends.
    const QPoint nearGlow(first.left() - 5, first.center().y());
    const QPoint padding(first.left() - 23, first.center().y());
    cells[0]->hide();
    const QImage bare = view->grab().toImage();
    cells[0]->show();
    EXPECT_GT(distance(image.pixelColor(nearGlow), bare.pixelColor(nearGlow)), 3) << "no glow past the cell's edge";
    EXPECT_EQ(image.pixelColor(padding), bare.pixelColor(padding));

    // Another palette tints the glow with its own phone colour.
    domains.standard().setValue(QString::fromLatin1(kPaletteKey), QStringLiteral("sunset"));
    view->refresh();
    const QImage sunset = view->grab().toImage();
    const QColor sunsetPhone = VimoTheme::deviceStyle(cells[0]->device(), VimoPalette::sunset, std::nullopt)
                                   .base.resolved(ColorScheme::dark);
    EXPECT_LT(distance(sunset.pixelColor(nearGlow), sunsetPhone), distance(image.pixelColor(nearGlow), sunsetPhone));
    EXPECT_LT(distance(image.pixelColor(nearGlow), phone), distance(sunset.pixelColor(nearGlow), phone));
}

TEST_F(HomeViewTest, WhileSyncingTheDotAndTheSyncIconTakeThePalettesPhoneColour)
{
    data.isSyncing = true;
    domains.standard().setValue(QString::fromLatin1(kPaletteKey), QStringLiteral("sunset"));
    auto view = makeView();
    HomeContent& home = *view->homeContent();
    const QImage image = view->grab().toImage();
    const QColor syncing = VimoTheme::hexColor(0xFF7A59);
    const QRect button = placeIn(home.syncButton(), *view);
    const QRect statusLine(button.left() - 250, button.top(), 240, button.height());
    EXPECT_TRUE(showsColor(image, statusLine, syncing, 12)) << "no syncing dot";
    EXPECT_FALSE(showsColor(image, statusLine, VimoTheme::chargingGreen().dark, 12)) << "the idle green while syncing";
    EXPECT_TRUE(showsColor(image, button.adjusted(8, 8, -8, -8), syncing, 12))
        << "the Sync Now icon keeps its idle colour";
    const QColor settings = VimoTheme::accent(VimoPalette::sunset).base.dark;
    EXPECT_TRUE(showsColor(image, placeIn(home.settingsButton(), *view).adjusted(8, 8, -8, -8), settings, 12));
}

// Over the pixels of place where reference stands out from bare and is even around them (so that
// a wobble of a degree changes nothing there): the share of reference that shown holds, shown
// being drawn as a·reference + (1 − a)·bare. The median of them.
double opacityShown(const QImage& shown, const QImage& reference, const QImage& bare, const QRect& place)
{
    const auto isEven = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                if (distance(reference.pixelColor(x + dx, y + dy), reference.pixelColor(x, y)) > 4)
                    return false;
            }
        }
        return true;
    };
    std::vector<double> samples;
    for (int y = place.top() + 2; y <= place.bottom() - 2; ++y) {
        for (int x = place.left() + 2; x <= place.right() - 2; ++x) {
            if (!isEven(x, y))
                continue;
            const QColor r = reference.pixelColor(x, y);
            const QColor b = bare.pixelColor(x, y);
            const QColor m = shown.pixelColor(x, y);
            const std::pair<int, int> channels[3] = {{r.red() - b.red(), m.red() - b.red()},
                {r.green() - b.green(), m.green() - b.green()}, {r.blue() - b.blue(), m.blue() - b.blue()}};
            const auto strongest = *std::max_element(std::begin(channels), std::end(channels),
                [](auto& l, auto& h) { return std::abs(l.first) < std::abs(h.first); });
            if (std::abs(strongest.first) >= 60)
                samples.push_back(double(strongest.second) / strongest.first);
        }
    }
    EXPECT_GE(samples.size(), 40u) << "too little of the card stands out to measure";
    if (samples.empty())
        return -1;
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

TEST_F(HomeViewTest, ReorderOpacitiesShowInThePixels)
{
    auto view = makeView();
    HomeContent& home = *view->homeContent();
    view->model().toggleOtherAccessories();
    view->refresh();
    DeviceCell& mainCard = *home.mainGrid().cells()[0];
    DeviceCell& otherCard = *home.otherGrid().cells()[0];
    const auto grabWithout = [&](DeviceCell& cell) {
        cell.hide();
        const QImage image = view->grab().toImage();
        cell.show();
        return image;
    };
    // The card alone, at full opacity, where the window draws it.
    const auto alone = [&](DeviceCell& cell, const QImage& bare) {
        QImage image = bare;
        QPainter painter(&image);
        painter.drawPixmap(placeIn(cell, *view).topLeft(), cell.cardImage(cell.width()));
        return image;
    };

    // Upright out of reorder mode: the other list at 0.8, the main list at 1.
    QImage shown = view->grab().toImage();
    const QImage mainBare = grabWithout(mainCard);
    const QImage otherBare = grabWithout(otherCard);
    EXPECT_NEAR(opacityShown(shown, alone(mainCard, mainBare), mainBare, placeIn(mainCard, *view)), 1.0, 0.02);
    EXPECT_NEAR(opacityShown(shown, alone(otherCard, otherBare), otherBare, placeIn(otherCard, *view)), 0.8, 0.02);

    // In reorder mode the cards wobble: a dragged card is compared with itself just before, at the
    // same angle (the wobble does not move while no event is handled).
    view->model().beginReorder();
    view->refresh();
    const QImage before = view->grab().toImage();
    view->model().startDrag(mainCard.device());
    shown = view->grab().toImage();
    EXPECT_NEAR(opacityShown(shown, before, grabWithout(mainCard), placeIn(mainCard, *view)), 0.35, 0.02);
    view->model().startDrag(otherCard.device());
    const QImage otherDragged = view->grab().toImage();
    const QImage otherGone = grabWithout(otherCard);
    EXPECT_NEAR(opacityShown(otherDragged, shown, otherGone, placeIn(otherCard, *view)), 0.35, 0.02)
        << "0.35 of the other list's 0.8: 0.28 in all";
    EXPECT_NEAR(opacityShown(otherDragged, before, grabWithout(mainCard), placeIn(mainCard, *view)), 1.0, 0.02)
        << "one card is dragged at a time";
}

TEST_F(HomeViewTest, ThePopoverHangsFromTheViewPillByItsArrow)
{
    auto view = makeView();
    PaintedButton& pill = view->homeContent()->viewPill();
    QTest::mouseClick(&pill, Qt::LeftButton);
    QWidget* popover = view->viewOptionsPopover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->width(), 440);

    // The arrow's tip touches the pill's bottom edge at its centre; beside the arrow, nothing.
    const QPoint tip = popover->mapFromGlobal(pill.mapToGlobal(QPoint(pill.width() / 2, pill.height())));
    EXPECT_EQ(tip.y(), 0);
    const QRegion shape = popover->mask();
    EXPECT_TRUE(shape.contains(tip + QPoint(0, 4)));
    EXPECT_FALSE(shape.contains(tip + QPoint(30, 4)));
    EXPECT_FALSE(shape.contains(tip + QPoint(-30, 4)));
    EXPECT_TRUE(shape.contains(QPoint(popover->width() / 2, popover->height() / 2)));
    const QImage image = popover->grab().toImage();
    EXPECT_LE(distance(image.pixelColor(tip + QPoint(0, 6)), VimoTheme::backgroundTop().dark), 6)
        << "the arrow is not drawn in the gradient's top colour";

    // The window gradient, top to bottom, behind the options with 16 around them.
    const QColor top = image.pixelColor(40, 14);
    const QColor bottom = image.pixelColor(40, popover->height() - 4);
    const QColor topColor = VimoTheme::backgroundTop().dark;
    const QColor bottomColor = VimoTheme::backgroundBottom().dark;
    EXPECT_LT(distance(top, topColor), distance(top, bottomColor));
    EXPECT_LT(distance(bottom, bottomColor), distance(bottom, topColor));
    QWidget* options = popover->findChild<QWidget*>();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->geometry().left(), 16);
    EXPECT_EQ(popover->width() - options->geometry().right() - 1, 16);

    // Its dismissal clears the state; the pill opens it again.
    popover->close();
    EXPECT_FALSE(view->model().showViewOptions());
    QTest::mouseClick(&pill, Qt::LeftButton);
    EXPECT_NE(view->viewOptionsPopover(), nullptr);
}

// What the X server shows of an open popover, where its shape lets it show (outside, transparent).
QImage shownPopover(QWidget& popover)
{
    QImage shot = popover.screen()->grabWindow(popover.winId()).toImage().convertToFormat(QImage::Format_ARGB32);
    const QRegion shape = popover.mask();
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (!shape.contains(QPoint(x, y)))
                shot.setPixel(x, y, 0);
        }
    }
    return shot;
}

using HomeViewOnAWindowSystem = OnAWindowSystem<HomeViewTest>;

// The appearance switches while the popover is open (an automatic day/night switch): the
// popover, options included, is drawn at once as one opened in the new appearance.
TEST_F(HomeViewOnAWindowSystem, AnOpenPopoverFollowsTheAppearanceAsAFreshOneShowsIt)
{
    MacHomeView::Neighbours withOptions = neighbours();
    withOptions.makeViewOptions = [this](std::function<void()> onReorder) {
        return new MacViewOptions(domains, appearance, std::move(onReorder));
    };
    MacHomeView view(MacHomeView::Services{domains, appearance, clock, feedback, loginItem, widgets}, withOptions);
    view.resize(720, 900);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.windowHandle()));
    PaintedButton& pill = view.homeContent()->viewPill();
    const auto openPopover = [&]() -> QWidget* {
        QTest::mouseClick(&pill, Qt::LeftButton);
        QWidget* popover = view.viewOptionsPopover();
        if (popover && !QTest::qWaitForWindowExposed(popover->windowHandle()))
            return nullptr;
        return popover;
    };
    // What it shows once two looks in a row agree (it is drawn).
    const auto settledShot = [](QWidget& popover) {
        QImage shot;
        QImage previous;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                previous = std::exchange(shot, shownPopover(popover));
                return !shot.isNull() && shot == previous;
            },
            5'000));
        return shot;
    };

    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::light ? "dark to light" : "light to dark");
        const ColorScheme before = scheme == ColorScheme::light ? ColorScheme::dark : ColorScheme::light;
        appearance.set(scheme);
        QWidget* fresh = openPopover();
        ASSERT_NE(fresh, nullptr);
        const QImage freshShot = settledShot(*fresh);
        fresh->close();
        QCoreApplication::processEvents();

        appearance.set(before);
        QWidget* open = openPopover();
        ASSERT_NE(open, nullptr);
        settledShot(*open);
        appearance.set(scheme);
        QImage shown;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                shown = shownPopover(*open);
                return shown == freshShot;
            },
            5'000))
            << differingPixels(shown, freshShot) << " pixels differ from a popover opened afresh";
        open->close();
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace vimo

namespace vimo {
namespace {

class HundredDevicesTest : public HomeViewTest {
protected:
    HundredDevicesTest()
    {
        data.mainDevices.clear();
        for (int i = 0; i < 100; ++i)
            data.mainDevices.push_back(
                reading(QStringLiteral("d%1").arg(i), DeviceType::iPhone, QStringLiteral("Phone %1").arg(i)));
    }

    // New readings for every device, and the saved order turned around.
    void updateStore()
    {
        QStringList reversed;
        for (DeviceSnapshot& device : data.mainDevices) {
            device.batteryLevel = (device.batteryLevel + 37) % 100;
            device.updatedAt += 60;
            reversed.prepend(device.id);
        }
        domains.standard().setValue(QString::fromLatin1(kSavedDeviceOrderKey), reversed.join(u','));
    }
};

using HundredDevicesOnAWindowSystem = OnAWindowSystem<HundredDevicesTest>;

// A store update gives the cells their devices' new readings and places: it makes no cell, leaves
// none behind, and a device shown before and after keeps its cell. Turned around, the list shows
// other devices in the same cells.
TEST_F(HundredDevicesTest, AStoreUpdateMovesTheCellsWithoutMakingOrDroppingAny)
{
    auto view = makeView();
    DeviceGrid& grid = view->homeContent()->mainGrid();
    const auto cellsByDevice = [&grid] {
        std::map<QString, QPointer<DeviceCell>> cells;
        for (const QPointer<DeviceCell>& cell : grid.cells())
            cells.emplace(cell->device().id, cell);
        return cells;
    };
    const std::map<QString, QPointer<DeviceCell>> before = cellsByDevice();
    ASSERT_GE(before.size(), 12u);
    ASSERT_LT(before.size(), 100u) << "a cell for every device";
    const std::set<DeviceCell*> made(grid.cells().begin(), grid.cells().end());
    const QRect firstPlace = before.at(QStringLiteral("d0"))->geometry();

    // New readings, and the second device first.
    for (DeviceSnapshot& device : data.mainDevices)
        device.batteryLevel = (device.batteryLevel + 37) % 100;
    domains.standard().setValue(QString::fromLatin1(kSavedDeviceOrderKey), QStringLiteral("d1"));
    view->refresh();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::map<QString, QPointer<DeviceCell>> after = cellsByDevice();
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [id, cell] : after) {
        EXPECT_TRUE(made.contains(cell.data())) << id.toStdString() << " has a new cell";
        if (before.contains(id)) {
            EXPECT_EQ(cell, before.at(id)) << id.toStdString() << " changed cells";
        }
    }
    EXPECT_EQ(grid.findChildren<DeviceCell*>().size(), qsizetype(grid.cells().size())) << "a cell was left behind";
    EXPECT_EQ(after.at(QStringLiteral("d1"))->geometry(), firstPlace) << "the cells moved to their new places";
    EXPECT_EQ(after.at(QStringLiteral("d1"))->device().batteryLevel, (60 + 37) % 100);

    updateStore();
    view->refresh();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(grid.cells().size(), before.size());
    for (const QPointer<DeviceCell>& cell : grid.cells())
        EXPECT_TRUE(made.contains(cell.data())) << cell->device().id.toStdString() << " has a new cell";
    EXPECT_EQ(grid.findChildren<DeviceCell*>().size(), qsizetype(grid.cells().size()));
    EXPECT_EQ(grid.cells().front()->device().id, QStringLiteral("d99"));
    EXPECT_EQ(grid.cells().front()->geometry(), firstPlace);
}

// A style sheet anywhere above the cards keeps its resolved rules for every card it styles,
// kilobytes each, which a long list of devices turns into megabytes held at rest. The content
// still lets the window's gradient show through.
TEST_F(HundredDevicesTest, TheCardsCarryNoStyleSheetStateAndTheContentStaysTransparent)
{
    auto view = makeView();
    HomeContent& content = *view->homeContent();
    ASSERT_FALSE(content.mainGrid().cells().empty());
    int styledBySheet = 0;
    for (const QWidget* widget : content.findChildren<QWidget*>()) {
        if (QLatin1String(widget->style()->metaObject()->className()) == QLatin1String("QStyleSheetStyle"))
            ++styledBySheet;
    }
    EXPECT_EQ(styledBySheet, 0);
    EXPECT_FALSE(content.autoFillBackground());
    EXPECT_FALSE(content.parentWidget()->autoFillBackground());
}

// Scrolled through to the middle of a long list, at rest the window keeps pictures only of the
// cards that show: those kept ready above and below give theirs back and are drawn again once
// they come into view, as they were.
TEST_F(HundredDevicesTest, AtRestOnlyTheCardsInViewKeepTheirPictures)
{
    auto view = makeView(QSize(720, 700));
    QScrollBar* bar = view->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    DeviceGrid& grid = view->homeContent()->mainGrid();
    const QImage atTheTop = view->grab().toImage();
    for (int value = 0; value <= bar->maximum() / 2; value += 120) {
        bar->setValue(value);
        view->grab();
    }
    const auto heldOutOfView = [&] {
        int held = 0;
        const QRect shown = partInView(grid);
        for (const QPointer<DeviceCell>& cell : grid.cells())
            held += cell && cell->holdsPicture() && !cell->pictureRect().intersects(shown) ? 1 : 0;
        return held;
    };
    ASSERT_GT(heldOutOfView(), 0) << "no card was kept ready out of view";

    QMetaObject::invokeMethod(&view->backgroundRelease(), "timeout");
    EXPECT_EQ(heldOutOfView(), 0);
    int heldInView = 0;
    for (const QPointer<DeviceCell>& cell : grid.cells())
        heldInView += cell && cell->holdsPicture() ? 1 : 0;
    EXPECT_GT(heldInView, 0) << "the cards in view were dropped too";

    bar->setValue(0);
    // Cells given other devices on the way lie in another stacking order: overlapping glows may
    // blend a rounding step apart.
    EXPECT_EQ(differingPixels(view->grab().toImage(), atTheTop, 2), 0);
}

// A drag runs its own event loop only on a window system: offscreen this test skips, and the
// app_drags_on_x_server test runs it on a private X server.
TEST_F(HundredDevicesOnAWindowSystem, ARealDragSurvivesTheStoreDroppingTheDraggedCard)
{
    auto view = makeView();
    view->model().beginReorder();
    view->refresh();
    DeviceGrid& grid = view->homeContent()->mainGrid();
    QPointer<DeviceCell> dragged = grid.cells()[0];
    QPointer<DeviceCell> target = grid.cells()[1];
    QWindow* window = view->windowHandle();
    ASSERT_NE(window, nullptr);
    const auto sendMouse = [&](QEvent::Type type, const QPoint& windowPos, Qt::MouseButtons buttons) {
        QMouseEvent event(type, windowPos, window->mapToGlobal(windowPos), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    };

    QStringList steps;
    // Inside the drag's own event loop: over another card, then a store update that drops the
    // dragged device and turns the rest around, another move, and the drop.
    QTimer::singleShot(0, view.get(), [&] {
        steps << QStringLiteral("in the drag");
        sendMouse(QEvent::MouseMove, target->mapTo(view.get(), target->rect().center()), Qt::LeftButton);
        data.mainDevices.erase(data.mainDevices.begin());
        updateStore();
        view->refresh();
        steps << QStringLiteral("updated");
        const QPointer<DeviceCell> other = grid.cells()[5];
        sendMouse(QEvent::MouseMove, other->mapTo(view.get(), other->rect().center()), Qt::LeftButton);
        sendMouse(QEvent::MouseButtonRelease, other->mapTo(view.get(), other->rect().center()), Qt::NoButton);
    });
    dragFrom(*view, *dragged);

    EXPECT_EQ(steps, (QStringList{QStringLiteral("in the drag"), QStringLiteral("updated")}));
    // One for the card moved over the first card it entered, one for the order turned around
    // meanwhile; over the third card the dragged device was gone, so nothing moved.
    EXPECT_EQ(feedback.selections, 2);
    EXPECT_FALSE(view->model().draggingID()) << "nothing is dragged once the drag is over";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dragged.isNull()) << "the dropped device's cell goes once the drag is over";
    ASSERT_FALSE(grid.cells().empty());
    EXPECT_EQ(grid.findChildren<DeviceCell*>().size(), qsizetype(grid.cells().size()));
}

} // namespace
} // namespace vimo

namespace vimo {
namespace {

class HomeWindowTest : public HomeViewTest {
protected:
    MacHomeWindow window{[this] {
        return new MacHomeView(
            MacHomeView::Services{domains, appearance, clock, feedback, loginItem, widgets}, neighbours());
    }};

    MacHomeView& open()
    {
        window.present();
        QCoreApplication::processEvents();
        return *window.content();
    }

    // Closes the window and lets every deferred deletion run; the content must be gone.
    void closeAndSettle(const QPointer<MacHomeView>& content)
    {
        window.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.content(), nullptr);
        EXPECT_TRUE(content.isNull()) << "the content outlived its window";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a popup stayed open";
    }
};

using HomeWindowOnAWindowSystem = OnAWindowSystem<HomeWindowTest>;

TEST_F(HomeWindowTest, ClosingWithThePopoverAMenuOrAnAnimationUnderWayLeavesNothingBehind)
{
    setWindowAnimationsEnabled(true);
    struct Case {
        const char* what;
        bool popup;
        std::function<void(MacHomeView&)> start;
    };
    const Case cases[] = {
        {"the popover", true,
            [](MacHomeView& view) { QTest::mouseClick(&view.homeContent()->viewPill(), Qt::LeftButton); }},
        {"a card's menu", true,
            [](MacHomeView& view) {
                DeviceCell* cell = view.homeContent()->mainGrid().cells()[0];
                QContextMenuEvent event(
                    QContextMenuEvent::Mouse, cell->rect().center(), cell->mapToGlobal(cell->rect().center()));
                QCoreApplication::sendEvent(cell, &event);
            }},
        {"a switch of screens", false,
            [](MacHomeView& view) {
                view.model().select(QStringLiteral("p2"));
                view.refresh();
                EXPECT_TRUE(view.screenHost().isTransitioning());
            }},
        {"a change of density", false,
            [this](MacHomeView& view) {
                domains.standard().setValue(QString::fromLatin1(kHomeLayoutKey), QStringLiteral("mini"));
                view.refresh();
                EXPECT_EQ(view.homeContent()->transition().state(), QAbstractAnimation::Running);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        domains.standard().removeValue(QString::fromLatin1(kHomeLayoutKey));
        MacHomeView& view = open();
        c.start(view);
        EXPECT_EQ(QApplication::activePopupWidget() != nullptr, c.popup);
        closeAndSettle(&view);
    }
    // And it opens again afresh.
    EXPECT_EQ(open().model().screen(), MacHomeViewModel::Screen::home);
}

// See HundredDevicesOnAWindowSystem.ARealDragSurvivesTheStoreDroppingTheDraggedCard.
TEST_F(HomeWindowOnAWindowSystem, ClosingMidDragLeavesNothingBehind)
{
    MacHomeView& view = open();
    view.model().beginReorder();
    view.refresh();
    QPointer<DeviceCell> dragged = view.homeContent()->mainGrid().cells()[0];
    QPointer<MacHomeView> content = &view;
    bool closedInDrag = false;
    QTimer::singleShot(0, &window, [&] {
        closedInDrag = DeviceCell::isDragRunning();
        window.close();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(window.windowHandle(), &escape);
    });
    const QPoint start = dragged->rect().center();
    QTest::mousePress(dragged, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(dragged, start + QPoint(QApplication::startDragDistance() + 10, 0));
    EXPECT_TRUE(closedInDrag);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(content.isNull());
    EXPECT_TRUE(dragged.isNull());
    EXPECT_FALSE(open().model().reordering());
}

TEST_F(HomeViewTest, GarbageInTheLookKeysAndTheSavedOrderDrawsTheDefaultsAndIsKept)
{
    const QString lookKeys[] = {QString::fromLatin1(kHomeLayoutKey), QString::fromLatin1(kCardStyleKey),
        QString::fromLatin1(kIndicatorKey), QString::fromLatin1(kPaletteKey)};
    const QString orderKey = QString::fromLatin1(kSavedDeviceOrderKey);
    struct Case {
        DefaultsValue garbage;
        QString firstCard; // with the garbage as the saved order too
    };
    const Case cases[] = {
        {QStringLiteral("Glass"), QStringLiteral("p1")},
        {QStringLiteral("<b>tiles</b>\n"), QStringLiteral("p1")},
        {QString(10'000, u'z'), QStringLiteral("p1")},
        {QStringLiteral(",,p3,,p3,unknown,"), QStringLiteral("p3")},
        {qint64(42), QStringLiteral("p1")},
        {true, QStringLiteral("p1")},
        {3.5, QStringLiteral("p1")},
        {QByteArray("\xff\x00\x01", 3), QStringLiteral("p1")},
        {QStringList{QStringLiteral("mini"), QStringLiteral("p2")}, QStringLiteral("p1")},
    };
    auto reference = makeView();
    const QRect tile = reference->homeContent()->mainGrid().cells()[0]->geometry();
    for (const Case& c : cases) {
        for (const QString& key : lookKeys)
            domains.standard().setValue(key, c.garbage);
        domains.standard().setValue(orderKey, c.garbage);
        auto view = makeView();
        const auto& cells = view->homeContent()->mainGrid().cells();
        ASSERT_EQ(cells.size(), 3u);
        EXPECT_EQ(cells[0]->geometry(), tile) << "not drawn as tiles";
        EXPECT_EQ(cells[0]->device().id, c.firstCard);
        view->grab();
        for (const QString& key : lookKeys)
            EXPECT_EQ(domains.standard().value(key), c.garbage) << key.toStdString() << " was written back";
        EXPECT_EQ(domains.standard().value(orderKey), c.garbage);
    }
}

TEST_F(HomeViewTest, MarkupAndTenThousandCharacterTextsAreShownPlainAndCut)
{
    data.thisMac->name = QString(10'000, u'M');
    data.mainDevices[0].name = QStringLiteral("<b>Bold</b><img src=x>");
    data.mainDevices[1].name = QString(10'000, u'W') + QStringLiteral("\n<i>end</i>");
    data.statusText = QString(10'000, u'S') + QStringLiteral("<b>");
    auto view = makeView();
    HomeContent& home = *view->homeContent();
    const auto& cells = home.mainGrid().cells();
    EXPECT_TRUE(cells[0]->accessibleName().startsWith(QStringLiteral("<b>Bold</b><img src=x>"))) << "markup obeyed";
    EXPECT_FALSE(cells[1]->accessibleName().contains(u'\n'));
    EXPECT_EQ(cells[1]->geometry().size(), cells[2]->geometry().size()) << "a long name stretched its card";
    EXPECT_EQ(home.thisMacCard().size(),
        QSize(int(ThisMacCard::kWidth), int(ThisMacCard::kHeight)).grownBy(VimoGlassCardFrame::room()));

    // The status line stays in its column: the dot is still drawn beside the cut text.
    const QImage image = view->grab().toImage();
    const QRect button = placeIn(home.syncButton(), *view);
    EXPECT_TRUE(showsColor(
        image, QRect(button.left() - 250, button.top(), 240, button.height()), VimoTheme::chargingGreen().dark, 12));
}

} // namespace
} // namespace vimo

namespace vimo {
namespace {

TEST_F(HomeViewTest, TheScrollBarLiesOverThePaddingAndTakesNoWidth)
{
    auto tall = makeView(QSize(720, 1400));
    auto low = makeView(QSize(720, 560));
    auto* area = qobject_cast<HomeScrollArea*>(low->currentScreen());
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(qobject_cast<HomeScrollArea*>(tall->currentScreen())->indicator().isVisible());
    ASSERT_TRUE(area->indicator().isVisible());
    EXPECT_EQ(low->homeContent()->mainGrid().width(), tall->homeContent()->mainGrid().width())
        << "the cards regroup when the content outgrows the window";
    const QRect bar = placeIn(area->indicator(), *low);
    EXPECT_GE(bar.left(), placeIn(*low->homeContent()->mainGrid().cells()[2], *low).right()) << "the bar covers a card";

    // The wheel scrolls as ever, and the bar follows; driving the bar scrolls the content.
    QWheelEvent wheel(QPointF(100, 100), area->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area->viewport(), &wheel);
    EXPECT_GT(area->indicator().value(), 0);
    area->indicator().setValue(area->indicator().maximum());
    EXPECT_LT(low->homeContent()->mapTo(low.get(), QPoint()).y(), 0);
    EXPECT_EQ(area->verticalScrollBar()->value(), area->indicator().value());
}

} // namespace
} // namespace vimo

namespace vimo {
namespace {

TEST(FirstWindowSize, FitsTheScreensFreeAreaButNeverBelowTheMinimum)
{
    struct Case {
        QRect available;
        QSize expected;
    };
    const Case cases[] = {
        {QRect(0, 0, 1920, 1050), QSize(720, 820)},
        {QRect(0, 27, 1024, 613), QSize(720, 613)},
        {QRect(0, 0, 600, 560), QSize(600, 560)},
        {QRect(0, 0, 480, 400), QSize(520, 520)},
        {QRect(), QSize(720, 820)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstWindowSize(c.available), c.expected) << c.available.width() << "x" << c.available.height();
}

} // namespace
} // namespace vimo

namespace vimo {
namespace {

using test::pixelsNear;

// The home window's own controls in both appearances: a thin scroll bar that leaves the
// background showing, and the card menu with its symbols and a red Remove on the window's colour.
TEST_F(HomeViewTest, TheScrollBarAndTheCardMenuAreDrawnInTheWindowsColours)
{
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        appearance.set(scheme);
        auto view = makeView(QSize(720, 560));
        auto* area = qobject_cast<HomeScrollArea*>(view->currentScreen());
        ASSERT_NE(area, nullptr);
        KitScrollBar& bar = area->indicator();
        ASSERT_TRUE(bar.isVisible());
        EXPECT_LE(bar.width(), KitScrollBar::kExtent);

        // The bar over the background: below its thumb (scrolled to the top) the window shows
        // through unchanged; the thumb is in the foreground's colour.
        const QRect place(bar.mapTo(view.get(), QPoint()), bar.size());
        const QImage shot = view->grab(place).toImage();
        bar.hide();
        const QImage bare = view->grab(place).toImage();
        bar.show();
        const QRect belowThumb(0, shot.height() - 20, shot.width(), 20);
        EXPECT_EQ(shot.copy(belowThumb), bare.copy(belowThumb)) << "the bar paints a strip";
        const QColor thumb = shot.pixelColor(shot.width() / 2, 12);
        const QColor backdrop = bare.pixelColor(bare.width() / 2, 12);
        EXPECT_EQ(qGray(thumb.rgb()) > qGray(backdrop.rgb()) + 10, scheme == ColorScheme::dark)
            << "no thumb in the foreground's colour";
        EXPECT_EQ(qGray(thumb.rgb()) < qGray(backdrop.rgb()) - 10, scheme == ColorScheme::light)
            << "no thumb in the foreground's colour";

        // The card menu.
        DeviceCell* cell = view->homeContent()->mainGrid().cells()[0];
        QContextMenuEvent event(
            QContextMenuEvent::Mouse, cell->rect().center(), cell->mapToGlobal(cell->rect().center()));
        QCoreApplication::sendEvent(cell, &event);
        auto* menu = qobject_cast<KitMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "not the window's menu";
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(KitMenu::symbol(items[0]), QStringLiteral("hand.draw"));
        EXPECT_EQ(KitMenu::role(items[0]), KitMenu::Role::normal);
        EXPECT_EQ(KitMenu::symbol(items[1]), QStringLiteral("trash"));
        EXPECT_EQ(KitMenu::role(items[1]), KitMenu::Role::destructive);
        const QImage picture = menu->grab().toImage();
        const QColor panel = VimoTheme::backgroundMiddle().resolved(scheme);
        EXPECT_GT(pixelsNear(picture, panel, 12), picture.width() * picture.height() / 2)
            << "not on the window's colour";
        const QImage removeRow = picture.copy(menu->actionGeometry(items[1]));
        const QImage orderRow = picture.copy(menu->actionGeometry(items[0]));
        const QColor red = VimoTheme::lowRed().resolved(scheme);
        EXPECT_GT(pixelsNear(removeRow, red, 60), 20) << "Remove is not red";
        EXPECT_EQ(pixelsNear(orderRow, red, 60), 0);
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
} // namespace vimo

namespace vimo {
namespace {

// Counts the paint events of the widgets it watches.
class PaintCounter final : public QObject {
public:
    int paints = 0;

    void watch(const QWidget& parent)
    {
        for (QWidget* child : parent.findChildren<QWidget*>())
            child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

int cardRenders(const DeviceGrid& grid)
{
    int renders = 0;
    for (const QPointer<DeviceCell>& cell : grid.cells())
        renders += cell ? cell->cardRenders() : 0;
    return renders;
}

// Each card is drawn once for what it shows: a store update with the same readings paints
// nothing, scrolling copies the pictures, and a changed reading draws only its own card again.
TEST_F(HomeViewTest, ACardIsDrawnOnceForWhatItShows)
{
    for (int i = 0; i < 12; ++i)
        data.mainDevices.push_back(
            reading(QStringLiteral("m%1").arg(i), DeviceType::iPad, QStringLiteral("Tablet %1").arg(i), i * 7));
    auto view = makeView(QSize(720, 700));
    HomeContent& home = *view->homeContent();
    DeviceGrid& grid = home.mainGrid();
    QCoreApplication::processEvents();
    const int drawn = cardRenders(grid);
    ASSERT_GT(drawn, 0);
    PaintCounter counter;
    counter.watch(grid);
    grid.installEventFilter(&counter);
    home.thisMacCard().installEventFilter(&counter);

    // The heartbeat: the same readings, a little later, this computer's read anew.
    clock.advance(30);
    data.thisMac->updatedAt += 30;
    view->refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0) << "an update that changes nothing repaints the cards";
    EXPECT_EQ(cardRenders(grid), drawn);

    // Scrolling shows more cards and copies the ones already drawn.
    auto* area = qobject_cast<QScrollArea*>(view->currentScreen());
    ASSERT_NE(area, nullptr);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    const int afterScroll = cardRenders(grid);
    area->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(cardRenders(grid), afterScroll) << "scrolling back and forth draws the cards again";

    // One reading changes: its card alone is drawn again.
    data.mainDevices[0].batteryLevel = 5;
    view->refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(cardRenders(grid), afterScroll + 1);
}

// The grid copies each card's kept picture: what it shows is what drawing the cards afresh, one
// over the other in order, shows, in either list (the other list's cards fade as one).
TEST_F(HomeViewTest, TheCopiedCardsLookLikeCardsDrawnAfresh)
{
    const DeviceList devices{reading(QStringLiteral("a"), DeviceType::iPhone, QStringLiteral("Phone"), 8),
        reading(QStringLiteral("b"), DeviceType::iPad, QStringLiteral("Tablet"), 64),
        reading(QStringLiteral("c"), DeviceType::appleWatch, QStringLiteral("Watch"), 100)};
    const DeviceCardLook cards{IndicatorStyle::ring, CardStyle::glass, VimoPalette::vimo};
    for (const bool isOther : {false, true}) {
        SCOPED_TRACE(isOther ? "other list" : "main list");
        MacHomeViewModel model(
            domains.standard(), feedback, {}, [](double, const std::function<void()>& change) { change(); });
        DeviceGrid grid(model, isOther);
        const HomeLook look{HomeLayout::tiles, cards, ColorScheme::dark, {}, kNow};
        grid.resize(560, 1);
        grid.setDevices(devices, look);
        grid.resize(grid.width(), grid.heightForWidth(grid.width()));
        ASSERT_EQ(grid.cells().size(), 3u) << "a grid on its own shows all its cards";

        const auto copied = [&] {
            QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            // The grid alone, without the window background it would get as a top-level widget.
            grid.render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        const QImage first = copied();
        QImage fresh(grid.size(), QImage::Format_ARGB32_Premultiplied);
        fresh.fill(Qt::transparent);
        QPainter painter(&fresh);
        painter.setOpacity(isOther ? 0.8 : 1.0);
        for (const QPointer<DeviceCell>& cell : grid.cells()) {
            ASSERT_TRUE(cell);
            const QRect room = cell->geometry().marginsAdded(VimoGlassCardFrame::room());
            QImage layer(room.size(), QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            QPainter card(&layer);
            card.setRenderHint(QPainter::Antialiasing);
            DeviceTileCard(cell->device(), cards, false, std::nullopt, kNow)
                .paint(card, QRectF(layer.rect()).marginsRemoved(VimoGlassCardFrame::room()), ColorScheme::dark);
            card.end();
            painter.drawImage(room.topLeft(), layer);
        }
        painter.end();
        EXPECT_EQ(first, fresh);
        EXPECT_EQ(copied(), fresh) << "a second copy differs from the first";
    }
}

} // namespace
} // namespace vimo
