#pragma once

#include "remote/paired_device.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace vimo {

// The stored form of the paired list: a compact JSON array of {"id", "name", "pairedAt"}, the time
// in seconds since 2001-01-01 UTC with its fraction.
QByteArray encodePairedDevices(const QList<PairedDevice>& devices);
// All or nothing: not JSON, not an array, a missing key or a wrong type anywhere gives nothing.
// Extra keys are ignored; "pairedAt" may be an integer or a fraction.
std::optional<QList<PairedDevice>> decodePairedDevices(const QByteArray& json);

} // namespace vimo
