#include "app/device_row_compact.h"
#include "app/device_tile_card.h"
#include "tests/support/device_builder.h"
#include "tests/support/painted_pixels.h"
#include "tests/support/pixel_probes.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <limits>

namespace vimo {
namespace {

constexpr TimePoint kNow = 800'000'000;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

DeviceSnapshot reading(
    DeviceType type, qint64 level, DeviceBatteryState state, double age, QString name = QStringLiteral("Studio Phone"))
{
    DeviceSnapshot device = test::device(QStringLiteral("D1"), kNow - age, level, type, std::move(name));
    device.batteryState = state;
    return device;
}

DeviceSnapshot reading(DeviceBatteryState state, double age)
{
    return reading(DeviceType::iPhone, 50, state, age);
}

using test::pixelsNear;

struct AgeCase {
    const char* what;
    DeviceBatteryState state;
    double age;
    bool bolt;
    double opacity;
};

TEST(DeviceCards, BoltAndFadeFollowTheAgeOfTheReadingNotItsLevel)
{
    const AgeCase cases[] = {
        {"charging, just under the offline age", DeviceBatteryState::charging, 10'799, true, 1.0},
        {"charging, at the offline age", DeviceBatteryState::charging, 10'800, false, 0.62},
        {"full shows the bolt like charging", DeviceBatteryState::full, 10'799, true, 1.0},
        {"unplugged never shows it", DeviceBatteryState::unplugged, 10, false, 1.0},
        {"unknown never shows it", DeviceBatteryState::unknown, 10, false, 1.0},
        {"unplugged and offline fades", DeviceBatteryState::unplugged, 10'800, false, 0.62},
        {"a reading from the future is recent", DeviceBatteryState::charging, -86'400, true, 1.0},
        {"a time infinitely far ahead is recent", DeviceBatteryState::full, -kInfinity, true, 1.0},
        {"a time infinitely far back is offline", DeviceBatteryState::charging, kInfinity, false, 0.62},
    };
    for (const AgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const qint64 level : {qint64(-1), qint64(0), qint64(100)}) {
            const DeviceSnapshot device = reading(DeviceType::iPhone, level, c.state, c.age);
            const DeviceTileCard tile(device, {}, false, std::nullopt, kNow);
            const DeviceRowCompact row(device, {}, std::nullopt, kNow);
            EXPECT_EQ(tile.isPluggedAndFresh(), c.bolt) << "level " << level;
            EXPECT_EQ(row.isPluggedAndFresh(), c.bolt) << "level " << level;
            EXPECT_EQ(tile.content().contentOpacity, c.opacity);
            EXPECT_EQ(row.content().contentOpacity, c.opacity);
        }
    }
}

TEST(DeviceCards, ATimeThatMakesNoAgeIsOffline)
{
    DeviceSnapshot device = reading(DeviceBatteryState::charging, 0);
    device.updatedAt = kNaN;
    const DeviceTileCard tile(device, {}, false, std::nullopt, kNow);
    EXPECT_FALSE(tile.isPluggedAndFresh());
    EXPECT_EQ(tile.content().contentOpacity, 0.62);
}

TEST(DeviceCards, TileHandsEveryMissingLevelToTheIndicatorAsMinusOne)
{
    const std::pair<qint64, qint64> cases[]
        = {{std::numeric_limits<qint64>::min(), -1}, {-7, -1}, {-1, -1}, {0, 0}, {100, 100}, {101, 101}};
    for (const auto& [level, handed] : cases) {
        const DeviceTileCard tile(
            reading(DeviceType::iPhone, level, DeviceBatteryState::unplugged, 10), {}, false, std::nullopt, kNow);
        const VimoBatteryIndicator indicator = tile.batteryIndicator();
        EXPECT_EQ(indicator.level, handed) << level;
        EXPECT_EQ(indicator.size, 72);
        EXPECT_EQ(indicator.icon, QStringLiteral("iphone"));
        EXPECT_TRUE(indicator.showsPercent);
        EXPECT_FALSE(indicator.badge || indicator.centerIcon);
    }
    const DeviceTileCard mini(reading(DeviceBatteryState::unplugged, 10), {}, true, std::nullopt, kNow);
    EXPECT_EQ(mini.batteryIndicator().size, 52);
    EXPECT_EQ(mini.height(), 128);
    EXPECT_EQ(DeviceTileCard::height(false), 176);
}

TEST(DeviceCards, RowPassesTheLevelOnAndFallsBackToTheBarWithoutOne)
{
    struct Case {
        IndicatorStyle indicator;
        qint64 level;
        bool bar;
        std::optional<qreal> fill;
    };
    const Case cases[] = {
        {IndicatorStyle::ring, 50, false, 32},
        {IndicatorStyle::square, 0, false, 5},
        {IndicatorStyle::ring, -1, true, std::nullopt},
        {IndicatorStyle::battery, std::numeric_limits<qint64>::min(), true, std::nullopt},
        {IndicatorStyle::bar, 0, true, 5},
        {IndicatorStyle::bar, 1, true, 5},
        {IndicatorStyle::bar, 50, true, 32},
        {IndicatorStyle::bar, 100, true, 64},
        {IndicatorStyle::bar, 101, true, 64},
        {IndicatorStyle::bar, std::numeric_limits<qint64>::max(), true, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << toString(c.indicator).toStdString() << " " << c.level);
        const DeviceRowCompact row(reading(DeviceType::iPhone, c.level, DeviceBatteryState::unplugged, 10),
            {c.indicator, CardStyle::glass, VimoPalette::vimo}, std::nullopt, kNow);
        EXPECT_EQ(row.usesBarLayout(), c.bar);
        EXPECT_EQ(row.barFillWidth(), c.fill);
        EXPECT_EQ(row.batteryIndicator().level, c.level) << "the row hands the level on untouched";
        EXPECT_GE(row.height(), 44);
    }
}

TEST(DeviceCards, CardsTakeTheirAccentFromTheDeviceAndTheirIndicatorFromTheStatus)
{
    // Charging overrides the status colours only; the accent stays the device's own.
    const DeviceSnapshot device = reading(DeviceType::iPhone, 50, DeviceBatteryState::charging, 10);
    const DeviceTileCard tile(
        device, {IndicatorStyle::ring, CardStyle::soft, VimoPalette::ocean}, false, std::nullopt, kNow);
    const DeviceRowCompact row(
        device, {IndicatorStyle::ring, CardStyle::outline, VimoPalette::ocean}, std::nullopt, kNow);
    EXPECT_EQ(tile.batteryIndicator().style, VimoTheme::chargingStyle());
    EXPECT_EQ(row.batteryIndicator().style, VimoTheme::chargingStyle());
    EXPECT_NE(tile.glassCard().accent, VimoTheme::chargingStyle().base);
    EXPECT_EQ(tile.glassCard().accent, row.glassCard().accent);
    EXPECT_EQ(tile.glassCard().style, CardStyle::soft);
    EXPECT_EQ(tile.glassCard().edge, VimoCardEdge::top);
    EXPECT_EQ(row.glassCard().style, CardStyle::outline);
    EXPECT_EQ(row.glassCard().edge, VimoCardEdge::leading);
}

TEST(DeviceCards, TheUsersAccessoryChoicePicksTheSymbol)
{
    const DeviceSnapshot speaker
        = reading(DeviceType::airPods, 40, DeviceBatteryState::unplugged, 10, QStringLiteral("Party Box"));
    EXPECT_EQ(DeviceTileCard(speaker, {}, false, AccessoryType::car, kNow).batteryIndicator().icon,
        QStringLiteral("car.fill"));
    EXPECT_EQ(DeviceRowCompact(speaker, {}, AccessoryType::keyboard, kNow).content().symbolName,
        QStringLiteral("keyboard.fill"));
}

TEST(DeviceCards, AccessibleLabelNamesLevelAndStatusInEveryDensity)
{
    DeviceSnapshot device
        = reading(DeviceType::iPhone, 64, DeviceBatteryState::charging, 10, QStringLiteral("Sam's\u202E\nPhone"));
    for (const bool mini : {false, true}) {
        const DeviceTileCard tile(device, {}, mini, std::nullopt, kNow);
        EXPECT_EQ(tile.accessibleLabel(), QStringLiteral("Sam's Phone, 64%, Charging")) << "mini " << mini;
    }
    device.batteryLevel = -1;
    device.updatedAt = kNow - 4000;
    EXPECT_EQ(DeviceTileCard(device, {}, true, std::nullopt, kNow).accessibleLabel(),
        QStringLiteral("Sam's Phone, —, Charging • 1h ago"));
}

// Pixels ------------------------------------------------------------------------------------

constexpr QSize kTileSize(200, 176);
constexpr QSize kRowSize(360, 66);

QImage paintedTile(const DeviceTileCard& tile, ColorScheme scheme = ColorScheme::dark)
{
    return test::paintedImage(
        kTileSize, [&](QPainter& painter) { tile.paint(painter, QRectF(QPoint(), kTileSize), scheme); });
}

QImage paintedRow(const DeviceRowCompact& row, ColorScheme scheme = ColorScheme::dark)
{
    return test::paintedImage(
        kRowSize, [&](QPainter& painter) { row.paint(painter, QRectF(QPoint(), kRowSize), scheme); });
}

TEST(DeviceCardPixels, OnlyTheContentFadesTheCardStaysAtFullStrength)
{
    const DeviceCardLook look{IndicatorStyle::bar, CardStyle::soft, VimoPalette::vimo};
    const DeviceRowCompact fresh(
        reading(DeviceType::iPhone, 100, DeviceBatteryState::unplugged, 10'799), look, std::nullopt, kNow);
    const DeviceRowCompact offline(
        reading(DeviceType::iPhone, 100, DeviceBatteryState::unplugged, 10'800), look, std::nullopt, kNow);
    ASSERT_EQ(fresh.content().statusStyle, offline.content().statusStyle) << "same colours, only the age differs";
    const QRectF rect(QPoint(), kRowSize);
    const QImage cardAlone = test::paintedImage(kRowSize, [&](QPainter& painter) {
        offline.glassCard().paintBackground(painter, rect, CardStyle::soft, ColorScheme::dark);
    });
    const QImage freshImage = paintedRow(fresh);
    const QImage offlineImage = paintedRow(offline);

    const QPoint emptyCard(kRowSize.width() / 2, 4);
    EXPECT_TRUE(test::pixelNear(offlineImage, emptyCard, freshImage.pixelColor(emptyCard), 1)) << "card not faded";

    const QRectF bar = fresh.levelBarRect(rect);
    const QPoint barFill(int(bar.left()) + 16, int(bar.center().y()));
    // Each layer of the content fades on its own: the bar's track, then its fill over it.
    const auto faded = [](const QColor& colour, double opacity) {
        QColor result = colour;
        result.setAlphaF(float(colour.alphaF() * opacity));
        return result;
    };
    const QColor track = VimoTheme::foregroundStrong().withOpacity(0.1).resolved(ColorScheme::dark);
    const QColor under = test::over(faded(track, 0.62), cardAlone.pixelColor(barFill));
    EXPECT_TRUE(
        test::pixelNear(offlineImage, barFill, test::over(faded(freshImage.pixelColor(barFill), 0.62), under), 2))
        << "content at 0.62 over the unfaded card";
}

TEST(DeviceCardPixels, TheBoltShowsWhilePluggedAndFresh)
{
    // Without a level the status colours stay the device's own, so the bolt is the only thing in
    // the charging highlight colour.
    const QColor bolt = VimoTheme::chargingBright().resolved(ColorScheme::dark);
    const auto boltPixels = [&](double age, DeviceBatteryState state) {
        const DeviceSnapshot device = reading(DeviceType::iPhone, -1, state, age);
        return std::pair{pixelsNear(paintedTile(DeviceTileCard(device, {}, false, std::nullopt, kNow)), bolt, 24),
            pixelsNear(paintedRow(DeviceRowCompact(device, {}, std::nullopt, kNow)), bolt, 24)};
    };
    const auto [tileCharging, rowCharging] = boltPixels(10'799, DeviceBatteryState::charging);
    EXPECT_GT(tileCharging, 0);
    EXPECT_GT(rowCharging, 0);
    for (const auto& [age, state] :
        {std::pair{10'800.0, DeviceBatteryState::charging}, std::pair{10.0, DeviceBatteryState::unplugged}}) {
        const auto [tile, row] = boltPixels(age, state);
        EXPECT_EQ(tile, 0) << age;
        EXPECT_EQ(row, 0) << age;
    }
    const DeviceTileCard mini(
        reading(DeviceType::iPhone, -1, DeviceBatteryState::charging, 10), {}, true, std::nullopt, kNow);
    EXPECT_EQ(pixelsNear(paintedTile(mini), bolt, 24), 0) << "a mini tile has no status line";
}

TEST(DeviceCardPixels, TheBarFillEndsWhereTheLevelSays)
{
    const DeviceCardLook look{IndicatorStyle::bar, CardStyle::outline, VimoPalette::vimo};
    for (const auto& [level, fill] : {std::pair{qint64(50), 32}, std::pair{qint64(0), 5}, std::pair{qint64(150), 64}}) {
        SCOPED_TRACE(level);
        const DeviceRowCompact row(
            reading(DeviceType::iPhone, level, DeviceBatteryState::unplugged, 10), look, std::nullopt, kNow);
        const QImage image = paintedRow(row);
        const QRectF bar = row.levelBarRect(QRectF(QPoint(), kRowSize));
        const int barLeft = int(bar.left());
        const int y = int(bar.center().y());
        const auto isFill = [&](int x) { return image.pixelColor(x, y).saturation() > 80; };
        EXPECT_TRUE(isFill(barLeft + fill - 2));
        if (fill < 64) {
            EXPECT_FALSE(isFill(barLeft + fill + 2));
        }
    }
}

// Columns in which the two images differ.
int differingColumns(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int x = 0; x < a.width(); ++x) {
        for (int y = 0; y < a.height(); ++y) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++count;
                break;
            }
        }
    }
    return count;
}

TEST(DeviceCardPixels, OutsideTextIsDrawnAsPlainTextOnOneLine)
{
    const auto row = [](const QString& name) {
        return paintedRow(DeviceRowCompact(
            reading(DeviceType::iPhone, 50, DeviceBatteryState::charging, 10, name), {}, std::nullopt, kNow));
    };
    const auto tile = [](const QString& name) {
        return paintedTile(DeviceTileCard(
            reading(DeviceType::iPhone, 50, DeviceBatteryState::charging, 10, name), {}, false, std::nullopt, kNow));
    };
    EXPECT_EQ(row(QStringLiteral("first\nsecond")), row(QStringLiteral("first second")));
    EXPECT_EQ(row(QStringLiteral("first\tsecond")), row(QStringLiteral("first second")));
    EXPECT_EQ(tile(QStringLiteral("first\r\nsecond")), tile(QStringLiteral("first  second")));
    EXPECT_EQ(row(QStringLiteral("\u202Edecaf\u2069")), row(QStringLiteral("decaf")));

    const QImage nameless = row(QString());
    EXPECT_GT(differingColumns(row(QStringLiteral("<b>AirPods</b>")), nameless),
        differingColumns(row(QStringLiteral("AirPods")), nameless) + 20)
        << "markup is shown, not obeyed";

    // A very long name is cut inside its column: the level part beside it stays as it was.
    const QRect levelPart(kRowSize.width() - 13 - 44 - 4, 0, 13 + 44 + 4, kRowSize.height());
    EXPECT_EQ(row(QString(10'000, u'W')).copy(levelPart), nameless.copy(levelPart));
    const QRect tileSides(0, 0, 8, kTileSize.height());
    EXPECT_EQ(tile(QString(10'000, u'W')).copy(tileSides), tile(QString()).copy(tileSides));
}

} // namespace
} // namespace vimo

namespace vimo {
namespace {

// A name with an emoji shows the emoji in its colours, as the colour emoji font draws it; a
// missing font would leave a box in the text's own grey.
TEST(DeviceCardPixels, AnEmojiInANameIsDrawnInColour)
{
    const auto paintRow = [](const QString& name) {
        const DeviceRowCompact row(
            reading(DeviceType::iPhone, 50, DeviceBatteryState::unplugged, 10, name), {}, std::nullopt, kNow);
        QImage image(420, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        row.paint(painter, QRectF(0, 0, 420, 80), ColorScheme::dark);
        return image;
    };
    const QImage plain = paintRow(QStringLiteral("Kitchen Phone"));
    const QImage emoji = paintRow(QStringLiteral("\U0001F34E Kitchen Phone"));
    int colourful = 0;
    for (int y = 0; y < emoji.height(); ++y) {
        for (int x = 0; x < emoji.width(); ++x) {
            const QColor pixel = emoji.pixelColor(x, y);
            if (pixel != plain.pixelColor(x, y) && pixel.hsvSaturation() > 120 && pixel.value() > 80)
                ++colourful;
        }
    }
    EXPECT_GT(colourful, 40) << "the emoji is not drawn in colour";
}

} // namespace
} // namespace vimo
