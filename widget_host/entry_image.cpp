#include "widget_host/entry_image.h"

#include <QPainter>

#include <cmath>

namespace vimo {

QImage entryImage(const WidgetEntryView& entry, WidgetFamily family, ColorScheme scheme, TimePoint now, qreal scale)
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

} // namespace vimo
