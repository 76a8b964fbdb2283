#include "platform/power/power_supply_directory.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace vimo {
namespace {

// Attribute files are tiny; anything larger is not an attribute we understand.
constexpr qint64 kMaxAttributeBytes = 4096;

std::optional<QString> readAttribute(const QDir& entry, const QString& name)
{
    QFile file(entry.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.read(kMaxAttributeBytes)).trimmed();
}

std::optional<qint64> readInteger(const QDir& entry, const QString& name)
{
    const std::optional<QString> text = readAttribute(entry, name);
    bool ok = false;
    const qint64 value = text ? text->toLongLong(&ok) : 0;
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<bool> readFlag(const QDir& entry, const QString& name)
{
    const std::optional<qint64> value = readInteger(entry, name);
    return value ? std::optional(*value != 0) : std::nullopt;
}

std::optional<std::pair<qint64, qint64>> readCounters(const QDir& entry, const QString& now, const QString& full)
{
    const auto current = readInteger(entry, now);
    const auto maximum = readInteger(entry, full);
    // A full value of zero or less gives no share to take, whatever the current one says.
    if (current && maximum && *maximum > 0)
        return std::pair{*current, *maximum};
    return std::nullopt;
}

// HID batteries link to their input device, whose uevent names the device's unique id; for a
// Bluetooth device that id is its address.
std::optional<QString> readDeviceAddress(const QDir& entry)
{
    static const QRegularExpression address(QStringLiteral("^(?:[0-9A-Fa-f]{2}:){5}[0-9A-Fa-f]{2}$"));
    const std::optional<QString> uevent = readAttribute(entry, QStringLiteral("device/uevent"));
    if (!uevent)
        return std::nullopt;
    for (const QString& line : uevent->split(u'\n')) {
        if (!line.startsWith(u"HID_UNIQ="))
            continue;
        const QString value = line.mid(9).trimmed();
        if (address.match(value).hasMatch())
            return value.toUpper();
    }
    return std::nullopt;
}

} // namespace

std::optional<std::pair<qint64, qint64>> PowerSupply::energyCounters() const
{
    if (energy || !chargeCounters || !voltageMinDesign)
        return energy;
    // µAh × µV is 10¹² µWh; nothing when the product does not fit.
    constexpr qint64 kMicro = 1'000'000;
    std::pair<qint64, qint64> product;
    if (__builtin_mul_overflow(chargeCounters->first, *voltageMinDesign, &product.first)
        || __builtin_mul_overflow(chargeCounters->second, *voltageMinDesign, &product.second))
        return std::nullopt;
    product.first /= kMicro;
    product.second /= kMicro;
    if (product.second <= 0)
        return std::nullopt;
    return product;
}

PowerSupplyDirectory::PowerSupplyDirectory(QString root) : m_root(std::move(root))
{
}

QList<PowerSupply> PowerSupplyDirectory::supplies() const
{
    QList<PowerSupply> result;
    const QDir root(m_root);
    const QStringList names = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QDir entry(root.filePath(name));
        PowerSupply supply;
        supply.name = name;
        supply.type = readAttribute(entry, QStringLiteral("type")).value_or(QString());
        supply.scope = readAttribute(entry, QStringLiteral("scope")).value_or(QString());
        supply.status = readAttribute(entry, QStringLiteral("status")).value_or(QString());
        supply.modelName = readAttribute(entry, QStringLiteral("model_name")).value_or(QString());
        supply.online = readFlag(entry, QStringLiteral("online"));
        supply.present = readFlag(entry, QStringLiteral("present"));
        // A negative percent is a driver's error, not an empty battery.
        supply.capacity = readInteger(entry, QStringLiteral("capacity"));
        if (supply.capacity && *supply.capacity < 0)
            supply.capacity.reset();
        supply.energy = readCounters(entry, QStringLiteral("energy_now"), QStringLiteral("energy_full"));
        supply.chargeCounters = readCounters(entry, QStringLiteral("charge_now"), QStringLiteral("charge_full"));
        supply.voltageMinDesign = readInteger(entry, QStringLiteral("voltage_min_design"));
        if (supply.voltageMinDesign && *supply.voltageMinDesign <= 0)
            supply.voltageMinDesign.reset();
        supply.deviceAddress = readDeviceAddress(entry);
        result.append(std::move(supply));
    }
    return result;
}

} // namespace vimo
