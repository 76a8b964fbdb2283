#pragma once

#include "ui_kit/look_settings.h"
#include "widget/widget_options.h"

namespace vimo {

class WidgetCacheService;

// The application's look settings as mirrored into the App Group, read afresh on every call;
// the application's fallback (ring, glass, vimo) when the store cannot be opened or the text
// names no case exactly. Silent.
IndicatorStyle appIndicator(const WidgetCacheService& cache);
CardStyle appCardStyle(const WidgetCacheService& cache);
VimoPalette appPalette(const WidgetCacheService& cache);

// The look one entry is drawn with.
struct WidgetLook {
    IndicatorStyle indicator = IndicatorStyle::ring;
    CardStyle cardStyle = CardStyle::glass;
    VimoPalette palette = VimoPalette::vimo;

    // Each concrete option as it stands; each option at app from the application's setting, so
    // the App Group is read once per such option and not at all when none is.
    static WidgetLook resolve(const VimoWidgetIntent& intent, const WidgetCacheService& cache);

    bool operator==(const WidgetLook&) const = default;
};

} // namespace vimo
