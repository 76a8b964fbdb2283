#include "model/device_identity.h"
#include "platform/core/build_settings.h"
#include "platform/power/sysfs_power_sources.h"
#include "store/mac_battery.h"
#include "tests/fakes/fake_host_info.h"
#include "tests/fakes/fake_idle_time.h"
#include "tests/fakes/fake_power_sources.h"
#include "tests/store/alerts_fixture.h"
#include "tests/support/power_supply_tree.h"
#include "tests/support/printers.h"

#include <QCoreApplication>

namespace vimo {

void PrintTo(const MacBatteryReading& r, std::ostream* out)
{
    *out << "(" << r.level << ", " << toString(r.state).toStdString() << ", "
         << (r.detail ? r.detail->toStdString() : std::string("none")) << ")";
}

namespace {

using State = DeviceBatteryState;

class MacBatteryTest : public test::AlertsTest {
protected:
    MacBatteryTest() { identity.settle(); }

    test::FakePowerSources power;
    test::FakeHostInfo host;
    test::FakeIdleTime idle;
    DeviceIdentity identity{defaults.standardDomain};
    MacBattery mac{{power, host, idle, identity, clock, alerts}};

    using Attributes = std::map<QString, QByteArray>;

    MacBatteryReading readTree(const Attributes& battery, std::optional<bool> mainsOnline)
    {
        return readBatteries({{QStringLiteral("BAT0"), battery}}, mainsOnline);
    }

    MacBatteryReading readBatteries(const std::map<QString, Attributes>& batteries, std::optional<bool> mainsOnline)
    {
        test::PowerSupplyTree tree;
        for (const auto& [name, attributes] : batteries) {
            EXPECT_TRUE(tree.add(name, attributes));
        }
        if (mainsOnline) {
            EXPECT_TRUE(tree.add(QStringLiteral("AC"), {{"type", "Mains"}, {"online", *mainsOnline ? "1" : "0"}}));
        }
        const SysfsPowerSources sources(PowerSupplyDirectory(tree.root()), PowerSupplyScope::computer);
        return MacBattery({sources, host, idle, identity, clock, alerts}).readMacBattery();
    }
};

TEST_F(MacBatteryTest, ReadsThisComputersBatteryFromThePowerSupplyClass)
{
    const struct {
        const char* what;
        std::map<QString, QByteArray> battery;
        std::optional<bool> mainsOnline;
        MacBatteryReading expected;
    } cases[] = {
        {"on battery", {{"type", "Battery"}, {"capacity", "50"}, {"status", "Discharging"}}, false,
            {50, State::unplugged, {}}},
        {"charging", {{"type", "Battery"}, {"capacity", "99"}, {"status", "Charging"}}, true,
            {99, State::charging, {}}},
        {"charging at 100", {{"type", "Battery"}, {"capacity", "100"}, {"status", "Charging"}}, true,
            {100, State::full, {}}},
        {"599 of 600", {{"type", "Battery"}, {"energy_now", "599"}, {"energy_full", "600"}, {"status", "Discharging"}},
            false, {99, State::unplugged, {}}},
        {"600 of 600", {{"type", "Battery"}, {"energy_now", "600"}, {"energy_full", "600"}, {"status", "Discharging"}},
            false, {100, State::full, {}}},
        {"held below full on mains", {{"type", "Battery"}, {"capacity", "80"}, {"status", "Not charging"}}, true,
            {80, State::full, {}}},
        {"status unknown, no supplies listed", {{"type", "Battery"}, {"capacity", "40"}, {"status", "Unknown"}},
            std::nullopt, {40, State::unknown, {}}},
        {"full of nothing", {{"type", "Battery"}, {"energy_now", "0"}, {"energy_full", "0"}, {"status", "Charging"}},
            true, {-1, State::charging, {}}},
        {"no charge known", {{"type", "Battery"}, {"status", "Discharging"}}, false, {-1, State::unplugged, {}}},
        {"a capacity that is no number", {{"type", "Battery"}, {"capacity", "unknown"}, {"status", "Discharging"}},
            false, {-1, State::unplugged, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readTree(c.battery, c.mainsOnline), c.expected);
    }
}

// A laptop with two batteries is one computer with one level: what its batteries hold together.
TEST_F(MacBatteryTest, ThisComputersBatteriesReadAsOne)
{
    const auto battery = [](Attributes values) {
        values.insert({QStringLiteral("type"), "Battery"});
        return values;
    };
    const Attributes deviceBattery{
        {"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}, {"status", "Discharging"}};
    const struct {
        const char* what;
        std::map<QString, Attributes> batteries;
        std::optional<bool> mainsOnline;
        MacBatteryReading expected;
    } cases[] = {
        {"one battery, by percent and counters alike",
            {{"BAT0",
                battery({{"capacity", "10"}, {"energy_now", "2000000"}, {"energy_full", "21000000"},
                    {"status", "Discharging"}})}},
            false, {10, State::unplugged, {}}},
        {"2 of 20 Wh and 45 of 50 Wh",
            {{"BAT0",
                 battery({{"capacity", "10"}, {"energy_now", "2000000"}, {"energy_full", "20000000"},
                     {"status", "Discharging"}})},
                {"BAT1",
                    battery({{"capacity", "90"}, {"energy_now", "45000000"}, {"energy_full", "50000000"},
                        {"status", "Discharging"}})}},
            false, {67, State::unplugged, {}}},
        {"charge counters",
            {{"BAT0", battery({{"charge_now", "500000"}, {"charge_full", "4000000"}, {"status", "Discharging"}})},
                {"BAT1", battery({{"charge_now", "1000000"}, {"charge_full", "1000000"}, {"status", "Full"}})}},
            false, {30, State::unplugged, {}}},
        {"energy beside charge: by their shares",
            {{"BAT0", battery({{"energy_now", "1000000"}, {"energy_full", "4000000"}, {"status", "Discharging"}})},
                {"BAT1", battery({{"charge_now", "3000000"}, {"charge_full", "4000000"}, {"status", "Discharging"}})}},
            false, {50, State::unplugged, {}}},
        {"one that tells nothing hides no low level behind the other",
            {{"BAT0", battery({{"capacity", "10"}, {"status", "Discharging"}})},
                {"BAT1", battery({{"status", "Discharging"}})}},
            false, {-1, State::unplugged, {}}},
        {"an empty slot and an input device's battery do not count",
            {{"BAT0", battery({{"capacity", "40"}, {"status", "Discharging"}})},
                {"BAT1", battery({{"present", "0"}, {"capacity", "0"}})}, {"hid-battery", deviceBattery}},
            false, {40, State::unplugged, {}}},
        {"charging while any charges",
            {{"BAT0", battery({{"energy_now", "20000000"}, {"energy_full", "20000000"}, {"status", "Full"}})},
                {"BAT1", battery({{"energy_now", "30000000"}, {"energy_full", "50000000"}, {"status", "Charging"}})}},
            true, {71, State::charging, {}}},
        {"full only when both are: one above its full value lends the other nothing",
            {{"BAT0", battery({{"energy_now", "26000000"}, {"energy_full", "20000000"}, {"status", "Full"}})},
                {"BAT1",
                    battery({{"energy_now", "44000000"}, {"energy_full", "50000000"}, {"status", "Discharging"}})}},
            std::nullopt, {91, State::unplugged, {}}},
        {"both full",
            {{"BAT0", battery({{"energy_now", "20000000"}, {"energy_full", "20000000"}, {"status", "Full"}})},
                {"BAT1", battery({{"energy_now", "50000000"}, {"energy_full", "50000000"}, {"status", "Full"}})}},
            true, {100, State::full, {}}},
        {"one discharging while the other idles, no supplies listed",
            {{"BAT0", battery({{"capacity", "50"}, {"status", "Not charging"}})},
                {"BAT1", battery({{"capacity", "30"}, {"status", "Discharging"}})}},
            std::nullopt, {40, State::unplugged, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readBatteries(c.batteries, c.mainsOnline), c.expected);
    }
}

// Every percent the kernel can report reads as itself, and so do the same shares of counters.
TEST_F(MacBatteryTest, EveryKernelPercentReadsAsItself)
{
    for (int percent = 0; percent <= 100; ++percent) {
        SCOPED_TRACE(percent);
        const QByteArray text = QByteArray::number(percent);
        const MacBatteryReading byCapacity
            = readTree({{"type", "Battery"}, {"capacity", text}, {"status", "Discharging"}}, false);
        const MacBatteryReading byCounters
            = readTree({{"type", "Battery"}, {"energy_now", QByteArray::number(percent * 570'000)},
                           {"energy_full", "57000000"}, {"status", "Discharging"}},
                false);
        const MacBatteryReading expected = percent == 100 ? MacBatteryReading{100, State::full, {}}
                                                          : MacBatteryReading{percent, State::unplugged, {}};
        EXPECT_EQ(byCapacity, expected);
        EXPECT_EQ(byCounters, expected);
    }
}

TEST_F(MacBatteryTest, OnlyTheFirstSourceCountsAndMistypedKeysTakeTheirDefaults)
{
    const auto source = [](std::initializer_list<std::pair<QLatin1StringView, QVariant>> values) {
        PowerSourceDescription description;
        for (const auto& [key, value] : values)
            description.insert(key, value);
        return description;
    };
    const struct {
        const char* what;
        QList<PowerSourceDescription> sources;
        MacBatteryReading expected;
    } cases[] = {
        {"no source", {}, {-1, State::charging, QStringLiteral("Plugged in")}},
        {"empty description", {source({})}, {-1, State::unknown, {}}},
        {"first of two",
            {source({{power_source::kCurrentCapacity, 30},
                 {power_source::kPowerSourceState, QStringLiteral("Battery Power")}}),
                source({{power_source::kCurrentCapacity, 90}, {power_source::kIsCharging, true}})},
            {30, State::unplugged, {}}},
        {"texts and doubles are not integers",
            {source({{power_source::kCurrentCapacity, QStringLiteral("70")}, {power_source::kMaxCapacity, 50.0}})},
            {-1, State::unknown, {}}},
        {"a maximum of zero",
            {source({{power_source::kCurrentCapacity, 130}, {power_source::kMaxCapacity, 0},
                {power_source::kIsCharging, true}})},
            {-1, State::charging, {}}},
        {"a text is not a boolean",
            {source({{power_source::kCurrentCapacity, 60}, {power_source::kIsCharging, QStringLiteral("true")},
                {power_source::kPowerSourceState, QStringLiteral("AC Power")}})},
            {60, State::full, {}}},
        {"an unknown power state",
            {source({{power_source::kCurrentCapacity, 60}, {power_source::kPowerSourceState, QString()}})},
            {60, State::unknown, {}}},
        {"negative capacity", {source({{power_source::kCurrentCapacity, -5}, {power_source::kIsCharging, true}})},
            {0, State::charging, {}}},
        {"above the maximum",
            {source({{power_source::kCurrentCapacity, 4200}, {power_source::kMaxCapacity, 4000},
                {power_source::kIsCharging, true}})},
            {100, State::full, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        power.sources = c.sources;
        EXPECT_EQ(mac.readMacBattery(), c.expected);
    }
}

TEST_F(MacBatteryTest, TheSnapshotDescribesThisComputerNow)
{
    power.sources = {{{QStringLiteral("Current Capacity"), 42}, {QStringLiteral("Is Charging"), true}}};
    DeviceSnapshot expected;
    expected.id = *identity.id();
    expected.name = QStringLiteral("Studio");
    expected.type = DeviceType::mac;
    expected.batteryLevel = 42;
    expected.batteryState = State::charging;
    expected.updatedAt = test::kNow;
    expected.systemVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    expected.appVersion = QString::fromLatin1(build::version);
    EXPECT_EQ(mac.makeMacSnapshot(), expected);

    host.name.reset();
    power.sources.clear();
    const DeviceSnapshot desktop = mac.makeMacSnapshot();
    EXPECT_EQ(desktop.name, QStringLiteral("Mac"));
    EXPECT_EQ(desktop.batteryLevel, -1);
    EXPECT_EQ(desktop.detail, QStringLiteral("Plugged in"));
}

TEST_F(MacBatteryTest, RecentInputMarksThisComputerInUse)
{
    const struct {
        std::optional<double> idleSeconds;
        bool marks;
    } cases[] = {{119.9, true}, {120, false}, {0, true}, {5'000, false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.idleSeconds ? *c.idleSeconds : -1.0);
        test::FakeUserDefaultsDomains own;
        LowBatteryAlerts ownAlerts({database, notifications, own, appearance, clock});
        idle.idleSeconds = c.idleSeconds;
        database->storage().records.clear();
        MacBattery({power, host, idle, identity, clock, ownAlerts}).activityPing();
        QCoreApplication::processEvents();
        const auto stored = storedState();
        EXPECT_EQ(stored.has_value(), c.marks);
        if (stored) {
            EXPECT_EQ(*stored->valueAs<QString>(QStringLiteral("activeDeviceID")), *identity.id());
        }
    }
}

} // namespace
} // namespace vimo
