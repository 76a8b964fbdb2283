#pragma once

#include "platform/clock/clock.h"

#include <QString>

namespace vimo {

// A phone that may open sessions with this computer. Identified by id in lists.
struct PairedDevice {
    QString id;             // the phone's device id, from its hello
    QString name;           // the phone's device name, from the same hello
    TimePoint pairedAt = 0; // when the phone was last registered

    bool operator==(const PairedDevice&) const = default;
};

} // namespace vimo
