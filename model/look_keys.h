#pragma once

namespace vimo {

// Standard-domain keys of the look settings. The first three are also mirrored into the App
// Group for the widget, under the same names.
inline constexpr char kCardStyleKey[] = "vimo_card_style";
inline constexpr char kIndicatorKey[] = "vimo_indicator";
inline constexpr char kPaletteKey[] = "vimo_palette";
inline constexpr char kHomeLayoutKey[] = "vimo_home_layout";

} // namespace vimo
