#include "platform/power/sysfs_power_sources.h"

#include <algorithm>
#include <initializer_list>

namespace vimo {
namespace {

bool isExternalSupply(const PowerSupply& supply)
{
    return supply.type == u"Mains" || supply.type.startsWith(u"USB");
}

bool anyWithStatus(const QList<PowerSupply>& batteries, std::initializer_list<QStringView> statuses)
{
    return std::any_of(batteries.cbegin(), batteries.cend(), [&](const PowerSupply& battery) {
        return std::find(statuses.begin(), statuses.end(), battery.status) != statuses.end();
    });
}

// Prefer what the supplies say about themselves; a machine that lists none falls back on the
// batteries' own status: any that discharges means the computer runs on them.
std::optional<QLatin1StringView> powerSourceState(
    const QList<PowerSupply>& supplies, const QList<PowerSupply>& batteries)
{
    bool anyExternal = false;
    for (const PowerSupply& supply : supplies) {
        if (!isExternalSupply(supply) || !supply.online.has_value())
            continue;
        anyExternal = true;
        if (*supply.online)
            return power_source::kACPowerState;
    }
    if (anyExternal || anyWithStatus(batteries, {u"Discharging"}))
        return power_source::kBatteryPowerState;
    if (anyWithStatus(batteries, {u"Charging", u"Full", u"Not charging"}))
        return power_source::kACPowerState;
    return std::nullopt;
}

using Charge = std::pair<qint64, qint64>; // (now, full), full above zero

// Each battery counts up to its own full value, so that the sum is full only when every battery is.
// Nothing when a sum would overflow.
std::optional<Charge> added(const QList<Charge>& charges)
{
    Charge sum{0, 0};
    for (const auto& [now, full] : charges) {
        if (__builtin_add_overflow(sum.first, std::clamp(now, qint64(0), full), &sum.first)
            || __builtin_add_overflow(sum.second, full, &sum.second))
            return std::nullopt;
    }
    return sum;
}

// Every battery's counters as one getter gives them, added up; nothing when one gives none.
template <typename Counters> std::optional<Charge> addedCounters(const QList<PowerSupply>& batteries, Counters counters)
{
    QList<Charge> charges;
    for (const PowerSupply& battery : batteries) {
        const std::optional<Charge> charge = counters(battery);
        if (!charge)
            return std::nullopt;
        charges.append(*charge);
    }
    return added(charges);
}

// The charge of several batteries as one: their energy added up (a battery that counts charge
// counts at its design voltage), else their charge (µAh of cells of one voltage). Batteries whose
// units cannot be brought together are weighed alike by their shares. One battery that tells
// nothing leaves the whole unknown: a level made of the others would read low.
std::optional<Charge> combinedCharge(const QList<PowerSupply>& batteries)
{
    if (const auto energy = addedCounters(batteries, [](const PowerSupply& b) { return b.energyCounters(); }))
        return energy;
    if (const auto charge = addedCounters(batteries, [](const PowerSupply& b) { return b.chargeCounters; }))
        return charge;
    constexpr qint64 kWhole = 1'000'000;
    QList<Charge> shares;
    for (const PowerSupply& battery : batteries) {
        const auto charge = battery.charge();
        if (!charge)
            return std::nullopt;
        const double share = std::clamp(double(charge->first) / double(charge->second), 0.0, 1.0);
        shares.append({qint64(share * kWhole), kWhole});
    }
    return added(shares);
}

void insertCharge(PowerSourceDescription& description, const std::optional<Charge>& charge)
{
    if (charge) {
        description.insert(power_source::kCurrentCapacity, charge->first);
        description.insert(power_source::kMaxCapacity, charge->second);
    }
}

PowerSourceDescription describe(const PowerSupply& supply, QLatin1StringView type)
{
    PowerSourceDescription description;
    // An input device's battery is known by the device's name, as its pairing shows it.
    const bool byModel = type == power_source::kAccessoryType && !supply.modelName.isEmpty();
    description.insert(power_source::kName, byModel ? supply.modelName : supply.name);
    description.insert(power_source::kType, QString(type));
    insertCharge(description, supply.charge());
    description.insert(power_source::kIsCharging, supply.status == u"Charging");
    return description;
}

// This computer's batteries as the one battery it has to the user: one reads as itself; several
// add up, charging while any charges.
PowerSourceDescription describeTogether(const QList<PowerSupply>& batteries)
{
    if (batteries.size() == 1)
        return describe(batteries.first(), power_source::kInternalBatteryType);
    PowerSourceDescription description;
    QStringList names;
    for (const PowerSupply& battery : batteries)
        names.append(battery.name);
    description.insert(power_source::kName, names.join(u'+'));
    description.insert(power_source::kType, QString(power_source::kInternalBatteryType));
    insertCharge(description, combinedCharge(batteries));
    description.insert(power_source::kIsCharging, anyWithStatus(batteries, {u"Charging"}));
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
    QList<PowerSupply> batteries;
    for (const PowerSupply& supply : supplies) {
        if (supply.isBattery() && !supply.isDeviceScope())
            batteries.append(supply);
    }
    if (!batteries.isEmpty()) {
        PowerSourceDescription description = describeTogether(batteries);
        if (const auto state = powerSourceState(supplies, batteries))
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
