#pragma once

#include "model/device_snapshot.h"

namespace vimo {

// The six fixed readings of screenshot mode, aged from one current time.
DeviceList demoDevices(const QString& currentDeviceID, TimePoint now);

} // namespace vimo
