#pragma once

#include "model/device_snapshot.h"

#include <QStringList>

namespace vimo {

class Clock;

// The shared device order, which the application and the widget both sort with: recent readings
// (at most six hours old) first, then low batteries, then the newest. A strict comes-before test
// for a stable sort. A sort reads the clock once and hands the same now to every comparison, so
// its answers cannot change halfway through.
bool priorityOrder(const DeviceSnapshot& a, const DeviceSnapshot& b, TimePoint now);
bool priorityOrder(const DeviceSnapshot& a, const DeviceSnapshot& b, const Clock& clock);

// Stable sort by the shared device order; ties keep their order.
void sortByPriority(DeviceList& devices, TimePoint now);

// Stable sort by update time, newest first; an unreadable time sorts as the oldest.
void sortNewestFirst(DeviceList& devices);

// The card order the user arranged by dragging: device ids joined by "," in the standard domain.
inline constexpr char kSavedDeviceOrderKey[] = "vimo_device_order";

// The ids of a saved order text; empty pieces add nothing.
QStringList savedOrderIds(const QString& savedOrder);

// The home order: the shared order, grouped by device type in type order, with the readings that
// have a saved position first, in the saved order. Saved ids that match no reading are ignored.
DeviceList orderedDevices(const DeviceList& devices, const QString& savedOrder, TimePoint now);

} // namespace vimo
