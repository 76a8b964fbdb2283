#pragma once

#include "platform/power/power_sources.h"
#include "platform/power/power_supply_directory.h"

namespace vimo {

// Which batteries a view of the power_supply class lists.
enum class PowerSupplyScope {
    computer, // this computer's own batteries as one source, then any UPS
    device,   // batteries inside input devices (keyboards, mice, headsets)
};

// Power sources from the kernel's power_supply class. Mains and USB supplies are never sources:
// they only decide whether this computer runs on AC power.
class SysfsPowerSources final : public PowerSources {
public:
    SysfsPowerSources(PowerSupplyDirectory directory, PowerSupplyScope scope);

    QList<PowerSourceDescription> descriptions() const override;

private:
    PowerSupplyDirectory m_directory;
    PowerSupplyScope m_scope;
};

} // namespace vimo
