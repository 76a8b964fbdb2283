#include "ui_kit/device_styles.h"

#include "model/accessory_kind.h"
#include "model/accessory_type_overrides.h"
#include "model/device_age.h"
#include "ui_kit/hex_look.h"

namespace vimo::VimoTheme {
namespace {

// Dark values; the light ones are scaled by the palette's light factor.
struct DarkTriple {
    quint32 base;
    quint32 mid;
    quint32 bright;
};

// Rows: iPhone, iPad, mac, appleWatch, airPods. Columns: sunset, ocean, neon, pastel.
constexpr DarkTriple kPaletteTable[5][4] = {
    {{0xFF7A59, 0xFF9E6B, 0xFFC48A}, {0x2F80FF, 0x4FA8FF, 0x8CD3FF}, {0x00D4FF, 0x00F0FF, 0x7DFFFF},
        {0x8FB8FF, 0xA8D0FF, 0xCDE6FF}},
    {{0xFF4F8B, 0xFF6FA8, 0xFF9DD0}, {0x1FC8D6, 0x4FE0E0, 0x9AF5F0}, {0xFF2BD6, 0xFF5CE6, 0xFFA3F5},
        {0xC9A8FF, 0xDDBDFF, 0xF0D9FF}},
    {{0xC25BFF, 0xE07CFF, 0xFFA3E0}, {0x5B6CFF, 0x7A8CFF, 0xA8B8FF}, {0x7C3AFF, 0xA35CFF, 0xC9A3FF},
        {0xA8A8FF, 0xBDC0FF, 0xD9DDFF}},
    {{0xFFB23F, 0xFFCB5C, 0xFFE38A}, {0x22D3A6, 0x4FE8BF, 0x9AF7DC}, {0xFF2E63, 0xFF5C7A, 0xFF9AA8},
        {0xFFA8C0, 0xFFBDCC, 0xFFD9E0}},
    {{0xFF6A3D, 0xFF8F5C, 0xFFB98A}, {0x3EA0FF, 0x6FC0FF, 0xB0E0FF}, {0x00FF9C, 0x5CFFB8, 0xB0FFD9},
        {0x8FE0D9, 0xA8EDE3, 0xCDF7F0}},
};
constexpr DarkTriple kGraphite{0xA9B4CC, 0xC6CFE0, 0xE6EBF5};

// The vimo looks. Rows: iPhone, iPad, mac, appleWatch, airPods.
constexpr HexLook kDefaultTable[] = {
    {{0x4F8BFF, 0x2563EB}, {0x5CC8FF, 0x1EA0F0}, {0x8FF0FF, 0x22C3E6}},
    {{0xA86BFF, 0x7C3AED}, {0xE07CFF, 0xB844E0}, {0xFF9DD8, 0xE0559E}},
    {{0x7B6CFF, 0x4338CA}, {0x8F8CFF, 0x5B5BEA}, {0x6FC3FF, 0x2E8FE8}},
    {{0xFF4F8B, 0xDB2763}, {0xFF7A85, 0xEE4C66}, {0xFFB07A, 0xF5803F}},
    {{0x2BC8E0, 0x0891A6}, {0x3FE0C8, 0x0EA59A}, {0x8AF5B8, 0x18B877}},
};

// Rows: speaker, car, keyboard, mouse, gamepad, band, tvRemote, other (headphones has none).
constexpr HexLook kAccessoryTable[] = {
    {{0xFFB23F, 0xD97706}, {0xFFCB5C, 0xE8920F}, {0xFFE38A, 0xF0B429}},
    {{0xFF7A59, 0xE5502E}, {0xFF9E6B, 0xEE6D3F}, {0xFFC48A, 0xF59157}},
    {{0x8B7CFF, 0x5B4BDB}, {0xA99BFF, 0x6E5FE6}, {0xC9C0FF, 0x8F84F0}},
    {{0x5CA8FF, 0x1D6FD8}, {0x7FC0FF, 0x2F86E6}, {0xB5DEFF, 0x58A6F0}},
    {{0xFF5C8A, 0xD8336A}, {0xFF7FA5, 0xE24D7E}, {0xFFB3C8, 0xEE7A9E}},
    {{0x22D3A6, 0x0E9B78}, {0x4FE8BF, 0x14AE88}, {0x9AF7DC, 0x2FC49E}},
    {{0x9FB4D9, 0x51627F}, {0xC0CEE6, 0x667792}, {0xE2E9F5, 0x8492A9}},
    {{0xA9B4CC, 0x475569}, {0xC6CFE0, 0x64748B}, {0xE6EBF5, 0x94A3B8}},
};

static_assert(std::size(kDefaultTable) == allCases<DeviceType>().size() - 1, "every type but unknown");
static_assert(std::size(kAccessoryTable) == allCases<AccessoryType>().size() - 1, "every type but headphones");

StatusStyle scaled(const DarkTriple& dark, double factor)
{
    return {dynamicColor(dark.base, scaledHex(dark.base, factor)), dynamicColor(dark.mid, scaledHex(dark.mid, factor)),
        dynamicColor(dark.bright, scaledHex(dark.bright, factor))};
}

// Outside vimo an accessory type wears the palette look of a device type.
DeviceType borrowedType(AccessoryType type)
{
    switch (type) {
    case AccessoryType::headphones:
    case AccessoryType::band: return DeviceType::airPods;
    case AccessoryType::speaker:
    case AccessoryType::gamepad: return DeviceType::appleWatch;
    case AccessoryType::car:
    case AccessoryType::mouse: return DeviceType::iPhone;
    case AccessoryType::keyboard: return DeviceType::iPad;
    case AccessoryType::tvRemote:
    case AccessoryType::other: break;
    }
    return DeviceType::mac;
}

} // namespace

std::optional<StatusStyle> paletteStyle(DeviceType type, VimoPalette palette)
{
    const std::optional<double> factor = lightFactor(palette);
    if (!factor || type == DeviceType::unknown)
        return std::nullopt;
    if (palette == VimoPalette::graphite)
        return scaled(kGraphite, *factor);
    return scaled(kPaletteTable[std::size_t(type)][std::size_t(palette) - std::size_t(VimoPalette::sunset)], *factor);
}

StatusStyle defaultStyle(DeviceType type, VimoPalette palette)
{
    if (type != DeviceType::unknown)
        return styleOf(kDefaultTable[std::size_t(type)]);
    if (palette == VimoPalette::vimo)
        return {violet(), lavender(), lavender()};
    // Elsewhere an unknown device takes the tablet look with its bright colour in the middle too.
    const StatusStyle tablet = *paletteStyle(DeviceType::iPad, palette);
    return {tablet.base, tablet.bright, tablet.bright};
}

std::optional<StatusStyle> accessoryStyle(AccessoryType type, VimoPalette palette)
{
    if (palette != VimoPalette::vimo)
        return paletteStyle(borrowedType(type), palette);
    if (type == AccessoryType::headphones)
        return std::nullopt;
    return styleOf(kAccessoryTable[std::size_t(type) - std::size_t(AccessoryType::speaker)]);
}

StatusStyle deviceStyle(const DeviceSnapshot& device, VimoPalette palette, std::optional<AccessoryType> userChoice)
{
    if (device.type == DeviceType::airPods && userChoice) {
        if (std::optional<StatusStyle> chosen = accessoryStyle(*userChoice, palette))
            return *chosen;
    }
    switch (accessoryKind(device, userChoice)) {
    case AccessoryKind::car: return *accessoryStyle(AccessoryType::car, palette);
    case AccessoryKind::speaker: return *accessoryStyle(AccessoryType::speaker, palette);
    default: break;
    }
    return paletteStyle(device.type, palette).value_or(defaultStyle(device.type, palette));
}

StatusStyle deviceStyle(const DeviceSnapshot& device, VimoPalette palette, const AccessoryTypeOverrides& overrides)
{
    if (device.type != DeviceType::airPods)
        return deviceStyle(device, palette, std::nullopt);
    return deviceStyle(device, palette, overrides.accessoryTypeOverride(device.id));
}

StatusStyle statusStyle(
    const DeviceSnapshot& device, VimoPalette palette, TimePoint now, std::optional<AccessoryType> userChoice)
{
    StatusStyle own = deviceStyle(device, palette, userChoice);
    // A charging or low look says something only about a recent reading that has a level.
    if (!(ageOf(device, now) < kOfflineAge) || !device.hasLevel())
        return own;
    if (device.batteryState == DeviceBatteryState::charging || device.batteryState == DeviceBatteryState::full)
        return chargingStyle();
    if (device.batteryLevel <= 20)
        return lowBatteryStyle();
    return own;
}

StatusStyle statusStyle(
    const DeviceSnapshot& device, VimoPalette palette, TimePoint now, const AccessoryTypeOverrides& overrides)
{
    if (device.type != DeviceType::airPods)
        return statusStyle(device, palette, now, std::nullopt);
    return statusStyle(device, palette, now, overrides.accessoryTypeOverride(device.id));
}

std::array<DynamicColor, 3> swatchColors(VimoPalette palette)
{
    const auto base
        = [palette](DeviceType type) { return paletteStyle(type, palette).value_or(defaultStyle(type, palette)).base; };
    return {base(DeviceType::iPhone), base(DeviceType::iPad), base(DeviceType::appleWatch)};
}

} // namespace vimo::VimoTheme
