#pragma once

#include "platform/bluetooth/bluez_object_manager.h"
#include "platform/power/power_sources.h"

namespace vimo {

// The batteries that connected Bluetooth devices publish, as accessory power sources named
// after their device.
class BluezBatterySources final : public PowerSources {
public:
    explicit BluezBatterySources(const BluezObjectManager& objects) : m_objects(objects) { }

    QList<PowerSourceDescription> descriptions() const override;

private:
    const BluezObjectManager& m_objects;
};

} // namespace vimo
