#pragma once

#include "widget/vimo_link_widget_view.h"
#include "widget/widget_glass_background.h"
#include "widget_host/widget_geometry.h"

#include <QImage>
#include <QPainter>

namespace vimo::test {

// One entry drawn as the host draws it: background over the whole container, content inside.
inline QImage renderScene(const WidgetScene& scene)
{
    const WidgetDrawing drawing = widgetDrawing(scene.family, scene.scheme, scene.now);
    QImage image(widgetFamilySize(scene.family), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const DeviceList sorted = scene.sortedDevices();
    WidgetGlassBackground(scene, sorted).paint(painter, drawing.container, drawing.cornerRadius);
    VimoLinkWidgetView(scene, sorted).paint(painter, drawing.container.marginsRemoved(drawing.contentMargins));
    return image;
}

} // namespace vimo::test
