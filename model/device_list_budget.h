#pragma once

#include "model/device_snapshot.h"

namespace vimo {

// The most the device list that this computer keeps may take in its JSON form (the saved list and
// the widget cache each hold it once): however many devices the cloud lists, it stays well within
// what a preferences file may hold (16 MiB, the list's bytes in base 64), beside the file's other
// values, and cheap to write at every heartbeat. A few thousand devices of usual size fit.
inline constexpr qsizetype kDeviceListBudget = 2 * 1024 * 1024;

struct KeptDevices {
    DeviceList devices; // in the order given
    qsizetype leftOut = 0;
};

// This computer's own reading, then the others from the newest by rankedTime at now (a reading
// dated well ahead of now ranks below every other, so that dates from a clock far ahead never
// crowd out the devices of the present) as long as the list's JSON form stays within budget
// bytes; a reading too large for what is left is passed over for the smaller ones after it. A
// reading that cannot be written at all is left out too.
KeptDevices keptWithinBudget(
    const DeviceList& devices, const QString& ownID, TimePoint now, qsizetype budget = kDeviceListBudget);

} // namespace vimo
