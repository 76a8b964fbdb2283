// The kernel's power_supply, backlight and leds classes as the readers find them in sysfs: the input
// lays out a class tree in a temporary folder, which the power readers and the brightness readers
// then read. Whatever they read must be what their callers are promised.
//
// Input: entries up to the end, each a class byte (0 power_supply, 1 backlight, 2 leds, modulo 3),
// a text (the device's folder name), a count byte and that many attributes, each an attribute byte
// (an index into the class's attribute names, modulo their number) and a text (the file's content).
// A text is a length byte and that many bytes. An entry cut short by the end of the input is left
// out; a name that cannot be a folder name has its slashes and zero bytes replaced.
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_scratch.h"
#include "platform/brightness/sysfs_brightness_devices.h"
#include "platform/power/power_supply_directory.h"
#include "platform/power/sysfs_power_sources.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <array>
#include <cmath>
#include <cstdint>
#include <span>

namespace {

using namespace vimo;
using fuzz::check;
using fuzz::scratchFolder;

struct DeviceClass {
    const char* folder;
    std::span<const char* const> attributes;
    bool isPowerSupply = false;
};

constexpr std::array<const char*, 12> kPowerSupplyAttributes{"type", "scope", "status", "model_name", "online",
    "present", "capacity", "energy_now", "energy_full", "charge_now", "charge_full", "device/uevent"};
constexpr std::array<const char*, 3> kLevelAttributes{"brightness", "max_brightness", "type"};
constexpr std::array<DeviceClass, 3> kClasses{{
    {"power_supply", kPowerSupplyAttributes, true},
    {"backlight", kLevelAttributes},
    {"leds", kLevelAttributes},
}};

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
        && file.write(content) == content.size();
}

// Lays the input out under root; the names of the power supplies made, in the order of the input.
QStringList layOut(QByteArrayView input, const QString& root)
{
    QStringList supplies;
    fuzz::FuzzInput reader(input);
    while (true) {
        const auto classByte = reader.byte();
        auto name = classByte ? reader.bytes() : std::nullopt;
        const auto count = name ? reader.byte() : std::nullopt;
        if (!count)
            break;
        const DeviceClass& deviceClass = kClasses.at(*classByte % kClasses.size());
        name->replace('/', '_').replace('\0', '_');
        // Sysfs names are never hidden ones; a name too long for a folder is left out.
        const QString folderName = QString::fromLocal8Bit(*name);
        const QString device = root + u'/' + QLatin1StringView(deviceClass.folder) + u'/' + folderName;
        const bool usable = !folderName.isEmpty() && !folderName.startsWith(u'.') && QDir().mkpath(device);
        if (usable && deviceClass.isPowerSupply)
            supplies.append(folderName);
        for (int index = 0; index < *count; ++index) {
            const auto attribute = reader.byte();
            const auto content = attribute ? reader.bytes() : std::nullopt;
            if (!content)
                return supplies;
            if (usable) {
                const char* file = deviceClass.attributes[*attribute % deviceClass.attributes.size()];
                check(writeFile(device + u'/' + QLatin1StringView(file), *content));
            }
        }
    }
    return supplies;
}

void readSupplies(const QString& root, QStringList made)
{
    static const QRegularExpression address(QStringLiteral("^(?:[0-9A-F]{2}:){5}[0-9A-F]{2}$"));
    const PowerSupplyDirectory directory(root);
    const QList<PowerSupply> supplies = directory.supplies();
    QStringList names;
    for (const PowerSupply& supply : supplies) {
        names.append(supply.name);
        check(!supply.capacity || *supply.capacity >= 0);
        check(!supply.energy || supply.energy->second > 0);
        check(!supply.chargeCounters || supply.chargeCounters->second > 0);
        check(!supply.deviceAddress || address.match(*supply.deviceAddress).hasMatch());
    }
    made.removeDuplicates();
    made.sort();
    names.sort();
    check(names == made);

    for (const PowerSupplyScope scope : {PowerSupplyScope::computer, PowerSupplyScope::device}) {
        for (const PowerSourceDescription& description : SysfsPowerSources(directory, scope).descriptions()) {
            const QVariant type = description.value(power_source::kType);
            check(type == QString(power_source::kInternalBatteryType) || type == QString(power_source::kUpsType)
                || type == QString(power_source::kAccessoryType));
            check(description.value(power_source::kName).typeId() == QMetaType::QString);
            check(description.value(power_source::kIsCharging).typeId() == QMetaType::Bool);
            const QVariant maximum = description.value(power_source::kMaxCapacity);
            check(description.contains(power_source::kCurrentCapacity) == maximum.isValid());
            check(!maximum.isValid() || maximum.toLongLong() > 0);
        }
    }
}

void checkLevel(const std::optional<float>& level)
{
    check(!level || (std::isfinite(*level) && *level >= 0 && *level <= 1));
}

void readLevels(const QString& root)
{
    // Reading never reaches the bus; writing is not fuzzed.
    SysfsBrightnessDevices devices(QDBusConnection(QStringLiteral("vimo-fuzz-no-bus")), root);
    if (const auto display = devices.openDisplayBrightness())
        checkLevel(display->brightness(1));
    if (const auto keyboard = devices.openKeyboardBacklight())
        checkLevel(keyboard->brightness());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzz::startWithScratchFolder(argc, argv, fuzz::QtObjects::none);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString root = scratchFolder().filePath(QStringLiteral("class"));
    check(QDir(root).removeRecursively());
    const QStringList supplies = layOut(QByteArrayView(data, qsizetype(size)), root);
    readSupplies(root + QStringLiteral("/power_supply"), supplies);
    readLevels(root);
    return 0;
}
