#pragma once

#include "model/device_snapshot.h"

#include <QObject>

namespace vimo {

// The device store as a screen that shows one device needs it: the full list (this computer's
// own entry included), a signal after every change of it, and removal on the user's request.
class DeviceListSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual DeviceList devices() const = 0;
    // Drops every entry with the device's id; this computer's own entry stays.
    virtual void removeDevice(const DeviceSnapshot& device) = 0;

Q_SIGNALS:
    void devicesChanged();
};

} // namespace vimo
