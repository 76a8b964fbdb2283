#include "platform/bluetooth/bluez_battery_sources.h"
#include "platform/bluetooth/bluez_bluetooth_devices.h"
#include "platform/bluetooth/bluez_connect_notifications.h"
#include "platform/input_devices/linux_input_device_registry.h"
#include "tests/fakes/fake_timers.h"
#include "tests/support/power_supply_tree.h"
#include "tests/support/printers.h"
#include "tests/support/private_bus.h"
#include "tests/support/required_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace vimo {

void PrintTo(const BluetoothDevice& d, std::ostream* out)
{
    *out << '{' << (d.name ? d.name->toStdString() : "(no name)") << (d.isConnected ? ", connected" : "") << ", class "
         << d.majorDeviceClass << ", " << d.address.value_or(QStringLiteral("(no address)")).toStdString() << '}';
}

namespace {

const QString kBluez = QStringLiteral("org.bluez");
const QString kDevice = QStringLiteral("org.bluez.Device1");
const QString kHeadphonesPath = QStringLiteral("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01");

QJsonArray property(const char* type, const QJsonValue& value)
{
    return {QString::fromLatin1(type), value};
}

// One adapter and four remote devices.
QJsonObject bluetoothObjects()
{
    const auto device = [](const char* name, const char* address, bool paired, bool connected, int deviceClass) {
        QJsonObject properties{{"Address", property("s", QString::fromLatin1(address))},
            {"Paired", property("b", paired)}, {"Connected", property("b", connected)}};
        if (name)
            properties.insert(QStringLiteral("Name"), property("s", QString::fromLatin1(name)));
        if (deviceClass >= 0)
            properties.insert(QStringLiteral("Class"), property("u", deviceClass));
        return properties;
    };
    const auto battery = [](int percentage) { return QJsonObject{{"Percentage", property("y", percentage)}}; };
    return {
        {"/org/bluez/hci0/dev_AA_BB_CC_DD_EE_04",
            QJsonObject{{"org.bluez.Device1", device(nullptr, "AA:BB:CC:DD:EE:04", true, true, -1)}}},
        {kHeadphonesPath,
            QJsonObject{{"org.bluez.Device1", device("WH-1000XM4", "AA:BB:CC:DD:EE:01", true, true, 0x240404)},
                {"org.bluez.Battery1", battery(60)}}},
        {"/org/bluez/hci0/dev_AA_BB_CC_DD_EE_03",
            QJsonObject{{"org.bluez.Device1", device("Loaner Buds", "AA:BB:CC:DD:EE:03", false, true, 0x240418)},
                {"org.bluez.Battery1", battery(70)}}},
        {"/org/bluez/hci0/dev_AA_BB_CC_DD_EE_02",
            QJsonObject{{"org.bluez.Device1", device("Magic Mouse", "AA:BB:CC:DD:EE:02", true, false, 0x002580)},
                {"org.bluez.Battery1", battery(40)}}},
        {"/org/bluez/hci0",
            QJsonObject{{"org.bluez.Adapter1", QJsonObject{{"Address", property("s", "00:00:00:00:00:01")}}}}},
    };
}

class BluezTest : public testing::Test {
protected:
    void SetUp() override { VIMO_REQUIRE_SERVICE(bus.isRunning(), "dbus-daemon"); }
    test::PrivateBus bus;
    test::FakeClock clock;
    test::FakeTimers timers{clock};

    bool startFakeBluez(const QString& busName = kBluez, const QString& mode = QStringLiteral("normal"))
    {
        const QString script = QDir(QStringLiteral(VIMO_TEST_SOURCE_DIR)).filePath(QStringLiteral("fake_bluez.py"));
        const QString objects = QString::fromUtf8(QJsonDocument(bluetoothObjects()).toJson(QJsonDocument::Compact));
        return bus.startService(QStringLiteral("/usr/bin/python3"), {script, busName, objects, mode}, busName);
    }

    // Calls a control method of the fake owning busName and returns its answer.
    QDBusMessage control(const QString& busName, const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            busName, QStringLiteral("/"), QStringLiteral("org.vimolink.FakeBluez"), method);
        call.setArguments(arguments);
        QDBusMessage reply = bus.connection().call(call, QDBus::Block, 5'000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply;
    }

    // Has the fake owning busName announce a change of a device's "Connected" property.
    void announce(const QString& busName, const QString& interface, bool connected)
    {
        control(busName, QStringLiteral("Emit"), {kHeadphonesPath, interface, connected});
    }

    // Has the Bluetooth service change, add or remove an interface of one object, as JSON properties.
    void change(const char* method, const QString& path, const char* interface, const QJsonObject& properties = {})
    {
        QVariantList arguments{path, QString::fromLatin1(interface)};
        if (qstrcmp(method, "Remove") != 0)
            arguments.append(QString::fromUtf8(QJsonDocument(properties).toJson(QJsonDocument::Compact)));
        control(kBluez, QString::fromLatin1(method), arguments);
    }

    int managedObjectsCalls()
    {
        return control(kBluez, QStringLiteral("ManagedObjectsCalls")).arguments().value(0).toInt();
    }

    static bool waitForMirror(const BluezObjectManager& objects)
    {
        return QTest::qWaitFor([&] { return objects.devices().has_value(); }, 5'000);
    }
};

TEST_F(BluezTest, PairedDevicesInPathOrderWithTheirMajorClass)
{
    ASSERT_TRUE(startFakeBluez());
    const BluezObjectManager objects(bus.connection(), timers);
    ASSERT_TRUE(waitForMirror(objects));
    const QList<BluetoothDevice> expected{
        {QStringLiteral("WH-1000XM4"), true, 4, QStringLiteral("AA:BB:CC:DD:EE:01")},
        {QStringLiteral("Magic Mouse"), false, 5, QStringLiteral("AA:BB:CC:DD:EE:02")},
        {std::nullopt, true, 0, QStringLiteral("AA:BB:CC:DD:EE:04")},
    };
    EXPECT_EQ(BluezBluetoothDevices(objects).pairedDevices(), expected);
}

TEST_F(BluezTest, ConnectedDevicesPublishTheirBatteries)
{
    ASSERT_TRUE(startFakeBluez());
    const BluezObjectManager objects(bus.connection(), timers);
    ASSERT_TRUE(waitForMirror(objects));
    const auto source = [](const char* name, int percentage) {
        return PowerSourceDescription{{QStringLiteral("Name"), QString::fromLatin1(name)},
            {QStringLiteral("Type"), QStringLiteral("Accessory")}, {QStringLiteral("Current Capacity"), percentage},
            {QStringLiteral("Max Capacity"), 100}};
    };
    EXPECT_EQ(
        BluezBatterySources(objects).descriptions(), (QList{source("WH-1000XM4", 60), source("Loaner Buds", 70)}));

    // The registry lists each device once, however many ways it publishes its battery.
    test::PowerSupplyTree sysfs;
    const auto addHidBattery = [&](const QString& address, const QByteArray& model, const QByteArray& capacity) {
        return sysfs.add(u"hid-" + address + u"-battery",
            {{"type", "Battery"}, {"scope", "Device"}, {"capacity", capacity}, {"model_name", model},
                {"device/uevent", "HID_UNIQ=" + address.toLatin1()}});
    };
    ASSERT_TRUE(addHidBattery(QStringLiteral("aa:bb:cc:dd:ee:01"), "WH-1000XM4", "55"));
    ASSERT_TRUE(addHidBattery(QStringLiteral("11:22:33:44:55:66"), "Other Headset", "33"));
    const auto service = [](const char* product, int percent, const char* address) {
        return InputDeviceProperties{{QStringLiteral("Product"), QString::fromLatin1(product)},
            {QStringLiteral("BatteryPercent"), percent},
            {QStringLiteral("DeviceAddress"), QString::fromLatin1(address)}};
    };
    const LinuxInputDeviceRegistry registry(objects, PowerSupplyDirectory(sysfs.root()));
    EXPECT_EQ(registry.accessoryServices(),
        (QList{service("WH-1000XM4", 60, "AA:BB:CC:DD:EE:01"), service("Loaner Buds", 70, "AA:BB:CC:DD:EE:03"),
            service("Other Headset", 33, "11:22:33:44:55:66")}));
}

TEST_F(BluezTest, NoServiceNoAnswerOrAnotherShapeIsNoList)
{
    const struct {
        const char* mode; // nullptr: no service at all
    } cases[] = {{nullptr}, {"hang"}, {"wrong-shape"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode ? c.mode : "no service");
        if (c.mode) {
            ASSERT_TRUE(startFakeBluez(kBluez, QString::fromLatin1(c.mode)));
        }
        const BluezObjectManager objects(bus.connection(), timers);
        if (c.mode) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return managedObjectsCalls() == 1; }, 5'000));
            // The service sent its answer, if any, before the count that says it was asked, and the
            // bus keeps their order: the answer is queued for this thread already. Hand it over.
            QCoreApplication::sendPostedEvents();
        }
        EXPECT_EQ(BluezBluetoothDevices(objects).pairedDevices(), std::nullopt);
        EXPECT_TRUE(BluezBatterySources(objects).descriptions().isEmpty());
        // The registry still answers: a missing service is not a failed lookup.
        const QTemporaryDir noSysfs;
        EXPECT_EQ(LinuxInputDeviceRegistry(objects, PowerSupplyDirectory(noSysfs.filePath(QStringLiteral("none"))))
                      .accessoryServices(),
            QList<InputDeviceProperties>());
        // Readers answer from the mirror: a hung service was asked once, when the mirror was made.
        if (c.mode) {
            EXPECT_EQ(managedObjectsCalls(), 1);
        }
        bus.stopServices();
    }

    const BluezObjectManager noBus(QDBusConnection(QStringLiteral("vimo-test-never-connected")), timers);
    EXPECT_EQ(BluezBluetoothDevices(noBus).pairedDevices(), std::nullopt);
}

TEST_F(BluezTest, TheMirrorFollowsTheServiceWithoutAskingAgain)
{
    ASSERT_TRUE(startFakeBluez());
    const BluezObjectManager objects(bus.connection(), timers);
    ASSERT_TRUE(waitForMirror(objects));
    const QString mouse = QStringLiteral("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_02");
    const QString unnamed = QStringLiteral("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_04");
    const QString speaker = QStringLiteral("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_05");
    const auto deviceAt = [&](const QString& path) {
        for (const BluezDevice& device : objects.devices().value_or(QList<BluezDevice>())) {
            if (device.objectPath == path)
                return std::optional(device);
        }
        return std::optional<BluezDevice>();
    };
    const auto batteryOf
        = [&](const QString& path) { return deviceAt(path).value_or(BluezDevice()).batteryPercentage; };

    change("Change", mouse, "org.bluez.Device1", {{"Connected", property("b", true)}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return deviceAt(mouse)->isConnected; }, 5'000));

    change("Add", unnamed, "org.bluez.Battery1", {{"Percentage", property("y", 30)}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return batteryOf(unnamed) == 30; }, 5'000));
    change("Change", unnamed, "org.bluez.Battery1", {{"Percentage", property("y", 25)}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return batteryOf(unnamed) == 25; }, 5'000));
    change("Remove", unnamed, "org.bluez.Battery1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !batteryOf(unnamed); }, 5'000));

    change("Add", speaker, "org.bluez.Device1",
        {{"Name", property("s", "Boom")}, {"Paired", property("b", true)}, {"Connected", property("b", true)}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return deviceAt(speaker).has_value(); }, 5'000));
    EXPECT_EQ(objects.devices()->last().objectPath, speaker); // still in path order
    EXPECT_EQ(deviceAt(speaker)->name, QStringLiteral("Boom"));
    EXPECT_EQ(managedObjectsCalls(), 1);

    // A restarted service is read afresh; nothing of the old mirror is kept in between.
    bus.stopServices();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !objects.devices(); }, 5'000));
    ASSERT_TRUE(startFakeBluez());
    ASSERT_TRUE(waitForMirror(objects));
    EXPECT_FALSE(deviceAt(speaker));
    EXPECT_FALSE(deviceAt(mouse)->isConnected);
    EXPECT_EQ(batteryOf(kHeadphonesPath), 60);
}

// A service that fails or leaves GetManagedObjects unanswered is asked again after a wait that
// doubles up to the heartbeat's 30 s; once it answers, the mirror follows its signals as always.
TEST_F(BluezTest, AFailedOrUnansweredCallIsAskedAgainWithABackOff)
{
    const struct {
        const char* mode;
        int timeoutMs;
    } cases[] = {{"fail-first-3", BluezObjectManager::kCallTimeoutMs}, {"hang-first-3", 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(startFakeBluez(kBluez, QString::fromLatin1(c.mode)));
        const BluezObjectManager objects(bus.connection(), timers, c.timeoutMs);
        // Asked at once, then 1 s, 2 s and 4 s after each failure; the fourth call is answered.
        const double waits[] = {1, 2, 4};
        for (int asked = 1; asked <= 3; ++asked) {
            SCOPED_TRACE(asked);
            ASSERT_TRUE(QTest::qWaitFor([&] { return timers.pendingCount() == 1; }, 5'000)) << "its failure is seen";
            EXPECT_EQ(managedObjectsCalls(), asked);
            EXPECT_FALSE(objects.devices().has_value());
            const double wait = waits[asked - 1];
            timers.advance(wait - 0.01);
            EXPECT_EQ(timers.pendingCount(), 1) << "not asked before its wait is over";
            timers.advance(0.01);
            EXPECT_EQ(timers.pendingCount(), 0);
        }
        ASSERT_TRUE(waitForMirror(objects));
        EXPECT_EQ(managedObjectsCalls(), 4);
        change("Change", kHeadphonesPath, "org.bluez.Battery1", {{"Percentage", property("y", 15)}});
        const auto headphonesBattery = [&] {
            for (const BluezDevice& device : objects.devices().value_or(QList<BluezDevice>())) {
                if (device.objectPath == kHeadphonesPath)
                    return device.batteryPercentage;
            }
            return std::optional<int>();
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return headphonesBattery() == 15; }, 5'000));
        timers.advance(120);
        EXPECT_EQ(managedObjectsCalls(), 4) << "an answered mirror asks no more";
        bus.stopServices();
    }
}

TEST_F(BluezTest, OnlyTheServiceAnnouncingAConnectionCounts)
{
    ASSERT_TRUE(startFakeBluez());
    ASSERT_TRUE(startFakeBluez(QStringLiteral("org.vimolink.Impostor")));
    BluezConnectNotifications notifications(bus.connection());
    int connects = 0;
    auto registration = notifications.registerForConnects([&] { ++connects; });
    ASSERT_NE(registration, nullptr);

    // None of these is a connection announced by the Bluetooth service; the last one is.
    announce(QStringLiteral("org.vimolink.Impostor"), kDevice, true);
    announce(kBluez, kDevice, false);
    announce(kBluez, QStringLiteral("org.bluez.MediaControl1"), true);
    announce(kBluez, kDevice, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return connects > 0; }, 5'000));
    EXPECT_EQ(connects, 1);

    // A dropped registration hears nothing more; a later one does.
    int laterConnects = 0;
    auto later = notifications.registerForConnects([&] { ++laterConnects; });
    registration.reset();
    announce(kBluez, kDevice, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return laterConnects > 0; }, 5'000));
    EXPECT_EQ(connects, 1);
}

} // namespace
} // namespace vimo
