#include "store/mac_bluetooth_battery_reader.h"

#include "model/name_matching.h"
#include "platform/text/localized.h"
#include "store/accessory_names.h"
#include "store/property_values.h"

#include <QSet>

#include <algorithm>

namespace vimo {
namespace {

const QString kPmsetProgram = QStringLiteral("/usr/bin/pmset");
const QStringList kPmsetArguments{QStringLiteral("-g"), QStringLiteral("accps")};

std::optional<qint64> integerProperty(const InputDeviceProperties& properties, QLatin1StringView key)
{
    return integerValue(properties.value(key));
}

std::optional<qint64> positive(std::optional<qint64> value)
{
    return value && *value > 0 ? value : std::nullopt;
}

// The earbud levels are the ones to watch: the lower bud runs out first.
std::optional<qint64> registryLevel(
    std::optional<qint64> left, std::optional<qint64> right, std::optional<qint64> single)
{
    left = positive(left);
    right = positive(right);
    if (left && right)
        return std::min(*left, *right);
    if (left || right)
        return left ? left : right;
    if (single && *single >= 0)
        return single;
    return std::nullopt;
}

std::optional<QString> registryDetail(
    std::optional<qint64> left, std::optional<qint64> right, std::optional<qint64> caseLevel)
{
    QStringList parts;
    if (const auto l = positive(left))
        parts.append(u"L " + QString::number(*l) + u'%');
    if (const auto r = positive(right))
        parts.append(u"R " + QString::number(*r) + u'%');
    if (const auto c = positive(caseLevel))
        parts.append(AccessoryMemory::caseText(*c));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(kDetailSeparator);
}

DeviceBatteryState matchedState(const std::optional<SourceMatch>& match)
{
    if (!match)
        return DeviceBatteryState::unknown;
    return match->source.charging ? DeviceBatteryState::charging : DeviceBatteryState::unplugged;
}

DeviceSnapshot accessoryReading(QString id, QString name, TimePoint now, QString seenOn)
{
    DeviceSnapshot reading;
    reading.id = std::move(id);
    reading.name = std::move(name);
    reading.type = DeviceType::airPods;
    reading.updatedAt = now;
    reading.seenOn = std::move(seenOn);
    return reading;
}

} // namespace

MacBluetoothBatteryReader::MacBluetoothBatteryReader(Sources sources) : m_sources(sources)
{
}

DeviceList MacBluetoothBatteryReader::read()
{
    const std::optional<QList<InputDeviceProperties>> services = m_sources.registry.accessoryServices();
    if (!services)
        return {};
    const TimePoint now = m_sources.clock.now();

    DeviceList readings = registryPass(*services, now);
    QSet<QString> registryIDs;
    for (const DeviceSnapshot& reading : std::as_const(readings))
        registryIDs.insert(reading.id);
    for (DeviceSnapshot& reading : connectedAudioDevices(now, readings)) {
        if (!registryIDs.contains(reading.id))
            readings.append(std::move(reading));
    }
    return m_memory.rememberAll(readings, now);
}

DeviceList MacBluetoothBatteryReader::registryPass(const QList<InputDeviceProperties>& services, TimePoint now) const
{
    const QString host = seenOn();
    DeviceList readings;
    for (const InputDeviceProperties& properties : services) {
        if (auto reading = registryReading(properties, now, host))
            readings.append(std::move(*reading));
    }
    return readings;
}

std::optional<DeviceSnapshot> MacBluetoothBatteryReader::registryReading(
    const InputDeviceProperties& properties, TimePoint now, const QString& host) const
{
    const QString name = textValue(properties.value(input_device::kProduct)).value_or(QString());
    if (!isAudioName(name))
        return std::nullopt;
    const auto left = integerProperty(properties, input_device::kBatteryPercentLeft);
    const auto right = integerProperty(properties, input_device::kBatteryPercentRight);
    const auto caseLevel = integerProperty(properties, input_device::kBatteryPercentCase);
    const auto level = registryLevel(left, right, integerProperty(properties, input_device::kBatteryPercent));
    if (!level)
        return std::nullopt;

    const std::optional<QString> address = textValue(properties.value(input_device::kDeviceAddress));
    DeviceSnapshot reading = accessoryReading(audioDeviceID(address, name), name, now, host);
    reading.batteryLevel = std::clamp<qint64>(*level, 0, 100);
    reading.batteryState = DeviceBatteryState::unplugged;
    reading.detail = registryDetail(left, right, caseLevel);
    return reading;
}

DeviceList MacBluetoothBatteryReader::connectedAudioDevices(TimePoint now, const DeviceList& registryReadings)
{
    const std::optional<QList<BluetoothDevice>> paired = m_sources.bluetooth.pairedDevices();
    if (!paired)
        return {};
    const QString host = seenOn();
    const AccessorySourceTable sources = accessorySources();

    QStringList connectedNames;
    // The devices of this pass: a source of the same name (found by address through the registry
    // reading, or by name) is theirs.
    QStringList namesRead;
    for (const DeviceSnapshot& reading : registryReadings)
        namesRead.append(reading.name);
    for (const BluetoothDevice& device : *paired) {
        if (device.isConnected) {
            connectedNames.append(device.name.value_or(QStringLiteral("?")));
            namesRead.append(device.name.value_or(QString()));
        }
    }
    m_debugInfo = u"via " + m_accessoryMethod + u" | sources: " + describe(sources).join(u", ") + u" | connected: "
        + connectedNames.join(u", ");
    // Names come from the devices themselves: a long list must not make the line grow without end.
    if (m_debugInfo.size() > kMaxDebugInfoLength) {
        qsizetype cut = kMaxDebugInfoLength - 1;
        if (m_debugInfo.at(cut - 1).isHighSurrogate())
            --cut;
        m_debugInfo = m_debugInfo.left(cut) + u'…';
    }

    DeviceList readings;
    for (const BluetoothDevice& device : *paired) {
        if (!device.isConnected)
            continue;
        const QString name = device.name.value_or(QString());
        if (device.majorDeviceClass != kAudioMajorDeviceClass && !isAudioName(name))
            continue;
        // A watch may sit in the audio class; its battery is read on the watch itself.
        if (containsWord(foldedName(name), u"watch"))
            continue;
        QStringList namesOfOthers = namesRead;
        namesOfOthers.removeOne(name);
        const std::optional<SourceMatch> match = matchSource(name, sources, namesOfOthers);

        QString shownName = match ? match->name : name;
        if (shownName.isEmpty())
            shownName = localized(u"Bluetooth audio");
        DeviceSnapshot reading = accessoryReading(audioDeviceID(device.address, name), shownName, now, host);
        reading.batteryLevel = match ? match->source.level : -1;
        reading.batteryState = matchedState(match);
        reading.detail = localized(u"Connected to %@", {host});
        readings.append(std::move(reading));
    }
    return readings;
}

AccessorySourceTable MacBluetoothBatteryReader::accessorySources()
{
    AccessorySourceTable sources = ioPowerSources();
    if (!sources.empty()) {
        m_accessoryMethod = QStringLiteral("iops");
        return sources;
    }
    sources = pmsetSources();
    m_accessoryMethod = sources.empty() ? QStringLiteral("none") : QStringLiteral("pmset");
    return sources;
}

AccessorySourceTable MacBluetoothBatteryReader::ioPowerSources() const
{
    return sourcesFromDescriptions(m_sources.accessoryPowerSources.descriptions());
}

AccessorySourceTable MacBluetoothBatteryReader::pmsetSources()
{
    const std::optional<QByteArray> output = m_sources.launcher.run(kPmsetProgram, kPmsetArguments);
    return output ? parsePmsetOutput(*output) : AccessorySourceTable();
}

QString MacBluetoothBatteryReader::seenOn() const
{
    return m_sources.host.localizedName().value_or(localized(u"this Mac"));
}

} // namespace vimo
