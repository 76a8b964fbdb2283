#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vimo {

// One entry of the kernel's power_supply class, with the attributes our callers read.
struct PowerSupply {
    QString name;   // the directory name, "BAT0", "hid-…-battery"
    QString type;   // "Battery", "Mains", "USB", "UPS", …
    QString scope;  // "System", "Device" or empty when the driver does not say
    QString status; // "Charging", "Discharging", "Full", "Not charging", …
    QString modelName;
    std::optional<bool> online;     // for mains and USB supplies
    std::optional<bool> present;    // for batteries that can be removed
    std::optional<qint64> capacity; // percent, as the driver reports it
    // Counters (now, full) with a full value above zero: energy in µWh, charge in µAh.
    std::optional<std::pair<qint64, qint64>> energy;
    std::optional<std::pair<qint64, qint64>> chargeCounters;
    // The battery's design voltage in µV, when the driver gives one above zero.
    std::optional<qint64> voltageMinDesign;
    // The Bluetooth address of the input device that owns a device-scope battery, upper-cased.
    std::optional<QString> deviceAddress;

    bool isDeviceScope() const { return scope == u"Device"; }
    // A battery in its slot (an empty slot still lists the supply).
    bool isBattery() const { return type == u"Battery" && present.value_or(true); }

    // Energy counters, else charge counters.
    std::optional<std::pair<qint64, qint64>> counters() const { return energy ? energy : chargeCounters; }

    // Energy counters in µWh: the driver's own, else the charge counters at the design voltage;
    // nothing when neither can be had.
    std::optional<std::pair<qint64, qint64>> energyCounters() const;

    // (now, full): the percent over 100 when the driver gives one, else the counters.
    std::optional<std::pair<qint64, qint64>> charge() const
    {
        return capacity ? std::optional(std::pair{*capacity, qint64(100)}) : counters();
    }
};

// Reads <root>/<entry>/… as the kernel lays out /sys/class/power_supply; the root is injectable
// so tests can hand in a tree of their own.
class PowerSupplyDirectory {
public:
    static constexpr char kSystemRoot[] = "/sys/class/power_supply";

    explicit PowerSupplyDirectory(QString root = QString::fromLatin1(kSystemRoot));

    // Every entry, sorted by name; a missing directory gives none.
    QList<PowerSupply> supplies() const;

private:
    QString m_root;
};

} // namespace vimo
