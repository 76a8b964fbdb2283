// Shows a tile, a mini tile, a row, the details screen and the accessory picker in real windows,
// grabs each from the X server, probes a few pixels that prove each was drawn, and saves the
// pictures side by side to the path given. Run by run_on_private_x_server.sh.

#include "app/accessory_type_picker.h"
#include "app/device_row_compact.h"
#include "app/device_tile_card.h"
#include "app/mac_device_details_view.h"
#include "app/symbol_text_button.h"
#include "model/accessory_type_overrides.h"
#include "tests/app/fake_device_list.h"
#include "tests/fakes/fake_appearance.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/device_builder.h"
#include "tests/support/pixel_probes.h"
#include "ui_kit/widgets/back_button.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <cstdio>

namespace vimo {
namespace {

constexpr TimePoint kNow = 800'000'000;
const QColor kWindowBackground(12, 16, 40);

DeviceSnapshot reading(
    const QString& id, const QString& name, DeviceType type, qint64 level, DeviceBatteryState state, double age)
{
    DeviceSnapshot device = test::device(id, kNow - age, level, type, name);
    device.batteryState = state;
    return device;
}

// The three card shapes of the device section, as its cells paint them.
class CardsWindow final : public QWidget {
public:
    static constexpr QRectF kTile{20, 20, 180, 176};
    static constexpr QRectF kMini{220, 20, 150, 128};
    static constexpr QRectF kRow{20, 220, 350, 66};

    CardsWindow(DeviceSnapshot device, const DeviceCardLook& look)
        : m_tile(device, look, false, std::nullopt, kNow),
          m_mini(device, look, true, std::nullopt, kNow),
          m_row(device, look, std::nullopt, kNow)
    {
        setFixedSize(390, 306);
    }

    const DeviceRowCompact& row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kWindowBackground);
        m_tile.paint(painter, kTile, ColorScheme::dark);
        m_mini.paint(painter, kMini, ColorScheme::dark);
        m_row.paint(painter, kRow, ColorScheme::dark);
    }

private:
    DeviceTileCard m_tile;
    DeviceTileCard m_mini;
    DeviceRowCompact m_row;
};

void darken(QWidget& window)
{
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, kWindowBackground);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
}

// The window as the X server holds it.
QImage grabbed(QWidget& window)
{
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

int failures = 0;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

int run(const QString& picturePath)
{
    check(QGuiApplication::platformName() == QLatin1String("xcb"), "runs on an X server");

    test::FakeUserDefaultsDomains domains;
    test::FakeAppearance appearance(ColorScheme::dark);
    const test::FakeClock clock(kNow);
    test::FakeDeviceList store;

    const DeviceSnapshot phone = reading(
        QStringLiteral("P1"), QStringLiteral("Sam's phone"), DeviceType::iPhone, 64, DeviceBatteryState::unplugged, 90);
    DeviceSnapshot speaker = reading(QStringLiteral("A1"), QStringLiteral("Party Speaker"), DeviceType::airPods, 35,
        DeviceBatteryState::charging, 30);
    speaker.detail = QStringLiteral("Connected to this computer");
    speaker.systemVersion = QStringLiteral("4.2");
    store.set({phone, speaker});
    AccessoryTypeOverrides(domains).setAccessoryTypeOverride(AccessoryType::speaker, speaker.id);

    CardsWindow cards(phone, {IndicatorStyle::bar, CardStyle::glass, VimoPalette::vimo});
    int closes = 0;
    MacDeviceDetailsView details(store, domains, appearance, clock, speaker.id, [&] { ++closes; });
    darken(details);
    details.resize(520, 1100);
    AccessoryTypePicker picker(domains, appearance, speaker);
    darken(picker);
    picker.resize(420, 320);

    cards.move(0, 0);
    details.move(400, 0);
    picker.move(940, 0);
    for (QWidget* window :
        {static_cast<QWidget*>(&cards), static_cast<QWidget*>(&details), static_cast<QWidget*>(&picker)}) {
        window->show();
        check(QTest::qWaitForWindowExposed(window), "a window is shown");
    }
    QApplication::processEvents();

    const QImage cardsImage = grabbed(cards);
    const QImage detailsImage = grabbed(details);
    const QImage pickerImage = grabbed(picker);

    // Cards: the tile's card lies over the window's background, and the row's bar is filled to 64 %.
    check(!test::colorsNear(
              cardsImage.pixelColor(CardsWindow::kTile.topLeft().toPoint() + QPoint(30, 8)), kWindowBackground, 4),
        "the tile's card is drawn");
    const QRectF bar = cards.row().levelBarRect(CardsWindow::kRow);
    const int barY = int(bar.center().y());
    check(cardsImage.pixelColor(int(bar.left()) + 38, barY).value() > 150, "the bar is filled up to its level");
    check(cardsImage.pixelColor(int(bar.left()) + 45, barY).value() < 120, "the bar's fill stops at its level");

    // Details: the back button's circle and the picker's selected tile, with its border.
    const QPoint back = details.backButton().mapTo(&details, QPoint(17, 2));
    check(!test::colorsNear(detailsImage.pixelColor(back), kWindowBackground, 4), "the back button is drawn");
    check(details.picker() && details.picker()->isVisible(), "the details screen shows the picker");
    const auto selectedBorder = [](AccessoryTypePicker& shown, QWidget& window, const QImage& image) {
        AccessoryTypeTileButton& tile = shown.tile(AccessoryType::speaker);
        const QPoint edge = tile.mapTo(&window, QPoint(0, tile.height() / 2));
        return tile.isChecked() && test::colorsNear(image.pixelColor(edge), tile.tile().colors.base.dark, 60);
    };
    if (details.picker())
        check(selectedBorder(*details.picker(), details, detailsImage), "the screen's picker borders the choice");
    check(selectedBorder(picker, picker, pickerImage), "the picker borders the choice");

    QImage sheet(cardsImage.width() + detailsImage.width() + pickerImage.width(),
        std::max({cardsImage.height(), detailsImage.height(), pickerImage.height()}), QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, cardsImage);
    painter.drawImage(cardsImage.width(), 0, detailsImage);
    painter.drawImage(cardsImage.width() + detailsImage.width(), 0, pickerImage);
    painter.end();
    check(sheet.save(picturePath), "the picture is saved");
    return failures == 0 ? 0 : 1;
}

} // namespace
} // namespace vimo

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <picture.png>\n", argv[0]);
        return 2;
    }
    return vimo::run(QString::fromLocal8Bit(argv[1]));
}
