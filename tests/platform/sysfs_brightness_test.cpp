#include "platform/brightness/sysfs_brightness_devices.h"
#include "tests/support/power_supply_tree.h"
#include "tests/support/private_bus.h"
#include "tests/support/required_service.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <QCoroTask>

#include <QDir>

#include <chrono>
#include <string_view>

namespace vimo {
namespace {

using namespace std::chrono_literals;

// A sysfs class tree (backlight and leds) in a temporary folder; the same helper that lays out
// power supplies lays out any class.
class SysfsBrightnessTest : public ::testing::Test {
protected:
    void SetUp() override { VIMO_REQUIRE_SERVICE(bus.isRunning(), "dbus-daemon"); }
    bool startLogind(const char* mode)
    {
        const QString script
            = QDir(QStringLiteral(VIMO_TEST_SOURCE_DIR)).filePath(QStringLiteral("fake_logind_brightness.py"));
        return bus.startService(QStringLiteral("/usr/bin/python3"), {script, tree.root(), QString::fromLatin1(mode)},
            QStringLiteral("org.freedesktop.login1"));
    }

    void addBacklight(const QString& name, const QByteArray& type, const QByteArray& level, const QByteArray& maximum)
    {
        ASSERT_TRUE(tree.add(QStringLiteral("backlight/") + name,
            {{QStringLiteral("type"), type}, {QStringLiteral("brightness"), level},
                {QStringLiteral("max_brightness"), maximum}}));
    }

    QByteArray written(const QString& device) const
    {
        QFile file(tree.root() + u'/' + device + QStringLiteral("/brightness"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }

    test::PowerSupplyTree tree;
    test::PrivateBus bus;
    SysfsBrightnessDevices devices{bus.connection(), tree.root(), 500};
};

TEST_F(SysfsBrightnessTest, PrefersFirmwareThenPlatformThenRaw)
{
    addBacklight(QStringLiteral("a_raw"), "raw", "10", "100");
    addBacklight(QStringLiteral("b_platform"), "platform", "20", "100");
    auto display = devices.openDisplayBrightness();
    ASSERT_TRUE(display);
    EXPECT_FLOAT_EQ(display->brightness(1).value_or(-1), 0.2f);

    addBacklight(QStringLiteral("c_firmware"), "firmware", "300", "1000");
    auto reopened = devices.openDisplayBrightness();
    ASSERT_TRUE(reopened);
    EXPECT_FLOAT_EQ(reopened->brightness(1).value_or(-1), 0.3f);
}

TEST_F(SysfsBrightnessTest, NoDeviceIsNoControl)
{
    EXPECT_FALSE(devices.openDisplayBrightness());
    EXPECT_FALSE(devices.openKeyboardBacklight());
    ASSERT_TRUE(tree.add(QStringLiteral("leds/input3::capslock"),
        {{QStringLiteral("brightness"), "0"}, {QStringLiteral("max_brightness"), "1"}}));
    EXPECT_FALSE(devices.openKeyboardBacklight());
}

TEST_F(SysfsBrightnessTest, UnreadableLevelsAreNone)
{
    struct Case {
        const char* name;
        QByteArray level;
        QByteArray maximum;
    };
    for (const Case& c : {Case{"zero_max", "5", "0"}, Case{"garbage", "bright", "100"}, Case{"empty_max", "5", ""}}) {
        addBacklight(QString::fromLatin1(c.name), "firmware", c.level, c.maximum);
        auto display = devices.openDisplayBrightness();
        ASSERT_TRUE(display) << c.name;
        EXPECT_EQ(display->brightness(1), std::nullopt) << c.name;
        EXPECT_FALSE(test::runTask(display->setBrightness(1, 0.5f))) << c.name;
        ASSERT_TRUE(
            QDir(tree.root() + QStringLiteral("/backlight/") + QString::fromLatin1(c.name)).removeRecursively());
    }
}

// The range is read until the driver gives one, then stands; the level is read at every ask.
TEST_F(SysfsBrightnessTest, TheRangeIsReadUntilGoodAndTheLevelEveryTime)
{
    addBacklight(QStringLiteral("amdgpu_bl0"), "raw", "50", "0");
    auto display = devices.openDisplayBrightness();
    ASSERT_TRUE(display);
    EXPECT_EQ(display->brightness(1), std::nullopt);

    const QString device = QStringLiteral("backlight/amdgpu_bl0");
    ASSERT_TRUE(tree.add(device, {{QStringLiteral("max_brightness"), "200"}}));
    EXPECT_FLOAT_EQ(display->brightness(1).value_or(-1), 0.25f);
    ASSERT_TRUE(tree.add(device, {{QStringLiteral("brightness"), "150"}}));
    EXPECT_FLOAT_EQ(display->brightness(1).value_or(-1), 0.75f);
    ASSERT_TRUE(tree.add(device, {{QStringLiteral("brightness"), "garbage"}}));
    EXPECT_EQ(display->brightness(1), std::nullopt);
}

// A driver may report a level outside its own range; callers are promised a fraction 0...1.
TEST_F(SysfsBrightnessTest, LevelsOutsideTheRangeAreHeldToIt)
{
    struct Case {
        const char* name;
        QByteArray level;
        QByteArray maximum;
        float expected;
    };
    for (const Case& c :
        {Case{"above", "19393", "96", 1.0f}, Case{"below", "-5", "100", 0.0f}, Case{"top", "96", "96", 1.0f}}) {
        addBacklight(QString::fromLatin1(c.name), "firmware", c.level, c.maximum);
        auto display = devices.openDisplayBrightness();
        ASSERT_TRUE(display) << c.name;
        EXPECT_FLOAT_EQ(display->brightness(1).value_or(-1), c.expected) << c.name;
        ASSERT_TRUE(
            QDir(tree.root() + QStringLiteral("/backlight/") + QString::fromLatin1(c.name)).removeRecursively());
    }
}

TEST_F(SysfsBrightnessTest, WritesThroughLogindInDeviceSteps)
{
    ASSERT_TRUE(startLogind("write"));
    addBacklight(QStringLiteral("intel_backlight"), "raw", "100", "937");
    ASSERT_TRUE(tree.add(QStringLiteral("leds/tpacpi::kbd_backlight"),
        {{QStringLiteral("brightness"), "0"}, {QStringLiteral("max_brightness"), "2"}}));

    auto display = devices.openDisplayBrightness();
    auto keyboard = devices.openKeyboardBacklight();
    ASSERT_TRUE(display && keyboard);
    EXPECT_TRUE(test::runTask(display->setBrightness(1, 0.5f)));
    EXPECT_EQ(written(QStringLiteral("backlight/intel_backlight")), "469"); // 468.5 rounds away from zero
    EXPECT_TRUE(test::runTask(keyboard->setBrightness(1.0f)));
    EXPECT_EQ(written(QStringLiteral("leds/tpacpi::kbd_backlight")), "2");
    EXPECT_FLOAT_EQ(keyboard->brightness().value_or(-1), 1.0f);
    EXPECT_TRUE(test::runTask(display->setBrightness(1, 7.0f)));
    EXPECT_EQ(written(QStringLiteral("backlight/intel_backlight")), "937");
}

TEST_F(SysfsBrightnessTest, ARefusingOrHungLogindIsAFailedWrite)
{
    for (const char* mode : {"refuse", "hang"}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(startLogind(mode));
        addBacklight(QStringLiteral("acpi_video0"), "firmware", "3", "10");
        auto display = devices.openDisplayBrightness();
        ASSERT_TRUE(display);
        const auto start = std::chrono::steady_clock::now();
        QCoro::Task<bool> setting = display->setBrightness(1, 0.9f);
        if (mode == std::string_view("hang")) {
            EXPECT_FALSE(setting.isReady()) << "the caller's thread is not held while logind thinks";
        }
        EXPECT_FALSE(test::runTask(std::move(setting)));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        EXPECT_EQ(written(QStringLiteral("backlight/acpi_video0")), "3");
        bus.stopServices();
    }
}

TEST_F(SysfsBrightnessTest, NoLogindIsAFailedWrite)
{
    addBacklight(QStringLiteral("acpi_video0"), "firmware", "3", "10");
    auto display = devices.openDisplayBrightness();
    ASSERT_TRUE(display);
    EXPECT_FALSE(test::runTask(display->setBrightness(1, 0.9f)));
}

} // namespace
} // namespace vimo
