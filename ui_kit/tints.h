#pragma once

#include "ui_kit/look_settings.h"
#include "ui_kit/vimo_theme.h"

namespace vimo {

// The palette's purple: a phone that is paired but not connected, and the legend that explains it.
// The violet token in vimo, else the palette's tablet colour.
DynamicColor purpleTint(VimoPalette palette);

// The palette's blue: the settings page's cards and a sync in progress. The blue token in vimo,
// else the palette's phone colour.
DynamicColor blueTint(VimoPalette palette);

} // namespace vimo
