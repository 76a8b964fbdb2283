#include "ui_kit/tints.h"

#include "ui_kit/device_styles.h"

namespace vimo {

DynamicColor purpleTint(VimoPalette palette)
{
    if (const std::optional<VimoTheme::StatusStyle> tablet = VimoTheme::paletteStyle(DeviceType::iPad, palette))
        return tablet->base;
    return VimoTheme::violet();
}

DynamicColor blueTint(VimoPalette palette)
{
    if (const std::optional<VimoTheme::StatusStyle> phone = VimoTheme::paletteStyle(DeviceType::iPhone, palette))
        return phone->base;
    return VimoTheme::blue();
}

} // namespace vimo
