#include "model/device_order.h"

#include "model/device_age.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vimo {
namespace {

constexpr qint64 kLowLevelLimit = 15;

bool isRecent(const DeviceSnapshot& device, TimePoint now)
{
    return ageOf(device, now) <= kRecentAgeLimit;
}

bool isLow(const DeviceSnapshot& device)
{
    return device.hasLevel() && device.batteryLevel <= kLowLevelLimit
        && (device.batteryState == DeviceBatteryState::unknown || device.batteryState == DeviceBatteryState::unplugged);
}

} // namespace

bool priorityOrder(const DeviceSnapshot& a, const DeviceSnapshot& b, TimePoint now)
{
    if (const bool recent = isRecent(a, now); recent != isRecent(b, now))
        return recent;
    if (const bool low = isLow(a); low != isLow(b))
        return low;
    return comparableTime(a) > comparableTime(b);
}

bool priorityOrder(const DeviceSnapshot& a, const DeviceSnapshot& b, const Clock& clock)
{
    return priorityOrder(a, b, clock.now());
}

void sortByPriority(DeviceList& devices, TimePoint now)
{
    std::stable_sort(devices.begin(), devices.end(),
        [now](const DeviceSnapshot& a, const DeviceSnapshot& b) { return priorityOrder(a, b, now); });
}

void sortNewestFirst(DeviceList& devices)
{
    std::stable_sort(devices.begin(), devices.end(),
        [](const DeviceSnapshot& a, const DeviceSnapshot& b) { return comparableTime(a) > comparableTime(b); });
}

QStringList savedOrderIds(const QString& savedOrder)
{
    return savedOrder.split(u',', Qt::SkipEmptyParts);
}

DeviceList orderedDevices(const DeviceList& devices, const QString& savedOrder, TimePoint now)
{
    DeviceList ordered = devices;
    sortByPriority(ordered, now);
    // Declared case order is the type order.
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const DeviceSnapshot& a, const DeviceSnapshot& b) { return a.type < b.type; });

    const QStringList saved = savedOrderIds(savedOrder);
    if (saved.isEmpty())
        return ordered;
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < saved.size(); ++i) {
        if (!position.contains(saved[i]))
            position.insert(saved[i], i);
    }
    const auto othersBegin = std::stable_partition(
        ordered.begin(), ordered.end(), [&](const DeviceSnapshot& d) { return position.contains(d.id); });
    std::stable_sort(ordered.begin(), othersBegin,
        [&](const DeviceSnapshot& a, const DeviceSnapshot& b) { return position.value(a.id) < position.value(b.id); });
    return ordered;
}

} // namespace vimo
