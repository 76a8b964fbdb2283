#pragma once

#include "model/device_snapshot.h"
#include "ui_kit/vimo_theme.h"

#include <array>
#include <optional>

namespace vimo {

class AccessoryTypeOverrides;

// The three colours each device is drawn in. Every operation takes the palette being drawn: the
// stored one in the application (currentPalette), the widget's own look in the widget.
namespace VimoTheme {

// The palette's look for a device type; none in vimo and for unknown.
std::optional<StatusStyle> paletteStyle(DeviceType type, VimoPalette palette);
// The vimo look of a device type. Only the unknown type's look depends on the palette.
StatusStyle defaultStyle(DeviceType type, VimoPalette palette);
// The look of an accessory the user has said is of this type; none for headphones in vimo.
std::optional<StatusStyle> accessoryStyle(AccessoryType type, VimoPalette palette);

// The device's own look, without the charging or low override.
StatusStyle deviceStyle(const DeviceSnapshot& device, VimoPalette palette, std::optional<AccessoryType> userChoice);
StatusStyle deviceStyle(const DeviceSnapshot& device, VimoPalette palette, const AccessoryTypeOverrides& overrides);

// The device's own look, replaced for a recent reading with a level by the charging look
// (charging or full) or the low look (20 % or less).
StatusStyle statusStyle(
    const DeviceSnapshot& device, VimoPalette palette, TimePoint now, std::optional<AccessoryType> userChoice);
StatusStyle statusStyle(
    const DeviceSnapshot& device, VimoPalette palette, TimePoint now, const AccessoryTypeOverrides& overrides);

// The palette's swatches: the base colours of its phone, tablet and watch looks.
std::array<DynamicColor, 3> swatchColors(VimoPalette palette);

} // namespace VimoTheme
} // namespace vimo
