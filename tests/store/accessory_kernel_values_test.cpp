#include "platform/bluetooth/bluez_bluetooth_devices.h"
#include "platform/input_devices/linux_input_device_registry.h"
#include "platform/power/sysfs_power_sources.h"
#include "platform/process/bounded_process_launcher.h"
#include "store/mac_bluetooth_battery_reader.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_host_info.h"
#include "tests/fakes/fake_timers.h"
#include "tests/support/power_supply_tree.h"
#include "tests/support/private_bus.h"
#include "tests/support/required_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace vimo {
namespace {

// Two connected headsets whose batteries only the kernel's power_supply class knows, each with a
// value that drivers do report: through the real adapters, neither may read as a level.
TEST(AccessoryKernelValues, OddDriverValuesReadAsNoLevelThroughTheRealAdapters)
{
    const auto device = [](const char* name, const char* address) {
        const auto property = [](const char* type, const QJsonValue& value) {
            return QJsonArray{QString::fromLatin1(type), value};
        };
        return QJsonObject{{"org.bluez.Device1",
            QJsonObject{{"Name", property("s", QString::fromLatin1(name))},
                {"Address", property("s", QString::fromLatin1(address))}, {"Paired", property("b", true)},
                {"Connected", property("b", true)}, {"Class", property("u", 0x240404)}}}};
    };
    const QJsonObject objects{{"/org/bluez/hci0/dev_AA_BB_CC_DD_EE_07", device("Studio Buds", "AA:BB:CC:DD:EE:07")},
        {"/org/bluez/hci0/dev_AA_BB_CC_DD_EE_08", device("Travel Buds", "AA:BB:CC:DD:EE:08")}};
    test::PrivateBus bus;
    VIMO_REQUIRE_SERVICE(bus.isRunning(), "dbus-daemon");
    const QString script
        = QDir(QStringLiteral(VIMO_TEST_SOURCE_DIR)).filePath(QStringLiteral("../platform/fake_bluez.py"));
    ASSERT_TRUE(bus.startService(QStringLiteral("/usr/bin/python3"),
        {script, QStringLiteral("org.bluez"), QString::fromUtf8(QJsonDocument(objects).toJson(QJsonDocument::Compact)),
            QStringLiteral("normal")},
        QStringLiteral("org.bluez")));

    test::PowerSupplyTree sysfs;
    ASSERT_TRUE(sysfs.add(QStringLiteral("hid-aa:bb:cc:dd:ee:07-battery"),
        {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "-5"}, {"model_name", "Studio Buds"},
            {"device/uevent", "HID_UNIQ=aa:bb:cc:dd:ee:07"}}));
    ASSERT_TRUE(sysfs.add(QStringLiteral("hid-aa:bb:cc:dd:ee:08-battery"),
        {{"type", "Battery"}, {"scope", "Device"}, {"energy_now", "3000000"}, {"energy_full", "0"},
            {"model_name", "Travel Buds"}, {"device/uevent", "HID_UNIQ=aa:bb:cc:dd:ee:08"}}));

    test::FakeClock timersClock;
    test::FakeTimers timers{timersClock};
    const BluezObjectManager bluez(bus.connection(), timers);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bluez.devices().has_value(); }, 5'000)) << "the service's first answer";
    const LinuxInputDeviceRegistry registry(bluez, PowerSupplyDirectory(sysfs.root()));
    const BluezBluetoothDevices bluetooth(bluez);
    const SysfsPowerSources accessorySources(PowerSupplyDirectory(sysfs.root()), PowerSupplyScope::device);
    BoundedProcessLauncher launcher;
    const test::FakeHostInfo host;
    const test::FakeClock clock{750'000'000};
    MacBluetoothBatteryReader reader({registry, bluetooth, accessorySources, launcher, host, clock});

    const DeviceList readings = reader.read();
    ASSERT_EQ(readings.size(), 2);
    for (const DeviceSnapshot& reading : readings) {
        SCOPED_TRACE(reading.name.toStdString());
        EXPECT_EQ(reading.batteryLevel, -1) << "a level the driver never gave";
        EXPECT_EQ(reading.batteryState, DeviceBatteryState::unknown);
    }
}

} // namespace
} // namespace vimo
