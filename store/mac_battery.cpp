#include "store/mac_battery.h"

#include "model/device_identity.h"
#include "platform/clock/clock.h"
#include "platform/core/build_settings.h"
#include "platform/host/host_info.h"
#include "platform/idle/idle_time.h"
#include "platform/power/power_sources.h"
#include "platform/text/localized.h"
#include "store/low_battery_alerts.h"
#include "store/property_values.h"

#include <limits>

namespace vimo {
namespace {

// current / maximum in whole percent, truncated in integers (57 of 100 is 57, 599 of 600 is 99),
// raised to 0 when negative. Values too large to multiply by 100 are scaled down first.
qint64 wholePercent(qint64 current, qint64 maximum)
{
    if (current <= 0)
        return 0;
    if (current >= maximum)
        return 100;
    constexpr qint64 kLargest = std::numeric_limits<qint64>::max() / 100;
    while (current > kLargest) {
        current /= 100;
        maximum /= 100;
    }
    return current * 100 / maximum;
}

} // namespace

MacBatteryReading MacBattery::readMacBattery() const
{
    const QList<PowerSourceDescription> sources = m_sources.power.descriptions();
    if (sources.isEmpty())
        return {-1, DeviceBatteryState::charging, localized(u"Plugged in")};

    const PowerSourceDescription& description = sources.first();
    const std::optional<qint64> current = integerValue(description.value(power_source::kCurrentCapacity));
    const qint64 maximum = integerValue(description.value(power_source::kMaxCapacity)).value_or(100);
    const bool charging = booleanValue(description.value(power_source::kIsCharging)).value_or(false);
    const std::optional<QString> powerState = textValue(description.value(power_source::kPowerSourceState));

    // A battery that tells neither its charge nor a share of a usable maximum has no level: read as
    // 0 % it would be published, and warned about, as empty.
    qint64 level = -1;
    if (current && maximum > 0) {
        level = wholePercent(*current, maximum);
        if (level >= 100)
            return {100, DeviceBatteryState::full, std::nullopt};
    }

    DeviceBatteryState state = DeviceBatteryState::unknown;
    if (charging)
        state = DeviceBatteryState::charging;
    else if (powerState == power_source::kACPowerState)
        state = DeviceBatteryState::full;
    else if (powerState == power_source::kBatteryPowerState)
        state = DeviceBatteryState::unplugged;
    return {level, state, std::nullopt};
}

DeviceSnapshot MacBattery::makeMacSnapshot() const
{
    const MacBatteryReading reading = readMacBattery();
    DeviceSnapshot snapshot;
    // Read only once the id is known: the store holds back everything until then.
    Q_ASSERT(m_sources.identity.id());
    snapshot.id = m_sources.identity.id().value_or(QString());
    snapshot.name = m_sources.host.localizedName().value_or(localized(u"Mac"));
    snapshot.type = DeviceType::mac;
    snapshot.batteryLevel = reading.level;
    snapshot.batteryState = reading.state;
    snapshot.updatedAt = m_sources.clock.now();
    snapshot.systemVersion = m_sources.host.systemVersion();
    const QString version = QString::fromLatin1(build::version);
    snapshot.appVersion = version.isEmpty() ? QStringLiteral("1.0") : version;
    snapshot.detail = reading.detail;
    return snapshot;
}

void MacBattery::activityPing()
{
    const std::optional<double> idle = m_sources.idle.secondsSinceLastInput();
    const std::optional<QString>& id = m_sources.identity.id();
    if (id && idle && *idle < kActivityWindow)
        m_sources.alerts.markActive(*id);
}

} // namespace vimo
