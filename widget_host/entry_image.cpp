#include "widget_host/entry_image.h"

#include <QPainter>

#include <cmath>

namespace vimo {
namespace {

QImage drawn(const WidgetEntryView& entry, WidgetFamily family, ColorScheme scheme, TimePoint now, qreal scale)
{
    const QSize logical = widgetFamilySize(family);
    QImage image(int(std::ceil(logical.width() * scale)), int(std::ceil(logical.height() * scale)),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    entry.paint(painter, widgetDrawing(family, scheme, now));
    return image;
}

} // namespace

QImage entryImage(const WidgetEntryView& entry, WidgetFamily family, ColorScheme scheme, TimePoint now, qreal scale)
{
    if (scale >= 1)
        return drawn(entry, family, scheme, now, scale);
    // A painter applies no device pixel ratio below 1: the widget is drawn at its own size and
    // shrunk smoothly, so that the whole of it shows, with its text as sharp as the pixels allow.
    const QSize logical = widgetFamilySize(family);
    QImage shrunk = drawn(entry, family, scheme, now, 1)
                        .scaled(int(std::ceil(logical.width() * scale)), int(std::ceil(logical.height() * scale)),
                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    shrunk.setDevicePixelRatio(scale);
    return shrunk;
}

} // namespace vimo
