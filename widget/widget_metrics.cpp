#include "widget/widget_metrics.h"

#include "model/device_age.h"

#include <algorithm>
#include <cmath>

namespace vimo::WidgetMetrics {
namespace {

constexpr qreal kRowPitch = 54; // the shortest row with its spacing
constexpr qreal kRowSpacing = 8;
constexpr qreal kFooterPitch = 24; // the footer's height with its spacing
constexpr qreal kTallestRow = 64;
// Far beyond any screen; keeps the row count a small whole number.
constexpr qreal kLargestArea = 1e6;

bool isRecent(const DeviceSnapshot& device, TimePoint now)
{
    return ageOf(device, now) < kOfflineAge;
}

} // namespace

qreal freshnessOpacity(const DeviceSnapshot& device, TimePoint now)
{
    return isRecent(device, now) ? 1.0 : kDimmedOpacity;
}

bool showsChargingMark(const DeviceSnapshot& device, TimePoint now)
{
    const bool powered
        = device.batteryState == DeviceBatteryState::charging || device.batteryState == DeviceBatteryState::full;
    return powered && isRecent(device, now);
}

RowMetrics rowMetrics(qreal h)
{
    return {std::min(std::max(h - 16, 22.0), 34.0), h >= 52 ? 14.0 : 12.5, h >= 46, std::min(h - 16, 38.0)};
}

bool showsLevelColumn(IndicatorStyle indicator, const DeviceSnapshot& device)
{
    return indicator == IndicatorStyle::bar || !device.hasLevel();
}

std::optional<qreal> levelBarFillWidth(qint64 level, qreal width)
{
    if (level < 0)
        return std::nullopt;
    return std::max(4.0, width * qreal(std::min<qint64>(level, 100)) / 100);
}

LargeRows largeRows(qsizetype n, qreal height)
{
    const qreal h = std::isnan(height) ? 0 : std::clamp(height, -kLargestArea, kLargestArea);
    const auto wholeRows = [](qreal area) { return qint64(std::trunc((area + kRowSpacing) / kRowPitch)); };
    const qint64 fit = wholeRows(h);
    LargeRows result;
    qreal usable = h;
    if (n <= fit) {
        result.rows = int(n);
    } else {
        usable = h - kFooterPitch;
        result.rows = int(std::clamp<qint64>(wholeRows(usable), 1, n));
        if (n - result.rows > 0)
            result.moreCount = n - result.rows;
        else
            usable = h; // no footer after all: the one row may take the whole area
    }
    if (result.rows > 0)
        result.rowHeight = std::clamp((usable - kRowSpacing * (result.rows - 1)) / result.rows, 0.0, kTallestRow);
    return result;
}

DeviceList firstDevices(const DeviceList& sorted, qsizetype count)
{
    return sorted.first(std::min(count, sorted.size()));
}

QList<DeviceList> extraLargeRows(const DeviceList& sorted)
{
    constexpr qsizetype kPerRow = 4;
    const DeviceList shown = firstDevices(sorted, 2 * kPerRow);
    QList<DeviceList> rows;
    for (qsizetype start = 0; start < shown.size(); start += kPerRow)
        rows.append(shown.mid(start, kPerRow));
    return rows;
}

} // namespace vimo::WidgetMetrics
