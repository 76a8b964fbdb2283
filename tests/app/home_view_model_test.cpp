#include "app/home/home_derivations.h"
#include "app/home/launch_at_login_switch.h"
#include "app/home/mac_home_view_model.h"
#include "model/device_order.h"
#include "model/device_texts.h"
#include "tests/fakes/fake_login_item_service.h"
#include "tests/fakes/fake_sensory_feedback.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/device_builder.h"
#include "ui_kit/grid_rule.h"
#include "ui_kit/vimo_theme.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vimo {
namespace {

TEST(HomeDerivations, StoredDensityIsComparedExactly)
{
    struct Case {
        const char* stored;
        HomeLayout layout;
        qreal dragWidth;
    };
    const Case cases[] = {
        {"list", HomeLayout::list, 320},
        {"tiles", HomeLayout::tiles, 170},
        {"mini", HomeLayout::mini, 116},
        {"Tiles", HomeLayout::tiles, 170},
        {"grid", HomeLayout::tiles, 170},
        {"", HomeLayout::tiles, 170},
        {"LIST", HomeLayout::tiles, 170},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(homeLayout(QString::fromLatin1(c.stored)), c.layout) << c.stored;
        EXPECT_EQ(dragPreviewWidth(homeLayout(QString::fromLatin1(c.stored))), c.dragWidth) << c.stored;
    }
}

TEST(HomeDerivations, GridRowsTakeTheRuleLimitedToTheDevicesAndALastShortRow)
{
    const double spacing = MacHomeViewModel::kGridSpacing;
    // Four tile columns fit in this width by the grid rule.
    const double fourTiles = 4 * VimoTheme::minimumColumnWidth(HomeLayout::tiles) + 3 * spacing;
    struct Case {
        int devices;
        double width;
        HomeLayout layout;
        GridShape expected;
    };
    const std::vector<Case> cases{
        {10, fourTiles, HomeLayout::tiles, {4, {4, 4, 2}}},
        {2, fourTiles, HomeLayout::tiles, {2, {2}}},
        {7, 0, HomeLayout::tiles, {1, {1, 1, 1, 1, 1, 1, 1}}},
        {0, fourTiles, HomeLayout::tiles, {1, {}}},
        {3, -5, HomeLayout::mini, {1, {1, 1, 1}}},
        {1, std::numeric_limits<double>::quiet_NaN(), HomeLayout::list, {1, {1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gridShape(c.devices, c.width, spacing, c.layout), c.expected) << c.devices << " at " << c.width;

    // The same devices in mini give more columns than in tiles; a narrow list gives one.
    EXPECT_GT(gridShape(10, fourTiles, spacing, HomeLayout::mini).columns,
        gridShape(10, fourTiles, spacing, HomeLayout::tiles).columns);
    EXPECT_EQ(gridShape(10, 300, spacing, HomeLayout::list).columns, 1);
}

TEST(HomeDerivations, HeaderColoursFollowThePaletteOnlyWhileSyncingAndTheDotIsRedWithAProblem)
{
    struct Case {
        VimoPalette palette;
        bool syncing;
        bool problem;
        QColor dotDark;
        QColor buttonDark;
    };
    const Case cases[] = {
        {VimoPalette::vimo, true, false, VimoTheme::blue().dark, VimoTheme::blue().dark},
        {VimoPalette::sunset, true, false, VimoTheme::hexColor(0xFF7A59), VimoTheme::hexColor(0xFF7A59)},
        {VimoPalette::graphite, true, false, VimoTheme::hexColor(0xA9B4CC), VimoTheme::hexColor(0xA9B4CC)},
        {VimoPalette::vimo, false, false, VimoTheme::chargingGreen().dark,
            VimoTheme::accent(VimoPalette::vimo).base.dark},
        {VimoPalette::ocean, false, false, VimoTheme::chargingGreen().dark,
            VimoTheme::accent(VimoPalette::ocean).base.dark},
        {VimoPalette::vimo, false, true, VimoTheme::lowRed().dark, VimoTheme::accent(VimoPalette::vimo).base.dark},
        {VimoPalette::sunset, true, true, VimoTheme::lowRed().dark, VimoTheme::hexColor(0xFF7A59)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statusDotColor(c.syncing, c.problem, c.palette).dark, c.dotDark) << toString(c.palette).toStdString();
        EXPECT_EQ(syncButtonColor(c.syncing, c.palette).dark, c.buttonDark) << toString(c.palette).toStdString();
    }
}

TEST(HomeDerivations, ThisComputersStateRowPrefersTheDetail)
{
    DeviceSnapshot mac = test::device(QStringLiteral("mac"), 0, -5, DeviceType::mac, QStringLiteral("Studio"));
    mac.batteryState = DeviceBatteryState::full;
    mac.detail = QStringLiteral("Power adapter");
    EXPECT_EQ(stateSymbolName(mac.batteryState), QStringLiteral("battery.100"));
    EXPECT_EQ(stateRowText(mac), QStringLiteral("Power adapter"));
    mac.detail.reset();
    EXPECT_EQ(stateRowText(mac), QStringLiteral("On Power"));
    EXPECT_EQ(stateSymbolName(DeviceBatteryState::charging), QStringLiteral("bolt.fill"));
    EXPECT_EQ(stateSymbolName(DeviceBatteryState::unplugged), QStringLiteral("battery.50"));
    EXPECT_EQ(stateSymbolName(DeviceBatteryState::unknown), QStringLiteral("questionmark.circle"));
}

TEST(HomeDerivations, WobbleSeedsAreNeverNegative)
{
    for (const QString& id : {QString(), QStringLiteral("a"), QStringLiteral("audio-001122334455"), QString(300, u'x')})
        EXPECT_GE(wobbleSeed(id), 0);
    EXPECT_NE(wobbleSeed(QStringLiteral("a")), wobbleSeed(QStringLiteral("b")));
}

class MacHomeViewModelTest : public ::testing::Test {
protected:
    test::InMemoryUserDefaults standard;
    test::FakeSensoryFeedback feedback;
    std::vector<double> animations;
    int syncs = 0;
    QStringList removed;
    MacHomeViewModel model{standard, feedback,
        {[this] { ++syncs; }, [this](const DeviceSnapshot& d) { removed << d.id; }},
        [this](double seconds, const std::function<void()>& change) {
            animations.push_back(seconds);
            change();
        }};
};

TEST_F(MacHomeViewModelTest, TheDetailsScreenWinsOverTheSettingsPage)
{
    using Screen = MacHomeViewModel::Screen;
    EXPECT_EQ(model.screen(), Screen::home);
    model.setShowDiagnostics(true);
    EXPECT_EQ(model.screen(), Screen::diagnostics);
    model.select(QStringLiteral("phone"));
    EXPECT_EQ(model.screen(), Screen::details);
    model.closeDetails();
    EXPECT_EQ(model.screen(), Screen::diagnostics);
    model.reorderFromDiagnostics();
    EXPECT_EQ(model.screen(), Screen::home);
    EXPECT_TRUE(model.reordering());
    EXPECT_EQ(animations, (std::vector<double>{0.25, 0.25, 0.25, 0.25}));
}

TEST_F(MacHomeViewModelTest, ReorderModeAndThePopover)
{
    model.toggleViewOptions();
    EXPECT_TRUE(model.showViewOptions());
    EXPECT_TRUE(animations.empty()) << "the pill toggles without animation";
    model.reorderFromOptions();
    EXPECT_FALSE(model.showViewOptions());
    EXPECT_TRUE(model.reordering());
    EXPECT_EQ(animations, std::vector<double>{0.2});

    const DeviceSnapshot phone = test::device(QStringLiteral("phone"));
    auto item = model.startDrag(phone);
    EXPECT_EQ(item->text(), QStringLiteral("phone"));
    EXPECT_EQ(model.draggingID(), std::optional<QString>(QStringLiteral("phone")));
    model.endReorder();
    EXPECT_FALSE(model.reordering());
    EXPECT_FALSE(model.draggingID());
}

TEST_F(MacHomeViewModelTest, DragFeedbackAndStaleDragIds)
{
    const DeviceSnapshot a = test::device(QStringLiteral("a"));
    const DeviceSnapshot b = test::device(QStringLiteral("b"));
    const DeviceList list{a, b};
    model.beginReorder();

    model.startDrag(a);
    EXPECT_EQ(feedback.impacts, 1);
    // Dragging over b moves a there and saves the order: one selection feedback.
    model.dragEnteredCard(b, list);
    EXPECT_EQ(standard.string(QString::fromLatin1(kSavedDeviceOrderKey)), QStringLiteral("b,a"));
    EXPECT_EQ(feedback.selections, 1);

    model.dropOnCard(b, list);
    EXPECT_FALSE(model.draggingID());
    model.startDrag(a);
    EXPECT_EQ(feedback.impacts, 2);
    // A drag that ends off every card leaves nothing dragged once it is over.
    model.dragEnded();
    EXPECT_FALSE(model.draggingID());
    model.startDrag(b);
    EXPECT_EQ(feedback.impacts, 3);
    model.dropOnGrid();
    EXPECT_FALSE(model.draggingID());

    // An order changed outside reorder mode gives no feedback.
    model.endReorder();
    standard.setValue(QString::fromLatin1(kSavedDeviceOrderKey), QStringLiteral("a,b"));
    EXPECT_EQ(feedback.selections, 1);
}

TEST_F(MacHomeViewModelTest, SyncAndRemoveReachTheStoreAndStateChangesAreAnnounced)
{
    QSignalSpy changed(&model, &MacHomeViewModel::changed);
    model.syncNow();
    EXPECT_EQ(syncs, 1);
    model.removeDevice(test::device(QStringLiteral("old")));
    EXPECT_EQ(removed, QStringList{QStringLiteral("old")});
    model.setGridWidth(400);
    model.setGridWidth(400);
    model.toggleOtherAccessories();
    EXPECT_TRUE(model.showMinorDevices());
    EXPECT_EQ(changed.count(), 2);
}

TEST(LaunchAtLogin, TheFirstLaunchWritesTheFlagBeforeRegisteringAndNeverRetries)
{
    test::InMemoryUserDefaults standard;
    test::FakeLoginItemService item;
    item.failRegister = true;
    enableLaunchAtLoginOnce(standard, item);
    EXPECT_EQ(standard.boolean(QStringLiteral("autoLaunchConfigured")), true);
    EXPECT_EQ(item.calls, QStringList{QStringLiteral("register")});
    item.failRegister = false;
    enableLaunchAtLoginOnce(standard, item);
    EXPECT_EQ(item.calls.size(), 1);
}

// Preferences that cannot keep the flag (unreadable, or a full disk) would have every start
// register again what the user may have switched off: nothing is registered until the flag is kept.
TEST(LaunchAtLogin, NothingIsRegisteredWhileTheFlagCannotBeKept)
{
    test::InMemoryUserDefaults standard;
    test::FakeLoginItemService item;
    standard.failWrites = true;
    enableLaunchAtLoginOnce(standard, item);
    enableLaunchAtLoginOnce(standard, item);
    EXPECT_TRUE(item.calls.isEmpty());
    standard.failWrites = false;
    enableLaunchAtLoginOnce(standard, item);
    EXPECT_EQ(item.calls, QStringList{QStringLiteral("register")});
}

TEST(LaunchAtLogin, AFailedChangePutsTheSwitchBackAndAppliesTheCorrectionOnce)
{
    struct Case {
        LoginItemStatus status;
        bool failRegister;
        bool failUnregister;
        bool move;
        bool settled;
        QStringList calls;
    };
    const Case cases[] = {
        {LoginItemStatus::notRegistered, false, false, true, true, {QStringLiteral("register")}},
        // Approval required: the register fails, the status stays off, the correction unregisters.
        {LoginItemStatus::requiresApproval, true, false, true, false,
            {QStringLiteral("register"), QStringLiteral("unregister")}},
        {LoginItemStatus::enabled, false, true, false, true,
            {QStringLiteral("unregister"), QStringLiteral("register")}},
    };
    for (const Case& c : cases) {
        test::FakeLoginItemService item;
        item.current = c.status;
        item.failRegister = c.failRegister;
        item.failUnregister = c.failUnregister;
        LaunchAtLoginSwitch toggle(item);
        toggle.setOn(c.move);
        QCoreApplication::processEvents();
        EXPECT_EQ(toggle.isOn(), c.settled);
        EXPECT_EQ(item.calls, c.calls);
    }
}

} // namespace
} // namespace vimo
