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

#include <cmath>

namespace vimo {

MacBatteryReading MacBattery::readMacBattery() const
{
    const QList<PowerSourceDescription> sources = m_sources.power.descriptions();
    if (sources.isEmpty())
        return {-1, DeviceBatteryState::charging, localized(u"Plugged in")};

    const PowerSourceDescription& description = sources.first();
    const qint64 current = integerValue(description.value(power_source::kCurrentCapacity)).value_or(0);
    const qint64 maximum = integerValue(description.value(power_source::kMaxCapacity)).value_or(100);
    const bool charging = booleanValue(description.value(power_source::kIsCharging)).value_or(false);
    const std::optional<QString> powerState = textValue(description.value(power_source::kPowerSourceState));

    qint64 level = 0;
    if (maximum > 0) {
        // Compared before any rounding: 599 of 600 is 99, not full.
        const double percent = std::trunc(double(current) / double(maximum) * 100);
        if (percent >= 100)
            return {100, DeviceBatteryState::full, std::nullopt};
        level = percent < 0 ? 0 : qint64(percent);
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
    snapshot.id = m_sources.identity.id();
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
    if (idle && *idle < kActivityWindow)
        m_sources.alerts.markActive(m_sources.identity.id());
}

} // namespace vimo
