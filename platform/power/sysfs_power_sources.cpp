#include "platform/power/sysfs_power_sources.h"

namespace vimo {
namespace {

bool isExternalSupply(const PowerSupply& supply)
{
    return supply.type == u"Mains" || supply.type.startsWith(u"USB");
}

// Prefer what the supplies say about themselves; a machine that lists none falls back on the
// battery's own status.
std::optional<QLatin1StringView> powerSourceState(const QList<PowerSupply>& supplies, const PowerSupply& battery)
{
    bool anyExternal = false;
    for (const PowerSupply& supply : supplies) {
        if (!isExternalSupply(supply) || !supply.online.has_value())
            continue;
        anyExternal = true;
        if (*supply.online)
            return power_source::kACPowerState;
    }
    if (anyExternal || battery.status == u"Discharging")
        return power_source::kBatteryPowerState;
    if (battery.status == u"Charging" || battery.status == u"Full" || battery.status == u"Not charging")
        return power_source::kACPowerState;
    return std::nullopt;
}

PowerSourceDescription describe(const PowerSupply& supply, QLatin1StringView type)
{
    PowerSourceDescription description;
    // An input device's battery is known by the device's name, as its pairing shows it.
    const bool byModel = type == power_source::kAccessoryType && !supply.modelName.isEmpty();
    description.insert(power_source::kName, byModel ? supply.modelName : supply.name);
    description.insert(power_source::kType, QString(type));
    if (const auto charge = supply.charge()) {
        description.insert(power_source::kCurrentCapacity, charge->first);
        description.insert(power_source::kMaxCapacity, charge->second);
    }
    description.insert(power_source::kIsCharging, supply.status == u"Charging");
    return description;
}

} // namespace

SysfsPowerSources::SysfsPowerSources(PowerSupplyDirectory directory, PowerSupplyScope scope)
    : m_directory(std::move(directory)), m_scope(scope)
{
}

QList<PowerSourceDescription> SysfsPowerSources::descriptions() const
{
    const QList<PowerSupply> supplies = m_directory.supplies();
    QList<PowerSourceDescription> result;
    if (m_scope == PowerSupplyScope::device) {
        for (const PowerSupply& supply : supplies) {
            if (supply.isBattery() && supply.isDeviceScope())
                result.append(describe(supply, power_source::kAccessoryType));
        }
        return result;
    }
    for (const PowerSupply& supply : supplies) {
        if (!supply.isBattery() || supply.isDeviceScope())
            continue;
        PowerSourceDescription description = describe(supply, power_source::kInternalBatteryType);
        if (const auto state = powerSourceState(supplies, supply))
            description.insert(power_source::kPowerSourceState, QString(*state));
        result.append(std::move(description));
    }
    for (const PowerSupply& supply : supplies) {
        if (supply.type == u"UPS" && !supply.isDeviceScope())
            result.append(describe(supply, power_source::kUpsType));
    }
    return result;
}

} // namespace vimo
