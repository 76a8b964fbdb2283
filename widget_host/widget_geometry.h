#pragma once

#include "widget_host/widget_plugin.h"

#include <QSize>

namespace vimo {

// How the host places a widget: each family's size in logical pixels, the content margin and the
// container's corner radius.
inline constexpr qreal kWidgetContentMargin = 16;
inline constexpr qreal kWidgetCornerRadius = 20;

constexpr QSize widgetFamilySize(WidgetFamily family)
{
    switch (family) {
    case WidgetFamily::systemSmall: return {170, 170};
    case WidgetFamily::systemMedium: return {364, 170};
    case WidgetFamily::systemLarge: return {364, 382};
    case WidgetFamily::systemExtraLarge: break;
    }
    return {766, 382};
}

inline WidgetDrawing widgetDrawing(WidgetFamily family, ColorScheme scheme, TimePoint now)
{
    const qreal m = kWidgetContentMargin;
    return {QRectF(QPointF(0, 0), widgetFamilySize(family)), kWidgetCornerRadius, QMarginsF(m, m, m, m), family, scheme,
        now};
}

} // namespace vimo
