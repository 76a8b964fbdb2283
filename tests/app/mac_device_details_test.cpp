#include "app/accessory_type_picker.h"
#include "app/mac_device_details_view.h"
#include "app/symbol_text_button.h"
#include "app/text_line_label.h"
#include "model/accessory_type_overrides.h"
#include "tests/app/fake_device_list.h"
#include "tests/fakes/fake_appearance.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/device_builder.h"
#include "tests/support/pixel_probes.h"
#include "tests/support/printers.h"
#include "ui_kit/device_styles.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/kit_text.h"
#include "ui_kit/widgets/back_button.h"
#include "ui_kit/widgets/vimo_battery_indicator_widget.h"
#include "ui_kit/widgets/vimo_glass_card_frame.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLayout>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <limits>

namespace vimo {
namespace {

constexpr TimePoint kNow = 800'000'000;

class DetailsTest : public ::testing::Test {
protected:
    test::FakeDeviceList store;
    test::FakeUserDefaultsDomains domains;
    test::FakeClock clock{kNow};
    int closes = 0;

    std::unique_ptr<MacDeviceDetailsModel> model(const QString& id)
    {
        return std::make_unique<MacDeviceDetailsModel>(store, domains, clock, id, [this] { ++closes; });
    }

    // Shows one device and gives its details as the screen words them.
    DeviceDetails detailsOf(const DeviceSnapshot& device)
    {
        store.set({device});
        const auto screen = model(device.id);
        EXPECT_TRUE(screen->details().has_value());
        return screen->details().value_or(DeviceDetails{});
    }

    static DeviceSnapshot phone(double age = 10, qint64 level = 50)
    {
        return test::device(QStringLiteral("P1"), kNow - age, level, DeviceType::iPhone, QStringLiteral("Sam's phone"));
    }

    static DeviceSnapshot accessory(const QString& name)
    {
        return test::device(QStringLiteral("A1"), kNow - 10, 70, DeviceType::airPods, name);
    }
};

TEST_F(DetailsTest, FreshnessRowNamesTheTierOfTheAge)
{
    struct Case {
        double age;
        const char* symbol;
        const char* text;
    };
    const Case cases[] = {
        {419, "dot.radiowaves.left.and.right", "Live • updated 6m ago"},
        {420, "checkmark.circle.fill", "Fresh • updated 7m ago"},
        {1'800, "clock.fill", "Stale • updated 30m ago"},
        {10'800, "moon.zzz.fill", "Offline • updated 3h ago"},
        {-600, "dot.radiowaves.left.and.right", "Live • updated just now"},
    };
    for (const Case& c : cases) {
        const DeviceDetails details = detailsOf(phone(c.age));
        EXPECT_EQ(details.freshnessSymbol, QString::fromUtf8(c.symbol)) << c.age;
        EXPECT_EQ(details.freshnessText, QString::fromUtf8(c.text)) << c.age;
    }
    DeviceSnapshot timeless = phone();
    timeless.updatedAt = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(detailsOf(timeless).freshnessSymbol, QStringLiteral("moon.zzz.fill"));
}

TEST_F(DetailsTest, StateRowShowsTheStatusTextBesideTheStatesSymbol)
{
    const std::pair<DeviceBatteryState, const char*> cases[] = {
        {DeviceBatteryState::unplugged, "battery.50"},
        {DeviceBatteryState::charging, "bolt.fill"},
        {DeviceBatteryState::full, "battery.100"},
        {DeviceBatteryState::unknown, "questionmark.circle"},
    };
    for (const auto& [state, symbol] : cases) {
        DeviceSnapshot device = phone(2'000);
        device.batteryState = state;
        const DeviceDetails details = detailsOf(device);
        EXPECT_EQ(details.stateSymbol, QString::fromLatin1(symbol));
        EXPECT_EQ(details.statusText, statusText(device, kNow)) << "the status line, with its age";
    }
}

TEST_F(DetailsTest, IndicatorGetsEveryMissingLevelAsMinusOneAndTheStoredKind)
{
    domains.standardDomain.setValue(QString::fromLatin1(kIndicatorKey), QStringLiteral("battery"));
    for (const auto& [level, handed] : {std::pair{std::numeric_limits<qint64>::min(), qint64(-1)},
             std::pair{qint64(-1), qint64(-1)}, std::pair{qint64(101), qint64(101)}}) {
        const VimoBatteryIndicator indicator = detailsOf(phone(10, level)).indicator;
        EXPECT_EQ(indicator.level, handed);
        EXPECT_EQ(indicator.kind, IndicatorStyle::battery);
        EXPECT_EQ(indicator.size, 160);
        EXPECT_EQ(indicator.icon, QStringLiteral("iphone"));
    }
}

TEST_F(DetailsTest, DetailRowsShowWhatTheReadingHoldsVerbatim)
{
    const auto rowsOf = [this](const DeviceSnapshot& device) {
        QStringList shown;
        for (const DeviceDetailRow& row : detailsOf(device).rows)
            shown.append(row.label + u'=' + row.value);
        return shown;
    };
    EXPECT_EQ(rowsOf(phone(120)), (QStringList{"Type=iPhone", "Updated=2m ago"}));

    DeviceSnapshot full = phone(120);
    full.systemVersion = QStringLiteral("<i>17.5</i>");
    full.appVersion = QString();
    EXPECT_EQ(rowsOf(full), (QStringList{"Type=iPhone", "System=<i>17.5</i>", "App version=", "Updated=2m ago"}));

    DeviceSnapshot speaker = accessory(QStringLiteral("Party Speaker"));
    speaker.appVersion = QStringLiteral("2.0");
    EXPECT_EQ(rowsOf(speaker), (QStringList{"Type=AirPods", "App version=2.0", "Updated=10s ago"}));
}

TEST_F(DetailsTest, ThePickerIsForAccessoriesWhoseNameNamesNeitherAirPodsNorBeats)
{
    const std::pair<DeviceSnapshot, bool> cases[] = {
        {accessory(QStringLiteral("Party Speaker")), true},
        {accessory(QStringLiteral("AirPods Pro")), false},
        {accessory(QStringLiteral("Beats Studio")), false},
        {accessory(QStringLiteral("my AIRPODS")), false},
        {phone(), false},
    };
    for (const auto& [device, shown] : cases)
        EXPECT_EQ(detailsOf(device).showsPicker, shown) << device.name.toStdString();

    AccessoryTypeOverrides(domains).setAccessoryTypeOverride(AccessoryType::speaker, QStringLiteral("A1"));
    const DeviceDetails chosen = detailsOf(accessory(QStringLiteral("Party Speaker")));
    EXPECT_TRUE(chosen.showsPicker) << "a choice does not take the picker away";
    EXPECT_EQ(chosen.indicator.icon, QStringLiteral("hifispeaker.fill"));
}

TEST_F(DetailsTest, FindsItsDeviceByTheWholeIdAmongEveryEntry)
{
    DeviceSnapshot own = phone();
    own.id = store.thisComputerID;
    own.type = DeviceType::mac;
    store.set({test::device(QStringLiteral("P1x")), test::device(QStringLiteral("xP1")),
        test::device(QStringLiteral("p1")), own});
    const auto missing = model(QStringLiteral("P1"));
    EXPECT_FALSE(missing->details());
    EXPECT_EQ(missing->title(), QStringLiteral("Device"));
    const auto mine = model(store.thisComputerID);
    ASSERT_TRUE(mine->details());
    EXPECT_EQ(mine->title(), own.name);
}

TEST_F(DetailsTest, FollowsTheStoreOnceAnEventLoopTurnLater)
{
    store.set({phone(10, 40)});
    const auto screen = model(QStringLiteral("P1"));
    QSignalSpy changed(screen.get(), &MacDeviceDetailsModel::changed);
    store.set({phone(5, 41)});
    store.set({phone(1, 42)});
    EXPECT_EQ(screen->details()->device.batteryLevel, 40) << "not yet";
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1) << "two changes, one redraw";
    EXPECT_EQ(screen->details()->device.batteryLevel, 42);

    // Pruned by a sync while open.
    store.set({});
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->details());
    EXPECT_EQ(screen->title(), QStringLiteral("Device"));
    screen->close();
    EXPECT_EQ(closes, 1) << "the back button still works";
}

TEST_F(DetailsTest, LookAndChoiceChangesRedrawTheScreen)
{
    store.set({accessory(QStringLiteral("Party Speaker"))});
    const auto screen = model(QStringLiteral("A1"));
    const DynamicColor before = screen->details()->accent;
    AccessoryTypeOverrides(domains).setAccessoryTypeOverride(AccessoryType::car, QStringLiteral("A1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->details()->indicator.icon, QStringLiteral("car.fill"));
    EXPECT_NE(screen->details()->accent, before);

    domains.standardDomain.setValue(QString::fromLatin1(kIndicatorKey), QStringLiteral("square"));
    domains.standardDomain.setValue(QString::fromLatin1(kPaletteKey), QStringLiteral("neon"));
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->details()->indicator.kind, IndicatorStyle::square);
    EXPECT_EQ(screen->details()->accent, VimoTheme::accessoryStyle(AccessoryType::car, VimoPalette::neon)->base);
}

TEST_F(DetailsTest, RemoveTakesTheDeviceOutThenClosesAndTheLeavingScreenKeepsShowingIt)
{
    store.set({phone(), accessory(QStringLiteral("Party Speaker"))});
    const auto screen = model(QStringLiteral("P1"));
    QSignalSpy changed(screen.get(), &MacDeviceDetailsModel::changed);
    screen->remove();
    ASSERT_EQ(store.removed.size(), 1);
    EXPECT_EQ(store.removed.front(), phone());
    EXPECT_EQ(store.devices().size(), 1);
    EXPECT_EQ(closes, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);
    ASSERT_TRUE(screen->details()) << "no flash of \"Device not found\"";
    EXPECT_EQ(screen->title(), QStringLiteral("Sam's phone"));

    // This computer's own entry stays, and the screen closes all the same.
    DeviceSnapshot own = phone();
    own.id = store.thisComputerID;
    store.set({own});
    model(own.id)->remove();
    EXPECT_EQ(store.devices(), DeviceList{own});
    EXPECT_EQ(closes, 2);
}

// The widget -----------------------------------------------------------------------------------

class DetailsViewTest : public DetailsTest {
protected:
    test::FakeAppearance appearance{ColorScheme::dark};

    std::unique_ptr<MacDeviceDetailsView> view(const QString& id)
    {
        auto screen
            = std::make_unique<MacDeviceDetailsView>(store, domains, appearance, clock, id, [this] { ++closes; });
        screen->resize(520, 700);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        return screen;
    }

    // The card's own rectangle in the screen's content.
    static QRect cardRect(VimoGlassCardFrame& frame)
    {
        return frame.geometry().marginsRemoved(frame.contentsMargins());
    }
};

TEST_F(DetailsViewTest, EscapeAndTheBackButtonLeave)
{
    store.set({phone()});
    const auto screen = view(QStringLiteral("P1"));
    QTest::keyClick(screen.get(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    QTest::mouseClick(&screen->backButton(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(closes, 2);
}

TEST_F(DetailsViewTest, TheRemoveButtonRemovesAndLeaves)
{
    store.set({phone()});
    const auto screen = view(QStringLiteral("P1"));
    QTest::mouseClick(&screen->removeButton(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(store.removed, DeviceList{phone()});
    EXPECT_EQ(closes, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->batteryCard().isVisible());
}

TEST_F(DetailsViewTest, CardsStandSixteenApartAndThePickerSitsBetweenThem)
{
    store.set({accessory(QStringLiteral("Party Speaker"))});
    const auto screen = view(QStringLiteral("A1"));
    ASSERT_NE(screen->picker(), nullptr);
    const QRect battery = cardRect(screen->batteryCard());
    const QRect picker = screen->picker()->geometry().marginsRemoved(screen->picker()->card().contentsMargins());
    const QRect details = cardRect(screen->detailsCard());
    EXPECT_EQ(picker.top() - battery.bottom() - 1, 16);
    EXPECT_EQ(details.top() - picker.bottom() - 1, 16);
    EXPECT_EQ(battery.left(), 24) << "the padding is the card's, not its shadow's";
    EXPECT_EQ(screen->viewport()->width() - 1 - battery.right(), 24);

    // A reading that no longer names a third-party accessory takes the picker away.
    store.set({accessory(QStringLiteral("AirPods Max"))});
    QCoreApplication::processEvents();
    screen->widget()->layout()->activate();
    EXPECT_FALSE(screen->picker()->isVisible());
    EXPECT_EQ(cardRect(screen->detailsCard()).top() - cardRect(screen->batteryCard()).bottom() - 1, 16);
}

TEST_F(DetailsViewTest, OnASmallWindowEveryPartKeepsItsHeightAndTheScreenScrolls)
{
    for (const DeviceSnapshot& device : {phone(), accessory(QStringLiteral("Party Speaker"))}) {
        SCOPED_TRACE(device.name.toStdString());
        store.set({device});
        const auto tall = view(device.id);
        tall->resize(520, 1400);
        const auto small = view(device.id);
        small->resize(520, 520);
        QCoreApplication::processEvents();
        for (MacDeviceDetailsView* screen : {tall.get(), small.get()})
            screen->widget()->layout()->activate();

        EXPECT_EQ(small->batteryCard().height(), tall->batteryCard().height()) << "the battery card is squeezed";
        EXPECT_EQ(small->detailsCard().height(), tall->detailsCard().height());
        if (small->picker() && tall->picker()) {
            EXPECT_EQ(small->picker()->height(), tall->picker()->height());
        }
        const auto* ring = small->batteryCard().findChild<VimoBatteryIndicatorWidget*>();
        ASSERT_NE(ring, nullptr);
        EXPECT_GE(ring->height(), 160) << "the ring is cut";

        // The wheel brings the rest into view.
        ASSERT_GT(small->verticalScrollBar()->maximum(), 0);
        QWheelEvent wheel(QPointF(100, 100), small->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
            QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(small->viewport(), &wheel);
        EXPECT_GT(small->verticalScrollBar()->value(), 0);
    }
}

TEST_F(DetailsViewTest, AnUnknownDeviceSaysSoAndALongDetailScrolls)
{
    const auto missing = view(QStringLiteral("nobody"));
    EXPECT_FALSE(missing->batteryCard().isVisible());
    EXPECT_FALSE(missing->detailsCard().isVisible());

    DeviceSnapshot wordy = phone();
    wordy.detail = QString(10'000, u'x') + QStringLiteral("\n<b>end</b>");
    store.set({wordy});
    const auto screen = view(QStringLiteral("P1"));
    EXPECT_GT(screen->verticalScrollBar()->maximum(), 1'000) << "the detail wraps and the page scrolls";
    EXPECT_LE(screen->widget()->width(), screen->viewport()->width()) << "never wider than the screen";
}

} // namespace
} // namespace vimo

namespace vimo {
namespace {

// The details screen's title cuts a long name as a card does, whatever direction the name is
// written in: the ellipsis ends the name where its reader ends it (for a name in Hebrew or Arabic,
// at the left), not beside its first word. The title is a widget and a card a picture, so the text
// must take its direction from itself rather than from what it is drawn on.
TEST(DetailsTitle, CutsALongNameAsACardDoesInEitherDirection)
{
    test::FakeAppearance appearance{ColorScheme::light};
    const QFont font = textFont(22, QFont::Bold);
    const QSize box(220, 34);
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"left to right", QStringLiteral("Living room speaker by the window")},
        {"Hebrew", QString::fromUtf8("האוזניות של דני בחדר העבודה")},
        {"Arabic", QString::fromUtf8("سماعات الرأس في غرفة المعيشة الكبيرة")},
        {"Hebrew with a Latin word", QString::fromUtf8("הטלפון iPhone של דני בבית")},
        {"short Hebrew", QString::fromUtf8("דני")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextLineLabel title(font, DynamicColor::fixed(Qt::black), appearance);
        title.setText(c.text);
        title.resize(box);
        QPalette white = title.palette();
        white.setColor(QPalette::Window, Qt::white);
        title.setPalette(white);
        title.setAutoFillBackground(true);
        const QImage shown = title.grab().toImage().convertToFormat(QImage::Format_RGB32);

        // As a card draws its name: into its picture.
        QImage card(box, QImage::Format_RGB32);
        card.fill(Qt::white);
        {
            QPainter painter(&card);
            drawFittedLine(painter, QRectF(QPointF(), QSizeF(box)), c.text, font, QBrush(Qt::black), 1,
                Qt::AlignLeft | Qt::AlignVCenter);
        }
        EXPECT_EQ(test::differingPixels(shown, card), 0);
    }
}

} // namespace
} // namespace vimo
