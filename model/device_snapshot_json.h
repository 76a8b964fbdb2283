#pragma once

#include "model/device_snapshot.h"

#include <QByteArray>
#include <QJsonObject>

namespace vimo {

// The JSON form shared by the local device list, the widget cache and the widget.
// Writing throws vimo::Error for a non-finite updatedAt; reading throws for a missing required
// key or a value of the wrong type. Unknown keys are ignored.
QJsonObject toJson(const DeviceSnapshot& device);
// Whether toJson writes the reading rather than throw.
bool isWritable(const DeviceSnapshot& device);
DeviceSnapshot deviceFromJson(const QJsonObject& object);

// A whole list is one JSON array; one unreadable element fails the whole list.
QByteArray encodeDeviceList(const DeviceList& devices);
DeviceList decodeDeviceList(const QByteArray& json);

} // namespace vimo
