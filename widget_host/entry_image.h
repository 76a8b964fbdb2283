#pragma once

#include "widget_host/widget_geometry.h"

#include <QImage>

namespace vimo {

// The entry drawn into an image of its family's size times scale (at that device pixel ratio),
// transparent outside the rounded container.
QImage entryImage(
    const WidgetEntryView& entry, WidgetFamily family, ColorScheme scheme, TimePoint now, qreal scale = 1);

} // namespace vimo
