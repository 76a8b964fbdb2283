#include "model/accessory_type_overrides.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/device_builder.h"
#include "ui_kit/device_styles.h"

#include <gtest/gtest.h>

#include <limits>

namespace vimo {
namespace {

using namespace VimoTheme;

constexpr TimePoint kNow = 800'000'000;

// A look given by its dark values, with light values scaled by the palette's factor.
StatusStyle scaledLook(VimoPalette palette, quint32 base, quint32 mid, quint32 bright)
{
    const double factor = *lightFactor(palette);
    return {dynamicColor(base, scaledHex(base, factor)), dynamicColor(mid, scaledHex(mid, factor)),
        dynamicColor(bright, scaledHex(bright, factor))};
}

StatusStyle pairedLook(
    quint32 baseDark, quint32 baseLight, quint32 midDark, quint32 midLight, quint32 brightDark, quint32 brightLight)
{
    return {dynamicColor(baseDark, baseLight), dynamicColor(midDark, midLight), dynamicColor(brightDark, brightLight)};
}

DeviceSnapshot reading(DeviceType type, qint64 level = 50, DeviceBatteryState state = DeviceBatteryState::unplugged,
    double age = 3'600, QString name = QStringLiteral("Device"))
{
    DeviceSnapshot d = test::device(QStringLiteral("d1"), kNow - age, level, type, std::move(name));
    d.batteryState = state;
    return d;
}

TEST(DeviceStyles, PaletteTableForEveryTypeAndScaledPalette)
{
    const struct {
        DeviceType type;
        VimoPalette palette;
        quint32 base, mid, bright;
    } cases[] = {
        {DeviceType::iPhone, VimoPalette::sunset, 0xFF7A59, 0xFF9E6B, 0xFFC48A},
        {DeviceType::iPhone, VimoPalette::ocean, 0x2F80FF, 0x4FA8FF, 0x8CD3FF},
        {DeviceType::iPhone, VimoPalette::neon, 0x00D4FF, 0x00F0FF, 0x7DFFFF},
        {DeviceType::iPhone, VimoPalette::pastel, 0x8FB8FF, 0xA8D0FF, 0xCDE6FF},
        {DeviceType::iPad, VimoPalette::sunset, 0xFF4F8B, 0xFF6FA8, 0xFF9DD0},
        {DeviceType::iPad, VimoPalette::ocean, 0x1FC8D6, 0x4FE0E0, 0x9AF5F0},
        {DeviceType::iPad, VimoPalette::neon, 0xFF2BD6, 0xFF5CE6, 0xFFA3F5},
        {DeviceType::iPad, VimoPalette::pastel, 0xC9A8FF, 0xDDBDFF, 0xF0D9FF},
        {DeviceType::mac, VimoPalette::sunset, 0xC25BFF, 0xE07CFF, 0xFFA3E0},
        {DeviceType::mac, VimoPalette::ocean, 0x5B6CFF, 0x7A8CFF, 0xA8B8FF},
        {DeviceType::mac, VimoPalette::neon, 0x7C3AFF, 0xA35CFF, 0xC9A3FF},
        {DeviceType::mac, VimoPalette::pastel, 0xA8A8FF, 0xBDC0FF, 0xD9DDFF},
        {DeviceType::appleWatch, VimoPalette::sunset, 0xFFB23F, 0xFFCB5C, 0xFFE38A},
        {DeviceType::appleWatch, VimoPalette::ocean, 0x22D3A6, 0x4FE8BF, 0x9AF7DC},
        {DeviceType::appleWatch, VimoPalette::neon, 0xFF2E63, 0xFF5C7A, 0xFF9AA8},
        {DeviceType::appleWatch, VimoPalette::pastel, 0xFFA8C0, 0xFFBDCC, 0xFFD9E0},
        {DeviceType::airPods, VimoPalette::sunset, 0xFF6A3D, 0xFF8F5C, 0xFFB98A},
        {DeviceType::airPods, VimoPalette::ocean, 0x3EA0FF, 0x6FC0FF, 0xB0E0FF},
        {DeviceType::airPods, VimoPalette::neon, 0x00FF9C, 0x5CFFB8, 0xB0FFD9},
        {DeviceType::airPods, VimoPalette::pastel, 0x8FE0D9, 0xA8EDE3, 0xCDF7F0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.type).toStdString() + " in " + toString(c.palette).toStdString());
        EXPECT_EQ(paletteStyle(c.type, c.palette), scaledLook(c.palette, c.base, c.mid, c.bright));
    }

    for (const DeviceType type : allCases<DeviceType>()) {
        SCOPED_TRACE(toString(type).toStdString());
        EXPECT_FALSE(paletteStyle(type, VimoPalette::vimo));
        if (type == DeviceType::unknown)
            continue;
        EXPECT_EQ(
            paletteStyle(type, VimoPalette::graphite), scaledLook(VimoPalette::graphite, 0xA9B4CC, 0xC6CFE0, 0xE6EBF5));
    }
    for (const VimoPalette palette : allCases<VimoPalette>())
        EXPECT_FALSE(paletteStyle(DeviceType::unknown, palette));
    // A spot check of the scaling: #FF7A59 at 0.8 is #CC6147.
    EXPECT_EQ(paletteStyle(DeviceType::iPhone, VimoPalette::sunset)->base.light, hexColor(0xCC6147));
}

TEST(DeviceStyles, DefaultTableOfTheVimoPalette)
{
    const struct {
        DeviceType type;
        StatusStyle expected;
    } cases[] = {
        {DeviceType::iPhone, pairedLook(0x4F8BFF, 0x2563EB, 0x5CC8FF, 0x1EA0F0, 0x8FF0FF, 0x22C3E6)},
        {DeviceType::iPad, pairedLook(0xA86BFF, 0x7C3AED, 0xE07CFF, 0xB844E0, 0xFF9DD8, 0xE0559E)},
        {DeviceType::mac, pairedLook(0x7B6CFF, 0x4338CA, 0x8F8CFF, 0x5B5BEA, 0x6FC3FF, 0x2E8FE8)},
        {DeviceType::appleWatch, pairedLook(0xFF4F8B, 0xDB2763, 0xFF7A85, 0xEE4C66, 0xFFB07A, 0xF5803F)},
        {DeviceType::airPods, pairedLook(0x2BC8E0, 0x0891A6, 0x3FE0C8, 0x0EA59A, 0x8AF5B8, 0x18B877)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.type).toStdString());
        for (const VimoPalette palette : allCases<VimoPalette>())
            EXPECT_EQ(defaultStyle(c.type, palette), c.expected) << "the palette only matters for unknown devices";
        EXPECT_EQ(deviceStyle(reading(c.type), VimoPalette::vimo, std::nullopt), c.expected);
    }
}

TEST(DeviceStyles, UnknownDevicesTakeVioletInVimoAndTheTabletRowElsewhere)
{
    EXPECT_EQ(defaultStyle(DeviceType::unknown, VimoPalette::vimo), (StatusStyle{violet(), lavender(), lavender()}));
    const struct {
        VimoPalette palette;
        quint32 base, bright;
    } cases[] = {{VimoPalette::sunset, 0xFF4F8B, 0xFF9DD0}, {VimoPalette::ocean, 0x1FC8D6, 0x9AF5F0},
        {VimoPalette::neon, 0xFF2BD6, 0xFFA3F5}, {VimoPalette::pastel, 0xC9A8FF, 0xF0D9FF},
        {VimoPalette::graphite, 0xA9B4CC, 0xE6EBF5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.palette).toStdString());
        const StatusStyle expected = scaledLook(c.palette, c.base, c.bright, c.bright);
        EXPECT_EQ(defaultStyle(DeviceType::unknown, c.palette), expected);
        EXPECT_EQ(deviceStyle(reading(DeviceType::unknown), c.palette, std::nullopt), expected);
    }
}

TEST(DeviceStyles, AccessoryTableInVimoAndBorrowedRowsElsewhere)
{
    const struct {
        AccessoryType type;
        StatusStyle expected;
    } vimoRows[] = {
        {AccessoryType::speaker, pairedLook(0xFFB23F, 0xD97706, 0xFFCB5C, 0xE8920F, 0xFFE38A, 0xF0B429)},
        {AccessoryType::car, pairedLook(0xFF7A59, 0xE5502E, 0xFF9E6B, 0xEE6D3F, 0xFFC48A, 0xF59157)},
        {AccessoryType::keyboard, pairedLook(0x8B7CFF, 0x5B4BDB, 0xA99BFF, 0x6E5FE6, 0xC9C0FF, 0x8F84F0)},
        {AccessoryType::mouse, pairedLook(0x5CA8FF, 0x1D6FD8, 0x7FC0FF, 0x2F86E6, 0xB5DEFF, 0x58A6F0)},
        {AccessoryType::gamepad, pairedLook(0xFF5C8A, 0xD8336A, 0xFF7FA5, 0xE24D7E, 0xFFB3C8, 0xEE7A9E)},
        {AccessoryType::band, pairedLook(0x22D3A6, 0x0E9B78, 0x4FE8BF, 0x14AE88, 0x9AF7DC, 0x2FC49E)},
        {AccessoryType::tvRemote, pairedLook(0x9FB4D9, 0x51627F, 0xC0CEE6, 0x667792, 0xE2E9F5, 0x8492A9)},
        {AccessoryType::other, pairedLook(0xA9B4CC, 0x475569, 0xC6CFE0, 0x64748B, 0xE6EBF5, 0x94A3B8)},
    };
    EXPECT_FALSE(accessoryStyle(AccessoryType::headphones, VimoPalette::vimo));
    for (const auto& row : vimoRows)
        EXPECT_EQ(accessoryStyle(row.type, VimoPalette::vimo), row.expected) << toString(row.type).toStdString();

    const struct {
        AccessoryType type;
        DeviceType borrowed;
    } borrowed[] = {
        {AccessoryType::headphones, DeviceType::airPods},
        {AccessoryType::speaker, DeviceType::appleWatch},
        {AccessoryType::car, DeviceType::iPhone},
        {AccessoryType::keyboard, DeviceType::iPad},
        {AccessoryType::mouse, DeviceType::iPhone},
        {AccessoryType::gamepad, DeviceType::appleWatch},
        {AccessoryType::band, DeviceType::airPods},
        {AccessoryType::tvRemote, DeviceType::mac},
        {AccessoryType::other, DeviceType::mac},
    };
    for (const VimoPalette palette : allCases<VimoPalette>()) {
        if (palette == VimoPalette::vimo)
            continue;
        for (const auto& row : borrowed) {
            EXPECT_EQ(accessoryStyle(row.type, palette), paletteStyle(row.borrowed, palette))
                << toString(row.type).toStdString() << " in " << toString(palette).toStdString();
        }
    }
}

TEST(DeviceStyles, AccessoryLooksComeFromTheUsersChoiceThenTheNameThenTheType)
{
    const DeviceSnapshot buds
        = reading(DeviceType::airPods, 50, DeviceBatteryState::unplugged, 3'600, QStringLiteral("Studio Buds"));
    const DeviceSnapshot speaker
        = reading(DeviceType::airPods, 50, DeviceBatteryState::unplugged, 3'600, QStringLiteral("JBL Flip 5"));
    const DeviceSnapshot car
        = reading(DeviceType::airPods, 50, DeviceBatteryState::unplugged, 3'600, QStringLiteral("BMW 320d"));
    const struct {
        const char* what;
        DeviceSnapshot device;
        VimoPalette palette;
        std::optional<AccessoryType> choice;
        StatusStyle expected;
    } cases[] = {
        {"marked as a car, in ocean", buds, VimoPalette::ocean, AccessoryType::car,
            scaledLook(VimoPalette::ocean, 0x2F80FF, 0x4FA8FF, 0x8CD3FF)},
        {"marked as headphones, in vimo: the accessory default row", buds, VimoPalette::vimo, AccessoryType::headphones,
            pairedLook(0x2BC8E0, 0x0891A6, 0x3FE0C8, 0x0EA59A, 0x8AF5B8, 0x18B877)},
        {"marked as headphones, in neon", buds, VimoPalette::neon, AccessoryType::headphones,
            *paletteStyle(DeviceType::airPods, VimoPalette::neon)},
        {"marked as a keyboard, in vimo", buds, VimoPalette::vimo, AccessoryType::keyboard,
            *accessoryStyle(AccessoryType::keyboard, VimoPalette::vimo)},
        {"a speaker by its name, in vimo", speaker, VimoPalette::vimo, std::nullopt,
            *accessoryStyle(AccessoryType::speaker, VimoPalette::vimo)},
        {"a car by its name, in sunset", car, VimoPalette::sunset, std::nullopt,
            *paletteStyle(DeviceType::iPhone, VimoPalette::sunset)},
        {"a speaker by its name, marked as a band", speaker, VimoPalette::vimo, AccessoryType::band,
            *accessoryStyle(AccessoryType::band, VimoPalette::vimo)},
        {"plain buds in vimo", buds, VimoPalette::vimo, std::nullopt,
            defaultStyle(DeviceType::airPods, VimoPalette::vimo)},
        {"plain buds in pastel", buds, VimoPalette::pastel, std::nullopt,
            *paletteStyle(DeviceType::airPods, VimoPalette::pastel)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(deviceStyle(c.device, c.palette, c.choice), c.expected);
    }
    EXPECT_EQ(deviceStyle(speaker, VimoPalette::vimo, std::nullopt).base, dynamicColor(0xFFB23F, 0xD97706));

    // A choice stored for a device that is no accessory changes nothing.
    EXPECT_EQ(deviceStyle(reading(DeviceType::iPhone), VimoPalette::vimo, AccessoryType::car),
        defaultStyle(DeviceType::iPhone, VimoPalette::vimo));
}

TEST(DeviceStyles, ChoicesAreReadFromTheStoreOnlyForAccessories)
{
    test::FakeUserDefaultsDomains domains;
    AccessoryTypeOverrides overrides(domains);
    const DeviceSnapshot buds
        = reading(DeviceType::airPods, 50, DeviceBatteryState::unplugged, 3'600, QStringLiteral("Studio Buds"));
    overrides.setAccessoryTypeOverride(AccessoryType::car, buds.id);

    EXPECT_EQ(deviceStyle(buds, VimoPalette::ocean, overrides), *paletteStyle(DeviceType::iPhone, VimoPalette::ocean));
    EXPECT_EQ(
        statusStyle(buds, VimoPalette::vimo, kNow, overrides), *accessoryStyle(AccessoryType::car, VimoPalette::vimo));

    const int opened = domains.appGroupOpenCount;
    DeviceSnapshot phone = reading(DeviceType::iPhone);
    phone.id = buds.id;
    EXPECT_EQ(deviceStyle(phone, VimoPalette::vimo, overrides), defaultStyle(DeviceType::iPhone, VimoPalette::vimo));
    EXPECT_EQ(domains.appGroupOpenCount, opened);
}

TEST(DeviceStyles, RecentReadingsShowChargingOrLowInsteadOfTheirOwnLook)
{
    const StatusStyle own = defaultStyle(DeviceType::iPhone, VimoPalette::vimo);
    const struct {
        const char* what;
        qint64 level;
        DeviceBatteryState state;
        double age;
        StatusStyle expected;
    } cases[] = {
        {"20 %, an hour old", 20, DeviceBatteryState::unplugged, 3'600, lowBatteryStyle()},
        {"21 %", 21, DeviceBatteryState::unplugged, 3'600, own},
        {"0 %", 0, DeviceBatteryState::unplugged, 3'600, lowBatteryStyle()},
        {"5 % and charging", 5, DeviceBatteryState::charging, 3'600, chargingStyle()},
        {"100 % and full", 100, DeviceBatteryState::full, 3'600, chargingStyle()},
        {"80 % and charging", 80, DeviceBatteryState::charging, 3'600, chargingStyle()},
        {"5 % in an unknown state", 5, DeviceBatteryState::unknown, 3'600, lowBatteryStyle()},
        {"5 %, exactly 10,800 s old", 5, DeviceBatteryState::unplugged, 10'800, own},
        {"5 %, just under 10,800 s old", 5, DeviceBatteryState::unplugged, 10'799.5, lowBatteryStyle()},
        {"5 %, from the future", 5, DeviceBatteryState::unplugged, -5'000, lowBatteryStyle()},
        {"no level and charging", -1, DeviceBatteryState::charging, 60, own},
        {"charging, offline", 50, DeviceBatteryState::charging, 20'000, own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            statusStyle(reading(DeviceType::iPhone, c.level, c.state, c.age), VimoPalette::vimo, kNow, std::nullopt),
            c.expected);
    }
    DeviceSnapshot timeless = reading(DeviceType::iPhone, 5);
    timeless.updatedAt = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(statusStyle(timeless, VimoPalette::vimo, kNow, std::nullopt), own) << "a reading of no time is offline";

    EXPECT_EQ(lowBatteryStyle().base.resolved(ColorScheme::dark), hexColor(0xFF4545));
}

TEST(DeviceStyles, GraphiteTellsDevicesApartOnlyByChargingAndLow)
{
    const StatusStyle phone = statusStyle(reading(DeviceType::iPhone), VimoPalette::graphite, kNow, std::nullopt);
    for (const DeviceType type : {DeviceType::iPad, DeviceType::mac, DeviceType::appleWatch, DeviceType::airPods})
        EXPECT_EQ(statusStyle(reading(type), VimoPalette::graphite, kNow, std::nullopt), phone)
            << toString(type).toStdString();
    EXPECT_EQ(statusStyle(reading(DeviceType::iPad, 10), VimoPalette::graphite, kNow, std::nullopt), lowBatteryStyle());
}

TEST(DeviceStyles, SwatchesAreThePhoneTabletAndWatchBases)
{
    const auto darkValues = [](VimoPalette palette) {
        QList<QColor> colors;
        for (const DynamicColor& color : swatchColors(palette))
            colors << color.dark;
        return colors;
    };
    EXPECT_EQ(
        darkValues(VimoPalette::vimo), (QList<QColor>{hexColor(0x4F8BFF), hexColor(0xA86BFF), hexColor(0xFF4F8B)}));
    EXPECT_EQ(
        darkValues(VimoPalette::graphite), (QList<QColor>{hexColor(0xA9B4CC), hexColor(0xA9B4CC), hexColor(0xA9B4CC)}));
    EXPECT_EQ(
        darkValues(VimoPalette::neon), (QList<QColor>{hexColor(0x00D4FF), hexColor(0xFF2BD6), hexColor(0xFF2E63)}));
    EXPECT_EQ(swatchColors(VimoPalette::vimo)[0].light, hexColor(0x2563EB));
}

} // namespace
} // namespace vimo
