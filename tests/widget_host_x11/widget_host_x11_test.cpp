// The host's widgets as windows on a real X server: where they land when restored, added, resized
// and when the screens change, read back from the window system.
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_timers.h"
#include "tests/support/required_service.h"
#include "tests/support/x_display_client.h"
#include "tests/widget_host/colour_plugin.h"
#include "widget_host/widget_geometry.h"
#include "widget_host/widget_host.h"
#include "widget_host/widget_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>

namespace vimo::test {
extern QString xDisplayName;
}

namespace vimo {
namespace {

class WidgetsOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        VIMO_REQUIRE_SERVICE(!test::xDisplayName.isEmpty(), "Xvfb");
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        x = std::make_unique<test::XDisplayClient>(test::xDisplayName);
        ASSERT_TRUE(x->isOpen());
        screen = QGuiApplication::primaryScreen()->availableGeometry();
    }

    void TearDown() override
    {
        host.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // screens: the screens the host is told of; the X server's own when empty.
    void startHost(std::function<QList<QRect>()> screens = {})
    {
        host = std::make_unique<WidgetHost>(
            WidgetHost::Services{plugin, store, clock, timers, [] { return ColorScheme::dark; },
                dir.filePath(QStringLiteral("group")), QStringLiteral("true"), std::move(screens)});
    }

    static QList<WidgetWindow*> windows()
    {
        QList<WidgetWindow*> shown;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* widget = qobject_cast<WidgetWindow*>(window); widget && widget->isVisible())
                shown.append(widget);
        }
        return shown;
    }

    // Where the X server has each shown widget, once all are mapped where the host put them.
    QList<QRect> placesOnX() const
    {
        QList<QRect> places;
        const bool settled = QTest::qWaitFor([&] {
            places.clear();
            for (const WidgetWindow* window : windows()) {
                const QRect onX = x->geometry(window->winId());
                if (!x->isViewable(window->winId()) || onX != window->geometry())
                    return false;
                places.append(onX);
            }
            return true;
        });
        return settled ? places : QList<QRect>();
    }

    QRect screen;
    std::unique_ptr<test::XDisplayClient> x;
    QTemporaryDir dir;
    ColourPlugin plugin;
    PlacedWidgetStore store{dir.filePath(QStringLiteral("widgets"))};
    test::FakeClock clock{0};
    test::FakeTimers timers{clock};
    std::unique_ptr<WidgetHost> host;
};

bool noneOverlap(const QList<QRect>& places)
{
    for (qsizetype i = 0; i < places.size(); ++i) {
        for (qsizetype j = i + 1; j < places.size(); ++j) {
            if (places[i].intersects(places[j]))
                return false;
        }
    }
    return true;
}

// Four widgets kept on a monitor that is gone come back whole, none under another; their own
// places stay stored for when the monitor returns.
TEST_F(WidgetsOnX, RestoredWidgetsFromAScreenThatIsGoneLandApart)
{
    const std::pair<const char*, WidgetFamily> kept[] = {{"a", WidgetFamily::systemExtraLarge},
        {"b", WidgetFamily::systemLarge}, {"c", WidgetFamily::systemMedium}, {"d", WidgetFamily::systemSmall}};
    int i = 0;
    for (const auto& [id, family] : kept)
        ASSERT_TRUE(
            store.add({QString::fromLatin1(id), family, screen.topRight() + QPoint(400 + 50 * i, 50 * i++), {}}));
    startHost();
    const QList<QRect> places = placesOnX();
    ASSERT_EQ(places.size(), 4);
    for (const QRect& place : places)
        EXPECT_TRUE(screen.contains(place)) << place.x() << "," << place.y();
    EXPECT_TRUE(noneOverlap(places));
    for (const PlacedWidget& widget : store.load())
        EXPECT_GT(widget.position.x(), screen.right()) << "the stored place was overwritten";
}

// Large to extra large near the screen's corner: the widget moves so that all of it shows.
TEST_F(WidgetsOnX, ASizeChangeNearTheEdgeKeepsTheWidgetWhole)
{
    const QSize large = widgetFamilySize(WidgetFamily::systemLarge);
    const QPoint nearCorner = screen.bottomRight() - QPoint(large.width() + 10, large.height() + 10);
    ASSERT_TRUE(store.add({QStringLiteral("w"), WidgetFamily::systemLarge, nearCorner, {}}));
    startHost();
    ASSERT_EQ(placesOnX(), QList<QRect>{QRect(nearCorner, large)});

    Q_EMIT windows().first()->familyRequested(WidgetFamily::systemExtraLarge);
    ASSERT_TRUE(QTest::qWaitFor([] { return windows().first()->size() == QSize(766, 382); }));
    const QList<QRect> places = placesOnX();
    ASSERT_EQ(places.size(), 1);
    EXPECT_TRUE(screen.contains(places.first())) << places.first().x() << "," << places.first().y();
    EXPECT_EQ(store.load().first().position, places.first().topLeft());
}

// No free spot left for another extra-large widget: each one more goes down from the one added
// just before it (or back to the top left at the screen's edge), never exactly onto another.
TEST_F(WidgetsOnX, NewWidgetsOnAFullScreenCascadeFromTheLastOne)
{
    startHost();
    QList<QPoint> added;
    for (int i = 0; i < 8; ++i) {
        const QList<WidgetWindow*> before = windows();
        host->add(WidgetFamily::systemExtraLarge);
        for (const WidgetWindow* window : windows()) {
            if (!before.contains(window))
                added.append(window->pos());
        }
    }
    ASSERT_EQ(added.size(), 8);
    for (qsizetype i = 3; i < added.size(); ++i) {
        const QPoint next = added[i - 1] + QPoint(32, 32);
        if (screen.contains(QRect(next, widgetFamilySize(WidgetFamily::systemExtraLarge)))) {
            EXPECT_EQ(added[i], next) << i;
        }
    }
    const QList<QRect> places = placesOnX();
    ASSERT_EQ(places.size(), 8);
    QList<QPoint> corners;
    for (const QRect& place : places) {
        EXPECT_TRUE(screen.contains(place)) << place.x() << "," << place.y();
        EXPECT_FALSE(corners.contains(place.topLeft())) << place.x() << "," << place.y();
        corners.append(place.topLeft());
    }
}

// A second screen unplugged while the host runs, then plugged in again: its widget comes onto the
// first screen beside the other one, then goes back to its own place.
TEST_F(WidgetsOnX, WidgetsFollowTheScreensWhileTheHostRuns)
{
    const QRect second(screen.right() + 1, 0, 1280, 800);
    QList<QRect> screens{screen, second};
    const QPoint own = second.topLeft() + QPoint(100, 100);
    ASSERT_TRUE(store.add({QStringLiteral("a"), WidgetFamily::systemLarge, screen.topLeft() + QPoint(50, 50), {}}));
    ASSERT_TRUE(store.add({QStringLiteral("b"), WidgetFamily::systemLarge, own, {}}));
    startHost([&] { return screens; });
    QList<QRect> places = placesOnX();
    ASSERT_EQ(places.size(), 2);
    EXPECT_TRUE(places.contains(QRect(own, widgetFamilySize(WidgetFamily::systemLarge))));

    screens = {screen};
    host->screensChanged();
    places = placesOnX();
    ASSERT_EQ(places.size(), 2);
    for (const QRect& place : places)
        EXPECT_TRUE(screen.contains(place)) << place.x() << "," << place.y();
    EXPECT_TRUE(noneOverlap(places));

    screens = {screen, second};
    host->screensChanged();
    EXPECT_TRUE(placesOnX().contains(QRect(own, widgetFamilySize(WidgetFamily::systemLarge))));
}

} // namespace
} // namespace vimo
