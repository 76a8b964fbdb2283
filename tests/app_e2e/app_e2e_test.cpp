// One run of the built application on an X server of its own, in private folders, with the demo
// devices: looked at and driven from outside, as a person and a window manager would.
#include "app/home/home_painting.h"
#include "platform/clock/clock.h"
#include "platform/cloud/sqlite_cloud_database.h"
#include "platform/core/build_settings.h"
#include "platform/defaults/json_file_user_defaults.h"
#include "platform/text/localized.h"
#include "tests/app_e2e/home_probes.h"
#include "tests/support/cloud_seed.h"
#include "tests/support/device_builder.h"
#include "tests/support/pixel_probes.h"
#include "tests/support/private_desktop.h"
#include "tests/support/process_stat.h"
#include "tests/support/required_service.h"
#include "tests/support/x_display_client.h"
#include "ui_kit/widgets/keyboard_access.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <X11/keysym.h>

#include <functional>

namespace vimo {
namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// Generous: a sanitizer build on a slow, busy machine.
constexpr int kPatience = 90'000;

// The screenshots stay beside the test program.
QString screenshotPath(const QString& step)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("app_e2e_%1.png").arg(step));
}

class ApplicationOnX : public ::testing::Test {
protected:
    explicit ApplicationOnX(QSize screen = QSize(1280, 1024)) : desktop(screen) { }

    void SetUp() override
    {
        VIMO_REQUIRE_SERVICE(desktop.isRunning(), "Xvfb or dbus-daemon");
        ASSERT_TRUE(x.isOpen());
        ASSERT_TRUE(home.isValid());
        application.setProcessChannelMode(QProcess::MergedChannels);
    }

    void TearDown() override
    {
        if (application.state() != QProcess::NotRunning) {
            application.kill();
            application.waitForFinished(kPatience);
        }
        if (HasFailure())
            std::cout << "The application printed:\n" << application.readAll().toStdString() << std::endl;
    }

    void launch(QProcess& process) const
    {
        process.setProcessEnvironment(desktop.environment(home.path()));
        process.start(QStringLiteral(VIMO_APPLICATION), {QStringLiteral("-VimoScreenshots")});
    }

    // A run with the user's own devices: those that the cloud file at cloudPath holds.
    void launchWithCloud(QProcess& process, const QString& cloudPath) const
    {
        QProcessEnvironment environment = desktop.environment(home.path());
        environment.insert(QString::fromLatin1(SqliteCloudDatabase::kPathVariable), cloudPath);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VIMO_APPLICATION), QStringList());
    }

    // The single-instance sockets the application left in its runtime folder: a run that ended
    // through its clean-up leaves none.
    QStringList leftSockets() const
    {
        return QDir(home.filePath(QStringLiteral("xdg_runtime_dir")))
            .entryList({QStringLiteral("*.socket")}, QDir::System | QDir::Files | QDir::Hidden);
    }

    // Waits until the application's window is shown, painted and still (two captures alike), and
    // the probe passes on it; saves that screenshot (or the last one seen) as step.
    using Probe = std::function<AssertionResult(const test::HomeWindowProbes&)>;
    AssertionResult waitForScreen(const QString& step, const Probe& probe)
    {
        AssertionResult last = AssertionFailure() << "the window never showed";
        QImage previous;
        const bool shown = QTest::qWaitFor(
            [&] {
                window = x.topLevelWindow(application.processId());
                shot = x.capture(window);
                const bool still = !test::isBlank(shot) && shot == previous;
                previous = shot;
                if (!still)
                    return false;
                last = probe(test::HomeWindowProbes(shot));
                return bool(last);
            },
            kPatience);
        shot.save(screenshotPath(step));
        if (!shown)
            return last << " (see " << screenshotPath(step).toStdString() << ")";
        return AssertionSuccess();
    }

    test::PrivateDesktop desktop;
    test::XDisplayClient x{desktop.displayName()};
    QTemporaryDir home;
    QProcess application;
    test::XWindowId window = 0;
    QImage shot;
};

TEST_F(ApplicationOnX, ShowsHomeOpensDetailsAndSettingsStaysAliveWhenClosedComesBackAndQuitsWithControlQ)
{
    launch(application);
    ASSERT_TRUE(application.waitForStarted(kPatience)) << application.errorString().toStdString();

    // The home window: background, this computer's card, the remote-control card and a tile.
    ASSERT_TRUE(waitForScreen(QStringLiteral("1_home"), [](const auto& probes) { return probes.home(); }));
    const std::optional<QPoint> tile = test::HomeWindowProbes(shot).firstTileTarget();
    ASSERT_TRUE(tile);

    // A click on the phone's card opens its details; Escape goes back home. The window took the
    // keyboard itself when it was shown.
    x.click(window, *tile);
    ASSERT_TRUE(waitForScreen(QStringLiteral("2_details"), [](const auto& probes) {
        const AssertionResult background = probes.background();
        return background ? probes.phoneDetails() : background;
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.focusedWindow() == window; }, kPatience))
        << "the window has no keyboard focus";
    x.pressKey(XK_Escape);
    ASSERT_TRUE(waitForScreen(QStringLiteral("3_home_again"), [](const auto& probes) { return probes.home(); }));

    // The same for the settings page, opened from the header.
    x.click(window, test::HomeWindowProbes(shot).settingsButton());
    ASSERT_TRUE(waitForScreen(QStringLiteral("4_settings"), [](const auto& probes) { return probes.settingsPage(); }));
    x.pressKey(XK_Escape);
    ASSERT_TRUE(waitForScreen(QStringLiteral("5_home_again"), [](const auto& probes) { return probes.home(); }));

    // Closing the window (as a window manager asks) leaves the application running, waiting.
    x.requestClose(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !x.isViewable(window); }, kPatience)) << "the window did not close";
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::processState(application.processId()) == 'S'; }, kPatience));
    EXPECT_EQ(application.state(), QProcess::Running);

    // A second launch hands over to the first, which shows its window again, and ends with 0.
    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    launch(second);
    ASSERT_TRUE(second.waitForFinished(kPatience));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    ASSERT_TRUE(waitForScreen(QStringLiteral("6_reopened"), [](const auto& probes) { return probes.home(); }));
    EXPECT_EQ(application.state(), QProcess::Running);

    // Ctrl+Q, typed into the window with the pointer on it, quits with 0.
    x.movePointer(window, QPoint(shot.width() / 2, shot.height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.focusedWindow() == window; }, kPatience))
        << "the window that came back has no keyboard focus";
    x.pressKey(XK_q, {XK_Control_L});
    ASSERT_TRUE(application.waitForFinished(kPatience)) << "Ctrl+Q did not quit";
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(application.exitCode(), 0);
}

// How many pixels of area show the kit's focus mark.
int markPixels(const QImage& shot, const QRect& area)
{
    return test::pixelsNear(shot, focusMarkColor(), 24, area);
}

// The keyboard alone, as a person without a mouse uses it, with real keys on the X server: a click
// marks nothing and Space then presses nothing; Tab moves a visible mark from control to control
// until it is on "Settings", where Space opens the page; Escape goes back. Ctrl+W closes the window
// as its close button does; the application runs on.
TEST_F(ApplicationOnX, TabMarksWhatSpacePressesAClickMarksNothingAndControlWClosesOnlyTheWindow)
{
    launch(application);
    ASSERT_TRUE(application.waitForStarted(kPatience)) << application.errorString().toStdString();
    ASSERT_TRUE(waitForScreen(QStringLiteral("keys_1_home"), [](const auto& probes) { return probes.home(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.focusedWindow() == window; }, kPatience))
        << "the window has no keyboard focus";
    const test::HomeWindowProbes probes(shot);
    const QRect sync = test::HomeWindowProbes::headerButtonArea(probes.syncButton());
    const QRect settings = test::HomeWindowProbes::headerButtonArea(probes.settingsButton());
    const int unmarked = markPixels(shot, sync) + markPixels(shot, settings);

    // A click on "Sync Now" leaves no mark on it, and Space after it opens nothing.
    x.click(window, probes.syncButton());
    x.pressKey(XK_space);
    ASSERT_TRUE(waitForScreen(QStringLiteral("keys_2_clicked"), [](const auto& probes) { return probes.home(); }));
    EXPECT_LE(markPixels(shot, sync), unmarked) << "a click left a focus mark";

    // Tab until "Settings" shows the mark (Space before it would have pressed an unseen control).
    bool marked = false;
    for (int tab = 0; tab < 12 && !marked; ++tab) {
        x.pressKey(XK_Tab);
        const QImage before = shot;
        ASSERT_TRUE(waitForScreen(QStringLiteral("keys_3_tab"), [&](const auto&) {
            return shot != before ? AssertionSuccess() : AssertionFailure() << "Tab moved no mark";
        }));
        marked = markPixels(shot, settings) > unmarked + 40;
    }
    ASSERT_TRUE(marked) << "Tab never marked \"Settings\"";
    x.pressKey(XK_space);
    ASSERT_TRUE(
        waitForScreen(QStringLiteral("keys_4_settings"), [](const auto& probes) { return probes.settingsPage(); }));
    x.pressKey(XK_Escape);
    ASSERT_TRUE(waitForScreen(QStringLiteral("keys_5_home_again"), [](const auto& probes) { return probes.home(); }));

    // Handled in order: once Ctrl+W has closed the window, the keys before it were handled too.
    x.pressKey(XK_w, {XK_Control_L});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !x.isViewable(window); }, kPatience)) << "Ctrl+W did not close the window";
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::processState(application.processId()) == 'S'; }, kPatience));
    EXPECT_EQ(application.state(), QProcess::Running);
    EXPECT_EQ(x.viewableWindows(application.processId()), 0) << "a key opened a window";
}

// Six phones (two rows of tiles) and two accessories whose names tell no kind ("Other accessories").
DeviceList phonesAndTwoAccessories()
{
    const TimePoint now = SystemClock().now();
    DeviceList devices;
    for (int i = 0; i < 6; ++i)
        devices.append(test::device(QStringLiteral("phone-%1").arg(i), now, 40 + i * 9, DeviceType::iPhone,
            QStringLiteral("Phone %1").arg(i + 1)));
    devices.append(
        test::device(QStringLiteral("speaker"), now, 70, DeviceType::airPods, QStringLiteral("Party Speaker")));
    devices.append(test::device(QStringLiteral("car"), now, 35, DeviceType::airPods, QStringLiteral("Car Kit")));
    return devices;
}

// How many pixels differ clearly from their left neighbour: a card's texts and ring give many, the
// window's smooth gradient none.
int detailPixels(const QImage& image, const QRect& band)
{
    int count = 0;
    const QRect area = band.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left() + 1; x <= area.right(); ++x) {
            const QColor a = image.pixelColor(x - 1, y), b = image.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 60)
                ++count;
        }
    }
    return count;
}

// 300 devices of the user's own: the page keys move the list a page at a time, End reaches its
// bottom and Home its top again, with no click before them.
TEST_F(ApplicationOnX, ThePageKeysScrollALongList)
{
    const QString cloud = home.filePath(QStringLiteral("cloud.sqlite"));
    const TimePoint now = SystemClock().now();
    DeviceList devices;
    for (int i = 0; i < 300; ++i)
        devices.append(test::device(QStringLiteral("phone-%1").arg(i), now, 20 + i % 80, DeviceType::iPhone,
            QStringLiteral("Phone %1").arg(i + 1)));
    test::writeCloudDevices(cloud, devices);
    launchWithCloud(application, cloud);
    ASSERT_TRUE(application.waitForStarted(kPatience)) << application.errorString().toStdString();
    ASSERT_TRUE(waitForScreen(QStringLiteral("pages_1_top"), [this](const auto&) {
        const int details = detailPixels(shot, QRect(24, 420, shot.width() - 48, 200));
        return details > 1'000 ? AssertionSuccess() : AssertionFailure() << "no tiles yet";
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.focusedWindow() == window; }, kPatience));
    const QImage top = shot;

    // Alike but for a reading's age redrawn meanwhile; moved when most of the window changed.
    const auto alike
        = [](const QImage& a, const QImage& b) { return test::differingPixels(a, b, 8) < a.width() * a.height() / 50; };
    std::vector<QImage> pages{top};
    for (int page = 1; page <= 2; ++page) {
        x.pressKey(XK_Next);
        ASSERT_TRUE(waitForScreen(QStringLiteral("pages_2_down"), [&](const auto&) {
            return !alike(shot, pages.back()) ? AssertionSuccess() : AssertionFailure() << "Page Down did not move";
        }));
        pages.push_back(shot);
    }
    x.pressKey(XK_Prior);
    ASSERT_TRUE(waitForScreen(QStringLiteral("pages_3_up"), [&](const auto&) {
        return alike(shot, pages[1]) ? AssertionSuccess() : AssertionFailure() << "Page Up did not go back a page";
    }));
    x.pressKey(XK_End);
    ASSERT_TRUE(waitForScreen(QStringLiteral("pages_4_end"), [&](const auto&) {
        return !alike(shot, pages[1]) && !alike(shot, pages[2]) ? AssertionSuccess()
                                                                : AssertionFailure() << "End did not reach the bottom";
    }));
    x.pressKey(XK_Home);
    ASSERT_TRUE(waitForScreen(QStringLiteral("pages_5_home"), [&](const auto&) {
        return alike(shot, top) ? AssertionSuccess() : AssertionFailure() << "Home did not bring back the top";
    }));
}

class ApplicationOnASmallScreen : public ApplicationOnX {
protected:
    ApplicationOnASmallScreen() : ApplicationOnX(QSize(1024, 640)) { }
};

TEST_F(ApplicationOnASmallScreen, TheWindowFitsTheScreenScrollsAndOpensTheOtherAccessoriesUnderTheMainGrid)
{
    const QString cloud = home.filePath(QStringLiteral("cloud.sqlite"));
    test::writeCloudDevices(cloud, phonesAndTwoAccessories());
    launchWithCloud(application, cloud);
    ASSERT_TRUE(application.waitForStarted(kPatience)) << application.errorString().toStdString();
    // Once the devices came from the cloud file: tiles below the top row.
    ASSERT_TRUE(waitForScreen(QStringLiteral("small_1_home"), [this](const auto&) {
        const int details = detailPixels(shot, QRect(24, 420, shot.width() - 48, 200));
        if (details > 1'000)
            return AssertionSuccess();
        return AssertionFailure() << "no tiles under the top row (" << details << " detailed pixels)";
    }));

    // The first size fits the screen.
    const QRect place = x.geometry(window);
    EXPECT_LE(place.height(), 640) << "the window is taller than the screen";
    EXPECT_LE(place.width(), 1024);
    EXPECT_GE(place.height(), 520);

    // The wheel brings the bottom of the content into view, and the cards are there.
    const QPoint middle(place.width() / 2, place.height() / 2);
    const QImage top = shot;
    x.scroll(window, middle, 40);
    ASSERT_TRUE(waitForScreen(QStringLiteral("small_2_scrolled"), [&](const auto&) {
        return shot != top ? AssertionSuccess() : AssertionFailure() << "the wheel does not scroll";
    }));

    // At the bottom: the other accessories' header above the launch-at-login switch. A click
    // opens the section under it: the header stays where it is (its chevron turns) and the
    // accessories' tiles follow below; nothing moves over the phones' tiles.
    const QString switchLabel = localized(u"Launch at login (keeps this Mac in sync)");
    const int switchTop = place.height() - 24 - int(launchSwitchSize(switchLabel).height());
    const int headerHeight = int(otherAccessoriesHeaderHeight());
    const int headerTop = switchTop - 14 - headerHeight;
    const QRect headerText(24, headerTop, place.width() / 2, headerHeight);
    const QRect chevron(place.width() - 24 - 50, headerTop, 50, headerHeight);
    const QImage closed = shot;
    // The switch's lower half: the glows of the cards above reach into its upper part.
    const QSizeF switchSize = launchSwitchSize(switchLabel);
    const QRect switchBand(int(place.width() - switchSize.width()) / 2, switchTop + int(switchSize.height()) / 2,
        int(switchSize.width()), int(switchSize.height()) / 2);
    const QImage switchAtTheBottom = shot.copy(switchBand);
    x.click(window, headerText.center());
    ASSERT_TRUE(waitForScreen(QStringLiteral("small_3_other_accessories"), [&](const auto&) {
        if (shot.copy(chevron) == closed.copy(chevron))
            return AssertionFailure() << "the header did not open";
        if (shot.copy(headerText) != closed.copy(headerText))
            return AssertionFailure() << "the header moved";
        return AssertionSuccess();
    }));
    const QImage opened = shot;
    x.scroll(window, middle, 40);
    ASSERT_TRUE(waitForScreen(QStringLiteral("small_4_other_accessories_scrolled"), [&](const auto&) {
        if (shot == opened)
            return AssertionFailure() << "the opened section does not scroll";
        if (shot.copy(switchBand) != switchAtTheBottom)
            return AssertionFailure() << "the switch is not at the bottom";
        return AssertionSuccess();
    }));
    // Scrolled to the end, the accessories' tiles end right above the switch (their names and
    // states there), at once: not only after a store update has laid the window out again.
    EXPECT_GT(detailPixels(shot, QRect(24, switchTop - 14 - 70, place.width() - 48, 30)), 100)
        << "no tiles above the switch";
}

// Preferences too large to read, as an earlier version could leave them, may hold this computer's
// id: the window shows all the same, and so does the settings page; SIGTERM ends the application.
TEST_F(ApplicationOnX, PreferencesThatCannotBeReadStillShowTheWindowAndEndOnSigterm)
{
    const QString preferences = home.filePath(
        QStringLiteral("xdg_config_home/%1/%2")
            .arg(QString::fromLatin1(build::bundleId), QString::fromLatin1(JsonFileUserDefaults::kFileName)));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(preferences).path()));
    QFile big(preferences);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(JsonFileUserDefaults::kMaxFileBytes + 1));
    big.close();

    launchWithCloud(application, home.filePath(QStringLiteral("cloud.sqlite")));
    ASSERT_TRUE(application.waitForStarted(kPatience)) << application.errorString().toStdString();
    ASSERT_TRUE(
        waitForScreen(QStringLiteral("unreadable_1_home"), [](const auto& probes) { return probes.background(); }));
    const QImage home = shot;
    x.click(window, test::HomeWindowProbes(shot).settingsButton());
    // Without this computer's card the home screen passes for the settings page: it must change.
    ASSERT_TRUE(waitForScreen(QStringLiteral("unreadable_2_settings"), [&](const auto& probes) {
        return shot == home ? AssertionFailure() << "the settings page did not open" : probes.settingsPage();
    }));

    ::kill(pid_t(application.processId()), SIGTERM);
    ASSERT_TRUE(application.waitForFinished(kPatience)) << "SIGTERM did not end the application";
    EXPECT_EQ(application.exitCode(), 0);
    EXPECT_EQ(QFileInfo(preferences).size(), JsonFileUserDefaults::kMaxFileBytes + 1);
}

TEST_F(ApplicationOnX, EachQuitSignalEndsTheApplicationThroughItsCleanUp)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        launch(run);
        ASSERT_TRUE(run.waitForStarted(kPatience));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const test::XWindowId shown = x.topLevelWindow(run.processId());
                return shown && !test::isBlank(x.capture(shown));
            },
            kPatience))
            << "the window never showed";
        ASSERT_FALSE(leftSockets().isEmpty()) << "no instance socket to look for";

        ::kill(pid_t(run.processId()), signalNumber);
        ASSERT_TRUE(run.waitForFinished(kPatience)) << "the signal did not end the application";
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << run.readAll().toStdString();
        EXPECT_EQ(run.exitCode(), 0);
        EXPECT_TRUE(leftSockets().isEmpty()) << "the clean-up did not run";
    }
}

} // namespace
} // namespace vimo
