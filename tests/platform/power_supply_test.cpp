#include "platform/power/combined_power_sources.h"
#include "platform/power/sysfs_power_sources.h"
#include "tests/support/power_supply_tree.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>

namespace vimo {
namespace {

PowerSourceDescription description(std::initializer_list<std::pair<QString, QVariant>> values)
{
    PowerSourceDescription result;
    for (const auto& [key, value] : values)
        result.insert(key, value);
    return result;
}

TEST(SysfsPowerSources, ListsThisComputersBatteriesAndTheDevicesBatteriesApart)
{
    test::PowerSupplyTree tree;
    ASSERT_TRUE(tree.add(QStringLiteral("AC"), {{"type", "Mains"}, {"online", "1"}}));
    ASSERT_TRUE(tree.add(QStringLiteral("BAT0"),
        {{"type", "Battery"}, {"scope", "System"}, {"capacity", "57"}, {"status", "Charging"}, {"present", "1"},
            {"model_name", "5B10W"}}));
    ASSERT_TRUE(tree.add(QStringLiteral("BAT1"), {{"type", "Battery"}, {"present", "0"}}));
    ASSERT_TRUE(tree.add(QStringLiteral("BAT2"),
        {{"type", "Battery"}, {"energy_now", "30000000"}, {"energy_full", "45000000"}, {"status", "Not charging"}}));
    ASSERT_TRUE(tree.add(QStringLiteral("apc-ups"), {{"type", "UPS"}, {"capacity", "100"}, {"status", "Full"}}));
    ASSERT_TRUE(tree.add(QStringLiteral("hid-aa:bb:cc:dd:ee:ff-battery"),
        {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "80"}, {"status", "Charging"},
            {"model_name", "Keychron K2"}, {"device/uevent", "HID_NAME=Keychron K2\nHID_UNIQ=aa:bb:cc:dd:ee:ff"}}));
    ASSERT_TRUE(tree.add(QStringLiteral("hidpp_battery_0"),
        {{"type", "Battery"}, {"scope", "Device"}, {"capacity_level", "Normal"}, {"status", "Discharging"},
            {"model_name", "MX Master 3"}}));
    ASSERT_TRUE(tree.add(
        QStringLiteral("ps-controller-battery"), {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "12"}}));

    const QString internal = QStringLiteral("InternalBattery");
    const QString accessory = QStringLiteral("Accessory");
    const QString ac = QStringLiteral("AC Power");
    const QList<PowerSourceDescription> computer{
        // BAT0 tells a percent only, BAT2 its energy: each weighs by its share (57 % and 2/3).
        description({{"Name", "BAT0+BAT2"}, {"Type", internal}, {"Current Capacity", 570'000 + 666'666},
            {"Max Capacity", 2'000'000}, {"Is Charging", true}, {"Power Source State", ac}}),
        description({{"Name", "apc-ups"}, {"Type", QStringLiteral("UPS")}, {"Current Capacity", 100},
            {"Max Capacity", 100}, {"Is Charging", false}}),
    };
    const QList<PowerSourceDescription> devices{
        description({{"Name", "Keychron K2"}, {"Type", accessory}, {"Current Capacity", 80}, {"Max Capacity", 100},
            {"Is Charging", true}}),
        description({{"Name", "MX Master 3"}, {"Type", accessory}, {"Is Charging", false}}), // no percent to give
        description({{"Name", "ps-controller-battery"}, {"Type", accessory}, {"Current Capacity", 12},
            {"Max Capacity", 100}, {"Is Charging", false}}),
    };
    const SysfsPowerSources computerSources(PowerSupplyDirectory(tree.root()), PowerSupplyScope::computer);
    const SysfsPowerSources deviceSources(PowerSupplyDirectory(tree.root()), PowerSupplyScope::device);
    EXPECT_EQ(computerSources.descriptions(), computer);
    EXPECT_EQ(deviceSources.descriptions(), devices);
    EXPECT_EQ(CombinedPowerSources({deviceSources, computerSources}).descriptions(), devices + computer);
}

TEST(SysfsPowerSources, PowerSourceStateFollowsTheExternalSupplies)
{
    const struct {
        const char* externalType; // nullptr: the machine lists none
        const char* externalOnline;
        const char* batteryStatus;
        const char* state; // nullptr: not known
    } cases[] = {
        {"Mains", "1", "Discharging", "AC Power"},
        {"Mains", "0", "Charging", "Battery Power"},
        {"USB", "1", "Full", "AC Power"},
        {nullptr, nullptr, "Discharging", "Battery Power"},
        {nullptr, nullptr, "Full", "AC Power"},
        {nullptr, nullptr, "Not charging", "AC Power"},
        {nullptr, nullptr, "Unknown", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.externalType ? c.externalType : "none") << " " << c.batteryStatus);
        test::PowerSupplyTree tree;
        ASSERT_TRUE(
            tree.add(QStringLiteral("BAT0"), {{"type", "Battery"}, {"capacity", "50"}, {"status", c.batteryStatus}}));
        if (c.externalType) {
            ASSERT_TRUE(tree.add(QStringLiteral("ADP1"), {{"type", c.externalType}, {"online", c.externalOnline}}));
        }
        const auto sources
            = SysfsPowerSources(PowerSupplyDirectory(tree.root()), PowerSupplyScope::computer).descriptions();
        ASSERT_EQ(sources.size(), 1);
        const QVariant state = sources[0].value(QStringLiteral("Power Source State"));
        if (c.state)
            EXPECT_EQ(state, QVariant(QString::fromLatin1(c.state)));
        else
            EXPECT_FALSE(state.isValid());
    }
}

// Drivers report odd values; none of them may become a level. The rules serve this computer's
// batteries and the devices' alike.
TEST(SysfsPowerSources, OddKernelValuesGiveNoShareRatherThanAWrongOne)
{
    const struct {
        const char* what;
        std::map<QString, QByteArray> attributes;
        std::optional<std::pair<int, int>> capacity; // (current, max)
    } cases[] = {
        {"energy counters with a full value of 0", {{"energy_now", "3000000"}, {"energy_full", "0"}}, std::nullopt},
        {"charge counters with a negative full value", {{"charge_now", "5"}, {"charge_full", "-1"}}, std::nullopt},
        {"a negative percent", {{"capacity", "-5"}}, std::nullopt},
        {"a negative percent beside usable counters", {{"capacity", "-5"}, {"energy_now", "30"}, {"energy_full", "60"}},
            std::pair{30, 60}},
        {"unusable energy counters beside usable charge ones",
            {{"energy_now", "7"}, {"energy_full", "0"}, {"charge_now", "2"}, {"charge_full", "4"}}, std::pair{2, 4}},
        {"an empty battery", {{"capacity", "0"}}, std::pair{0, 100}},
    };
    for (const auto& c : cases) {
        for (const auto& [scope, scopeName] :
            {std::pair{PowerSupplyScope::computer, "System"}, std::pair{PowerSupplyScope::device, "Device"}}) {
            SCOPED_TRACE(testing::Message() << c.what << " (" << scopeName << ")");
            test::PowerSupplyTree tree;
            auto attributes = c.attributes;
            attributes.insert({QStringLiteral("type"), "Battery"});
            attributes.insert({QStringLiteral("scope"), scopeName});
            ASSERT_TRUE(tree.add(QStringLiteral("BAT0"), attributes));
            const auto sources = SysfsPowerSources(PowerSupplyDirectory(tree.root()), scope).descriptions();
            ASSERT_EQ(sources.size(), 1);
            const QVariant current = sources[0].value(QStringLiteral("Current Capacity"));
            const QVariant maximum = sources[0].value(QStringLiteral("Max Capacity"));
            if (c.capacity) {
                EXPECT_EQ(current, QVariant(qint64(c.capacity->first)));
                EXPECT_EQ(maximum, QVariant(qint64(c.capacity->second)));
            } else {
                EXPECT_FALSE(current.isValid()) << current.toString().toStdString();
                EXPECT_FALSE(maximum.isValid());
            }
        }
    }
}

// Two batteries, one counting energy and one charge: the charge counts at its design voltage, so
// the larger battery weighs more. Without a usable voltage the two weigh alike.
TEST(SysfsPowerSources, BatteriesInDifferentUnitsAreWeighedByTheirEnergy)
{
    using Attributes = std::map<QString, QByteArray>;
    const Attributes small{{"type", "Battery"}, {"energy_now", "5000000"}, {"energy_full", "20000000"}};        // 25 %
    const Attributes largeByCharge{{"type", "Battery"}, {"charge_now", "4500000"}, {"charge_full", "5000000"}}; // 90 %
    const auto withVoltage = [](Attributes attributes, QByteArray microvolts) {
        attributes.insert({QStringLiteral("voltage_min_design"), std::move(microvolts)});
        return attributes;
    };
    const struct {
        const char* what;
        Attributes second;
        std::pair<qint64, qint64> capacity; // (current, max)
    } cases[] = {
        // 5 Wh of 20 beside 68.4 Wh of 76: 76 %.
        {"the charge at its design voltage", withVoltage(largeByCharge, "15200000"), {73'400'000, 96'000'000}},
        {"no design voltage", largeByCharge, {250'000 + 900'000, 2'000'000}},
        {"a design voltage of zero", withVoltage(largeByCharge, "0"), {250'000 + 900'000, 2'000'000}},
        {"a design voltage that is no number", withVoltage(largeByCharge, "high"), {250'000 + 900'000, 2'000'000}},
        {"a design voltage too large to multiply", withVoltage(largeByCharge, "9223372036854775807"),
            {250'000 + 900'000, 2'000'000}},
        {"both in energy", {{"type", "Battery"}, {"energy_now", "68400000"}, {"energy_full", "76000000"}},
            {73'400'000, 96'000'000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::PowerSupplyTree tree;
        ASSERT_TRUE(tree.add(QStringLiteral("BAT0"), small));
        ASSERT_TRUE(tree.add(QStringLiteral("BAT1"), c.second));
        const auto sources
            = SysfsPowerSources(PowerSupplyDirectory(tree.root()), PowerSupplyScope::computer).descriptions();
        ASSERT_EQ(sources.size(), 1);
        EXPECT_EQ(sources[0].value(QStringLiteral("Current Capacity")), QVariant(c.capacity.first));
        EXPECT_EQ(sources[0].value(QStringLiteral("Max Capacity")), QVariant(c.capacity.second));
    }
}

TEST(SysfsPowerSources, AMachineWithoutThePowerSupplyClassHasNoSources)
{
    const QTemporaryDir dir;
    const PowerSupplyDirectory missing(dir.filePath(QStringLiteral("absent")));
    EXPECT_TRUE(missing.supplies().isEmpty());
    EXPECT_TRUE(SysfsPowerSources(missing, PowerSupplyScope::computer).descriptions().isEmpty());
    EXPECT_TRUE(SysfsPowerSources(missing, PowerSupplyScope::device).descriptions().isEmpty());
}

} // namespace
} // namespace vimo
