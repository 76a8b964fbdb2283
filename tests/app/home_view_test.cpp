#include "app/home/mac_home_window.h"
#include "app/home/painted_button.h"
#include "model/device_order.h"
#include "model/look_keys.h"
#include "tests/app/home_view_fixture.h"
#include "ui_kit/vimo_theme.h"

#include <QTest>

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
    EXPECT_EQ(home->mainGrid().cells()[0]->mapTo(home, QPoint()).x(), home->thisMacCard().mapTo(home, QPoint()).x() + 20);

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
        return new MacHomeView(MacHomeView::Services{domains, appearance, clock, feedback, loginItem, widgets},
                               neighbours());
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
    vimo.save(QStringLiteral("home_view_vimo.png")); // kept in the build folder to look at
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
