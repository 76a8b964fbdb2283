#pragma once

#include "model/device_snapshot.h"
#include "ui_kit/look_settings.h"

#include <QList>

#include <optional>

namespace vimo {

// The numbers of the widget's layouts, as pure functions so each rule can be checked alone.
namespace WidgetMetrics {

inline constexpr qreal kDimmedOpacity = 0.62;

// 1 for a reading younger than 10,800 s, else 0.62 (from exactly 10,800 s on).
qreal freshnessOpacity(const DeviceSnapshot& device, TimePoint now);

// The charging mark: charging or full, and younger than 10,800 s; the level plays no part.
bool showsChargingMark(const DeviceSnapshot& device, TimePoint now);

// The device row of the large family for its height h.
struct RowMetrics {
    qreal iconSide = 0;
    qreal nameSize = 0;
    bool showsStatusLine = false;
    qreal indicatorSide = 0; // may be 0 or less: no indicator then
};
RowMetrics rowMetrics(qreal h);

// The row's trailing part is the level column for the bar kind or a reading without a level.
bool showsLevelColumn(IndicatorStyle indicator, const DeviceSnapshot& device);

// The filled width of the level column's bar: at least 4 (its height), none without a level.
std::optional<qreal> levelBarFillWidth(qint64 level, qreal width);

// The rows of the large family for n devices below a header, in an area height tall. Heights
// are never negative, and the footer is left out rather than counting nothing.
struct LargeRows {
    int rows = 0;
    qreal rowHeight = 0;
    std::optional<qint64> moreCount; // the footer's number, when it is shown
};
LargeRows largeRows(qsizetype n, qreal height);

// The devices of each family, from the sorted list: small one, medium four, extra large eight
// in rows of four.
DeviceList firstDevices(const DeviceList& sorted, qsizetype count);
QList<DeviceList> extraLargeRows(const DeviceList& sorted);

} // namespace WidgetMetrics
} // namespace vimo
