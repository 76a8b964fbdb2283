#include "store/mac_bluetooth_battery_reader.h"
#include "tests/fakes/fake_bluetooth.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_host_info.h"
#include "tests/fakes/fake_input_device_registry.h"
#include "tests/fakes/fake_power_sources.h"
#include "tests/fakes/fake_process_launcher.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vimo {
namespace {

constexpr TimePoint kNow = 750'000'000;
constexpr quint32 kOtherClass = 5; // peripheral

BluetoothDevice paired(std::optional<QString> name, bool connected, quint32 majorClass = kAudioMajorDeviceClass,
    std::optional<QString> address = std::nullopt)
{
    return {std::move(name), connected, majorClass, std::move(address)};
}

PowerSourceDescription powerSource(const QString& name, int capacity, bool charging = false)
{
    return {{QStringLiteral("Name"), name}, {QStringLiteral("Type"), QStringLiteral("Accessory")},
        {QStringLiteral("Current Capacity"), capacity}, {QStringLiteral("Is Charging"), charging}};
}

DeviceSnapshot expectedReading(QString id, QString name, qint64 level, DeviceBatteryState state,
    std::optional<QString> detail, TimePoint at = kNow)
{
    DeviceSnapshot reading;
    reading.id = std::move(id);
    reading.name = std::move(name);
    reading.type = DeviceType::airPods;
    reading.batteryLevel = level;
    reading.batteryState = state;
    reading.updatedAt = at;
    reading.detail = std::move(detail);
    reading.seenOn = QStringLiteral("Studio");
    return reading;
}

class BluetoothBatteryReaderTest : public testing::Test {
protected:
    test::FakeInputDeviceRegistry registry;
    test::FakeBluetoothDevices bluetooth;
    test::FakePowerSources powerSources;
    test::FakeProcessLauncher launcher;
    test::FakeHostInfo host;
    test::FakeClock clock{kNow};
    MacBluetoothBatteryReader reader = freshReader();

    // A reader with an empty memory, over the same fakes.
    MacBluetoothBatteryReader freshReader()
    {
        return MacBluetoothBatteryReader({registry, bluetooth, powerSources, launcher, host, clock});
    }
};

TEST_F(BluetoothBatteryReaderTest, RegistryLevelsAndDetails)
{
    const QVariant none;
    const struct {
        QVariant left, right, caseLevel, single;
        std::optional<qint64> level;
        std::optional<QString> detail;
    } cases[] = {
        {80, 75, 60, none, 75, QStringLiteral("L 80% \u2022 R 75% \u2022 Case 60%")},
        {0, 0, none, 0, 0, std::nullopt},                     // the single level may be 0
        {none, none, none, none, std::nullopt, std::nullopt}, // nothing to show: no reading
        {none, none, 40, -1, std::nullopt, std::nullopt},
        {90, none, 30, 10, 90, QStringLiteral("L 90% \u2022 Case 30%")}, // one bud is enough
        {-5, 40, 0, none, 40, QStringLiteral("R 40%")}, {0, 0, 70, 150, 100, QStringLiteral("Case 70%")},
        {120, 110, none, none, 100, QStringLiteral("L 120% \u2022 R 110%")},
        {QStringLiteral("80"), none, none, QStringLiteral("50"), std::nullopt, std::nullopt}, // texts are no levels
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "L " << c.left.toString().toStdString() << " R "
                                        << c.right.toString().toStdString() << " single "
                                        << c.single.toString().toStdString());
        InputDeviceProperties properties{{QStringLiteral("Product"), QStringLiteral("AirPods Pro")},
            {QStringLiteral("DeviceAddress"), QStringLiteral("AA:BB:CC:DD:EE:FF")}};
        const std::pair<const char*, QVariant> levels[] = {{"BatteryPercentLeft", c.left},
            {"BatteryPercentRight", c.right}, {"BatteryPercentCase", c.caseLevel}, {"BatteryPercent", c.single}};
        for (const auto& [key, value] : levels) {
            if (value.isValid())
                properties.insert(QString::fromLatin1(key), value);
        }
        registry.services = QList{properties};

        const DeviceList readings = freshReader().read();
        if (!c.level) {
            EXPECT_TRUE(readings.isEmpty());
            continue;
        }
        EXPECT_EQ(readings,
            DeviceList{expectedReading(QStringLiteral("audio-aabbccddeeff"), QStringLiteral("AirPods Pro"), *c.level,
                DeviceBatteryState::unplugged, c.detail)});
    }
}

TEST_F(BluetoothBatteryReaderTest, RegistryServicesNeedAnAudioProductAndAreNamedByAddress)
{
    host.name.reset();
    registry.services = QList<InputDeviceProperties>{
        {{QStringLiteral("Product"), QStringLiteral("Magic Keyboard with Touch ID")},
            {QStringLiteral("BatteryPercent"), 60}},
        {{QStringLiteral("BatteryPercent"), 60}},
        {{QStringLiteral("Product"), QStringLiteral("AirPods Max")}, {QStringLiteral("BatteryPercent"), 60}},
        {{QStringLiteral("Product"), QStringLiteral("Beats Studio Buds")}, {QStringLiteral("BatteryPercent"), 30},
            {QStringLiteral("DeviceAddress"), 42}},
        {{QStringLiteral("Product"), QStringLiteral("Powerbeats")}, {QStringLiteral("BatteryPercent"), 20},
            {QStringLiteral("DeviceAddress"), QStringLiteral("00-11-22-33-44-55")}},
        {{QStringLiteral("Product"), QStringLiteral("Powerbeats")}, {QStringLiteral("BatteryPercent"), 25},
            {QStringLiteral("DeviceAddress"), QStringLiteral("00:11:22:33:44:55")}},
    };
    const DeviceList readings = reader.read();

    QStringList ids;
    for (const DeviceSnapshot& reading : readings) {
        ids.append(reading.id);
        EXPECT_EQ(reading.seenOn, QStringLiteral("this Mac")); // the host has no name
    }
    // Two services of one address both give a reading; the registry does not merge them.
    EXPECT_EQ(ids,
        (QStringList{QStringLiteral("audio-ada"), QStringLiteral("audio-beadbd"), QStringLiteral("audio-001122334455"),
            QStringLiteral("audio-001122334455")}));
}

TEST_F(BluetoothBatteryReaderTest, AFailedRegistryLookupReadsNothingAtAll)
{
    registry.services.reset();
    bluetooth.devices = QList{paired(QStringLiteral("AirPods Pro"), true)};
    powerSources.sources = {powerSource(QStringLiteral("AirPods Pro"), 80)};

    EXPECT_TRUE(reader.read().isEmpty());
    EXPECT_EQ(bluetooth.readCount, 0);
    EXPECT_EQ(reader.debugInfo(), QStringLiteral("not read yet"));
    EXPECT_EQ(reader.accessoryMethod(), QStringLiteral("none"));

    registry.services = QList<InputDeviceProperties>();
    ASSERT_EQ(reader.read().size(), 1);
    registry.services.reset();
    EXPECT_TRUE(reader.read().isEmpty());
    EXPECT_EQ(reader.debugInfo(), QStringLiteral("via iops | sources: AirPods Pro=80% | connected: AirPods Pro"));
}

TEST_F(BluetoothBatteryReaderTest, ConnectedDevicesAlreadyReadFromTheRegistryAreNotReadTwice)
{
    registry.services = QList<InputDeviceProperties>{
        {{QStringLiteral("Product"), QStringLiteral("AirPods Pro")}, {QStringLiteral("BatteryPercent"), 55},
            {QStringLiteral("DeviceAddress"), QStringLiteral("aa-bb-cc-dd-ee-ff")}}};
    bluetooth.devices
        = QList{paired(QStringLiteral("Beats Solo"), true, kOtherClass, QStringLiteral("11:22:33:44:55:66")),
            paired(QStringLiteral("AirPods Pro"), true, kAudioMajorDeviceClass, QStringLiteral("AA:BB:CC:DD:EE:FF"))};
    powerSources.sources
        = {powerSource(QStringLiteral("Beats Solo"), 40, true), powerSource(QStringLiteral("AirPods Pro"), 90)};

    const QString connected = QStringLiteral("Connected to Studio");
    EXPECT_EQ(reader.read(),
        (DeviceList{expectedReading(QStringLiteral("audio-aabbccddeeff"), QStringLiteral("AirPods Pro"), 55,
                        DeviceBatteryState::unplugged, std::nullopt),
            expectedReading(QStringLiteral("audio-112233445566"), QStringLiteral("Beats Solo"), 40,
                DeviceBatteryState::charging, connected)}));
}

TEST_F(BluetoothBatteryReaderTest, BluetoothPassReadsConnectedAudioDevicesOnly)
{
    bluetooth.devices = QList{
        paired(QStringLiteral("Living Room"), true, kAudioMajorDeviceClass, QStringLiteral("10:20:30:40:50:60")),
        paired(QStringLiteral("Apple Watch"), true, kAudioMajorDeviceClass, QStringLiteral("AB:AB:AB:AB:AB:AB")),
        paired(QStringLiteral("Car Kit"), true, kOtherClass, QStringLiteral("CD:CD:CD:CD:CD:CD")),
        paired(QStringLiteral("Galaxy Buds"), false, kAudioMajorDeviceClass, QStringLiteral("EF:EF:EF:EF:EF:EF")),
        paired(std::nullopt, true, kAudioMajorDeviceClass, QStringLiteral("01:02:03:04:05:06")),
    };
    // Living Room has no source of its name; the lone source stands in because it sounds like earbuds.
    powerSources.sources = {powerSource(QStringLiteral("AirPods Pro"), 64, true)};

    const QString connected = QStringLiteral("Connected to Studio");
    EXPECT_EQ(reader.read(),
        (DeviceList{expectedReading(QStringLiteral("audio-102030405060"), QStringLiteral("AirPods Pro"), 64,
                        DeviceBatteryState::charging, connected),
            expectedReading(QStringLiteral("audio-010203040506"), QStringLiteral("Bluetooth audio"), -1,
                DeviceBatteryState::unknown, connected)}));
    EXPECT_EQ(reader.debugInfo(),
        QStringLiteral("via iops | sources: AirPods Pro=64% | connected: Living Room, Apple Watch, Car Kit, ?"));
    EXPECT_TRUE(launcher.calls.isEmpty());
}

// Where the source table is made from the same devices, a lone source that belongs to a device of
// this pass (read from the registry, or connected under that name) stands in for nobody else.
TEST_F(BluetoothBatteryReaderTest, ALoneSourceOfADeviceReadInThisPassIsNotLentToAnother)
{
    const QString speakerID = QStringLiteral("audio-102030405060");
    const struct {
        const char* what;
        bool earbudsInRegistry;
        bool earbudsConnected;
        qint64 speakerLevel;
    } cases[] = {
        {"earbuds read from the registry and connected", true, true, -1},
        {"earbuds read from the registry only", true, false, -1},
        {"earbuds connected without a registry entry", false, true, -1},
        {"the earbuds' owner is not here", false, false, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MacBluetoothBatteryReader fresh = freshReader();
        registry.services = QList<InputDeviceProperties>();
        if (c.earbudsInRegistry) {
            registry.services->append(
                {{QStringLiteral("Product"), QStringLiteral("AirPods Pro")}, {QStringLiteral("BatteryPercent"), 64},
                    {QStringLiteral("DeviceAddress"), QStringLiteral("AA:BB:CC:DD:EE:FF")}});
        }
        // The speaker comes first in the list, so the earbuds' own reading is not made yet.
        bluetooth.devices = QList{
            paired(QStringLiteral("Living Room"), true, kAudioMajorDeviceClass, QStringLiteral("10:20:30:40:50:60"))};
        if (c.earbudsConnected)
            bluetooth.devices->append(paired(
                QStringLiteral("AirPods Pro"), true, kAudioMajorDeviceClass, QStringLiteral("AA:BB:CC:DD:EE:FF")));
        powerSources.sources = {powerSource(QStringLiteral("AirPods Pro"), 64)};

        const DeviceList readings = fresh.read();
        const auto speaker = std::find_if(
            readings.begin(), readings.end(), [&](const DeviceSnapshot& d) { return d.id == speakerID; });
        ASSERT_NE(speaker, readings.end());
        EXPECT_EQ(speaker->batteryLevel, c.speakerLevel);
        EXPECT_EQ(speaker->name, c.speakerLevel < 0 ? QStringLiteral("Living Room") : QStringLiteral("AirPods Pro"));
        if (c.earbudsInRegistry || c.earbudsConnected) {
            EXPECT_EQ(readings.size(), 2);
            EXPECT_EQ(std::count_if(readings.begin(), readings.end(),
                          [](const DeviceSnapshot& d) { return d.batteryLevel == 64; }),
                1);
        }
    }
}

TEST_F(BluetoothBatteryReaderTest, ADeviceWithoutAddressIsNamedByItsOwnName)
{
    bluetooth.devices = QList{paired(QStringLiteral("AirPods Pro"), true)};
    powerSources.sources = {powerSource(QStringLiteral("AirPods Pro (2nd generation)"), 81)};
    const DeviceList readings = reader.read();
    ASSERT_EQ(readings.size(), 1);
    EXPECT_EQ(readings[0].id, QStringLiteral("audio-ad"));
    EXPECT_EQ(readings[0].name, QStringLiteral("AirPods Pro (2nd generation)"));
    EXPECT_EQ(readings[0].batteryLevel, 81);
}

TEST_F(BluetoothBatteryReaderTest, ADeviceWithAnEmptyAddressIsNamedByANameAStoredOrderCanHold)
{
    bluetooth.devices = QList{paired(QStringLiteral("Sony, Up"), true, kAudioMajorDeviceClass, QString())};
    const DeviceList readings = reader.read();
    ASSERT_EQ(readings.size(), 1);
    EXPECT_EQ(readings[0].id, QStringLiteral("audio-sony up"));
}

// Names and sources come from the devices: the line stays bounded whatever they hold.
TEST_F(BluetoothBatteryReaderTest, TheDebugLineIsCappedHoweverManyAndLongTheNamesAre)
{
    QList<BluetoothDevice> devices;
    for (int i = 0; i < 500; ++i)
        devices.append(paired(QStringLiteral("Speaker %1 ").arg(i) + QString(200, u'x'), true, kOtherClass));
    bluetooth.devices = devices;
    powerSources.sources = {powerSource(QStringLiteral("🎧").repeated(5000), 50)};
    reader.read();
    const QString& line = reader.debugInfo();
    EXPECT_LE(line.size(), MacBluetoothBatteryReader::kMaxDebugInfoLength);
    EXPECT_GE(line.size(), MacBluetoothBatteryReader::kMaxDebugInfoLength - 1);
    EXPECT_TRUE(line.startsWith(QStringLiteral("via iops | sources: 🎧")));
    EXPECT_TRUE(line.endsWith(u'…'));
    EXPECT_FALSE(line.at(line.size() - 2).isHighSurrogate()) << "a character cut in half";
}

TEST_F(BluetoothBatteryReaderTest, ThePowerManagerListingIsAskedOnlyWhenThePowerSourcesGiveNothing)
{
    bluetooth.devices = QList{paired(QStringLiteral("AirPods"), true)};
    powerSources.sources = {powerSource(QStringLiteral("InternalBattery-0"), 50)};
    powerSources.sources[0].insert(QStringLiteral("Type"), QStringLiteral("InternalBattery"));
    launcher.output = QByteArray(" -InternalBattery-0 (id=1)\t50%; discharging\n -AirPods (id=42)\t85%; charging\n");

    DeviceList readings = reader.read();
    ASSERT_EQ(launcher.calls.size(), 1);
    EXPECT_EQ(launcher.calls[0],
        std::pair(QStringLiteral("/usr/bin/pmset"), QStringList{QStringLiteral("-g"), QStringLiteral("accps")}));
    EXPECT_EQ(reader.accessoryMethod(), QStringLiteral("pmset"));
    EXPECT_EQ(reader.debugInfo(), QStringLiteral("via pmset | sources: AirPods=85% | connected: AirPods"));
    ASSERT_EQ(readings.size(), 1);
    EXPECT_EQ(readings[0].batteryState, DeviceBatteryState::charging);

    // No program to run (or nothing it lists): no sources, by method "none".
    launcher.output.reset();
    reader.read();
    EXPECT_EQ(reader.accessoryMethod(), QStringLiteral("none"));
    EXPECT_EQ(reader.debugInfo(), QStringLiteral("via none | sources:  | connected: AirPods"));

    powerSources.sources = {powerSource(QStringLiteral("AirPods"), 70)};
    reader.read();
    EXPECT_EQ(reader.accessoryMethod(), QStringLiteral("iops"));
    EXPECT_EQ(launcher.calls.size(), 2);
}

TEST_F(BluetoothBatteryReaderTest, WithoutAPairedDeviceListTheNoteAndMethodStay)
{
    bluetooth.devices = QList<BluetoothDevice>();
    reader.read(); // the sources are read even with nothing connected
    EXPECT_EQ(reader.debugInfo(), QStringLiteral("via none | sources:  | connected: "));
    EXPECT_EQ(launcher.calls.size(), 1);

    bluetooth.devices.reset();
    powerSources.sources = {powerSource(QStringLiteral("AirPods"), 70)};
    registry.services = QList<InputDeviceProperties>{
        {{QStringLiteral("Product"), QStringLiteral("AirPods")}, {QStringLiteral("BatteryPercent"), 33}}};
    const DeviceList readings = reader.read();
    ASSERT_EQ(readings.size(), 1);
    EXPECT_EQ(readings[0].batteryLevel, 33);
    EXPECT_EQ(reader.debugInfo(), QStringLiteral("via none | sources:  | connected: "));
    EXPECT_EQ(reader.accessoryMethod(), QStringLiteral("none"));
    EXPECT_EQ(launcher.calls.size(), 1);
}

TEST_F(BluetoothBatteryReaderTest, AnUnreadableLevelKeepsTheLastOneForHalfAnHour)
{
    bluetooth.devices = QList{
        paired(QStringLiteral("AirPods Pro"), true, kAudioMajorDeviceClass, QStringLiteral("AA:BB:CC:DD:EE:FF"))};
    powerSources.sources = {powerSource(QStringLiteral("AirPods Pro"), 70)};
    const DeviceList first = reader.read();

    powerSources.sources.clear();
    host.name = QStringLiteral("Den");
    clock.advance(600);
    const DeviceList second = reader.read();
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].batteryLevel, 70);
    EXPECT_EQ(second[0].updatedAt, kNow);
    EXPECT_EQ(second[0].detail, QStringLiteral("Connected to Studio"));
    EXPECT_EQ(second[0].seenOn, QStringLiteral("Den"));

    clock.advanceTo(kNow + 1'800);
    const DeviceList third = reader.read();
    ASSERT_EQ(third.size(), 1);
    EXPECT_EQ(third[0].batteryLevel, -1);
    EXPECT_EQ(third[0].batteryState, DeviceBatteryState::unknown);
    EXPECT_EQ(third[0].updatedAt, kNow + 1'800);
}

} // namespace
} // namespace vimo
