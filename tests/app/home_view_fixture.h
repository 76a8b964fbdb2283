#pragma once

#include "app/home/device_grid.h"
#include "app/home/home_content.h"
#include "app/home/home_motion.h"
#include "app/home/mac_home_view.h"
#include "model/device_order.h"
#include "platform/clock/clock.h"
#include "tests/fakes/fake_appearance.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_login_item_service.h"
#include "tests/fakes/fake_sensory_feedback.h"
#include "tests/fakes/fake_widget_center.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/device_builder.h"
#include "tests/support/pixel_probes.h"
#include "ui_kit/widgets/vimo_glass_card_frame.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace vimo {

// The home window's content over fakes, offscreen, with every animation off unless a test turns
// them on.
inline constexpr TimePoint kNow = 800'000'000;

inline DeviceSnapshot reading(const QString& id, DeviceType type, const QString& name, qint64 level = 60)
{
    return test::device(id, kNow - 30, level, type, name);
}

using test::differingPixels;
using test::showsColor;
// The largest difference of two colours in one channel.
inline int distance(const QColor& a, const QColor& b)
{
    return test::channelDistance(a, b);
}

class HomeViewTest : public ::testing::Test {
protected:
    HomeViewTest() { setWindowAnimationsEnabled(false); }
    ~HomeViewTest() override { setWindowAnimationsEnabled(false); }

    test::FakeUserDefaultsDomains domains;
    test::FakeAppearance appearance{ColorScheme::dark};
    test::FakeClock clock{kNow};
    test::FakeSensoryFeedback feedback;
    test::FakeLoginItemService loginItem;
    test::FakeWidgetCenter widgets;
    HomeData data{reading(QStringLiteral("mac"), DeviceType::mac, QStringLiteral("Studio")),
        {reading(QStringLiteral("p1"), DeviceType::iPhone, QStringLiteral("Phone")),
            reading(QStringLiteral("p2"), DeviceType::iPad, QStringLiteral("Tablet")),
            reading(QStringLiteral("p3"), DeviceType::appleWatch, QStringLiteral("Watch"))},
        {reading(QStringLiteral("o1"), DeviceType::airPods, QStringLiteral("Car Kit"))},
        QStringLiteral("Synced • 5 devices"), false};
    QStringList detailsOpened;
    int syncs = 0;
    QStringList removed;

    MacHomeView::Neighbours neighbours()
    {
        MacHomeView::Neighbours n;
        // As the store does: both lists in home order, the saved order first.
        n.homeData = [this](const QString& savedOrder) {
            HomeData shown = data;
            shown.mainDevices = orderedDevices(data.mainDevices, savedOrder, kNow);
            shown.otherDevices = orderedDevices(data.otherDevices, savedOrder, kNow);
            return shown;
        };
        n.actions = {[this] { ++syncs; }, [this](const DeviceSnapshot& d) { removed << d.id; }};
        n.makeDetails = [this](const QString& id, std::function<void()> onClose) {
            detailsOpened << id;
            auto* screen = new QLabel(id);
            auto* escape = new QShortcut(QKeySequence::Cancel, screen);
            escape->setContext(Qt::WindowShortcut);
            QObject::connect(escape, &QShortcut::activated, screen, onClose);
            return screen;
        };
        n.makeViewOptions = [](const std::function<void()>&) {
            auto* options = new QWidget;
            options->setFixedHeight(120);
            return options;
        };
        n.makeRemoteCard = [this] { return makeRemoteCard(); };
        return n;
    }

    // A stand-in remote-control card that is drawn like the real one: a glass card frame with
    // the room for its shadows around a 248-high card.
    QWidget* makeRemoteCard()
    {
        auto* card = new VimoGlassCardFrame(
            VimoGlassCard{26, VimoTheme::blue(), 0.1, VimoCardEdge::top, CardStyle::glass}, domains, appearance);
        card->setFixedHeight(248 + card->contentsMargins().top() + card->contentsMargins().bottom());
        return card;
    }

    // Presses on cell and moves past the drag distance: on a window system QDrag::exec then runs
    // its own event loop until a release ends it. Escape ends it after 5 s, so that a test never
    // hangs.
    static void dragFrom(MacHomeView& view, QWidget& cell)
    {
        QTimer::singleShot(5000, &view, [&view] {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(view.windowHandle(), &escape);
        });
        const QPoint start = cell.rect().center();
        QTest::mousePress(&cell, Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(&cell, start + QPoint(QApplication::startDragDistance() + 10, 0));
    }

    std::unique_ptr<MacHomeView> makeView(QSize size = QSize(720, 900))
    {
        auto view = std::make_unique<MacHomeView>(
            MacHomeView::Services{domains, appearance, clock, feedback, loginItem, widgets}, neighbours());
        view->resize(size);
        view->show();
        QCoreApplication::processEvents();
        return view;
    }
};

// A fixture whose tests need a window system (a real drag loop, or what the X server itself shows):
// they skip offscreen, and the app_drags_on_x_server entry runs every fixture named
// *OnAWindowSystem on a private X server. A test that also runs offscreen uses AlsoOnAWindowSystem.
template <typename Base> class OnAWindowSystem : public Base {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "no window system offscreen";
        Base::SetUp();
    }
};

} // namespace vimo
