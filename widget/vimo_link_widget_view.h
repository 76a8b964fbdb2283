#pragma once

#include "ui_kit/vimo_battery_indicator.h"
#include "widget/widget_metrics.h"
#include "widget/widget_scene.h"

class QPainter;

namespace vimo {

// The widget's content for one entry in one family: the devices in the shared order, or the
// empty state. Keeps nothing; ages are taken at the scene's now.
class VimoLinkWidgetView {
public:
    VimoLinkWidgetView(const WidgetScene& scene, const DeviceList& sortedDevices);

    // Paints inside content (the container less its margins).
    void paint(QPainter& painter, const QRectF& content) const;

    // The header's right-hand text: the age of the first device in the shared order.
    QString latestUpdateText() const;
    // The three texts of the empty state, in order.
    static QStringList emptyPanelTexts();
    // The large family's footer text for the rest of the devices.
    static QString moreText(qint64 count);

    // The pieces' indicators, for the small layout (84), a row and the tiles (56, 58).
    VimoBatteryIndicator indicator(const DeviceSnapshot& device, qreal size) const;
    // The row's level text colour, bar and indicator share the status look; its icon and card
    // keep the device's own.
    VimoTheme::StatusStyle deviceStyle(const DeviceSnapshot& device) const;
    VimoTheme::StatusStyle statusStyle(const DeviceSnapshot& device) const;

    // Where the large family puts its rows, under the header, inside content.
    QList<QRectF> largeRowRects(const QRectF& content) const;

private:
    qreal headerHeight() const;
    void paintTitle(QPainter& painter, const QRectF& box, Qt::Alignment alignment) const;
    void paintHeader(QPainter& painter, const QRectF& box) const;
    void paintEmptyState(QPainter& painter, const QRectF& content) const;
    void paintSmall(QPainter& painter, const QRectF& content) const;
    void paintMedium(QPainter& painter, const QRectF& content) const;
    void paintLarge(QPainter& painter, const QRectF& content) const;
    void paintExtraLarge(QPainter& painter, const QRectF& content) const;

    void paintStatusLine(QPainter& painter, const QRectF& box, const DeviceSnapshot& device, qreal fontSize,
        Qt::Alignment alignment) const;
    void paintDeviceRow(QPainter& painter, const QRectF& row, const DeviceSnapshot& device) const;
    void paintLevelColumn(QPainter& painter, const QRectF& box, const DeviceSnapshot& device) const;
    void paintTileContent(
        QPainter& painter, const QRectF& tile, const DeviceSnapshot& device, qreal indicatorSize, qreal fontSize) const;
    void paintExtraLargeTile(QPainter& painter, const QRectF& tile, const DeviceSnapshot& device) const;

    const WidgetScene& m_scene;
    const DeviceList& m_sorted;
};

} // namespace vimo
