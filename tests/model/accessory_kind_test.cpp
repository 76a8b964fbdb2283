#include "model/accessory_kind.h"
#include "model/accessory_type_overrides.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/device_builder.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

using test::device;

DeviceSnapshot accessory(const QString& name, DeviceType type = DeviceType::airPods)
{
    return device(QStringLiteral("acc-1"), 0, 50, type, name);
}

TEST(AccessoryKind, TheFirstThreeKindsAreTheAirPodsFamily)
{
    QStringList family;
    for (AccessoryKind kind : allCases<AccessoryKind>()) {
        if (isAirPodsFamily(kind))
            family.append(toString(kind));
    }
    EXPECT_EQ(
        family, QStringList({QStringLiteral("airPodsMax"), QStringLiteral("airPodsPro"), QStringLiteral("airPods")}));
    EXPECT_EQ(allCases<AccessoryKind>().size(), 12u);
}

TEST(AccessoryKind, NamesGiveAirPodsThenCarThenSpeakerElseHeadphones)
{
    const struct {
        const char* name;
        AccessoryKind expected;
    } cases[] = {
        {"AirPods", AccessoryKind::airPods},
        {"AirPods Pro Max", AccessoryKind::airPodsMax},
        {"AirPods Prototype", AccessoryKind::airPodsPro}, // "pro" anywhere counts
        {"Max's AirPods", AccessoryKind::airPodsMax},
        {"AIRPODS PRO", AccessoryKind::airPodsPro},
        {"AirPods Car Kit", AccessoryKind::airPods}, // AirPods words come first
        {"Madagascar Speaker", AccessoryKind::car},  // "car " inside madagascar, before the speaker words
        {"CarPlay", AccessoryKind::car},
        {"My Car", AccessoryKind::car},
        {"Ford Sync", AccessoryKind::car},
        {"Land Rover", AccessoryKind::car},
        {"Autobahn Buds", AccessoryKind::car},
        {"Audio-Technica ATH", AccessoryKind::car}, // "audi" is a car word, tested before "audio"
        {"Carbon Buds", AccessoryKind::headphones}, // "car" alone is no word
        {"X5", AccessoryKind::car},
        {"A4", AccessoryKind::car},
        {"Q7", AccessoryKind::car},
        {"ID-4", AccessoryKind::car},
        {"x5", AccessoryKind::car},
        {"AB-123C", AccessoryKind::car},
        {"X\u0665", AccessoryKind::car},           // any decimal digit, here ARABIC-INDIC FIVE
        {"WH-1000XM4", AccessoryKind::headphones}, // four digits break the pattern
        {"ABC1", AccessoryKind::headphones},
        {"X5 Pro", AccessoryKind::headphones},
        {"A4CD", AccessoryKind::headphones},
        {"\u00C45", AccessoryKind::headphones}, // only ASCII letters
        {"JBL Flip 5", AccessoryKind::speaker},
        {"HomePod mini", AccessoryKind::speaker},
        {"Echo Dot", AccessoryKind::speaker},
        {"Living Room TV", AccessoryKind::speaker},
        {"Bose QuietComfort 45", AccessoryKind::speaker},
        {"Soundcore Life", AccessoryKind::speaker},
        {"Beats Studio Pro", AccessoryKind::headphones},
        {"", AccessoryKind::headphones},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toString(accessoryKind(accessory(QString::fromUtf8(c.name)), std::nullopt)), toString(c.expected))
            << c.name;
}

TEST(AccessoryKind, LowerCasingIgnoresTheLocale)
{
    // Dotted capital I lower-cases to "i" plus a combining dot in every locale, never to a plain "i".
    EXPECT_EQ(accessoryKindFromName(QStringLiteral("A\u0130RPODS")), AccessoryKind::headphones);
    EXPECT_EQ(accessoryKindFromName(QStringLiteral("SPEAKER")), AccessoryKind::speaker);
}

TEST(AccessoryKind, TheUsersChoiceWinsOverTheName)
{
    const DeviceSnapshot pods = accessory(QStringLiteral("AirPods Pro"));
    const struct {
        AccessoryType choice;
        AccessoryKind expected;
    } cases[] = {
        {AccessoryType::headphones, AccessoryKind::headphones},
        {AccessoryType::speaker, AccessoryKind::speaker},
        {AccessoryType::car, AccessoryKind::car},
        {AccessoryType::keyboard, AccessoryKind::keyboard},
        {AccessoryType::mouse, AccessoryKind::mouse},
        {AccessoryType::gamepad, AccessoryKind::gamepad},
        {AccessoryType::band, AccessoryKind::band},
        {AccessoryType::tvRemote, AccessoryKind::tvRemote},
        {AccessoryType::other, AccessoryKind::generic},
    };
    for (const auto& c : cases)
        EXPECT_EQ(accessoryKind(pods, c.choice), c.expected) << toString(c.choice).toStdString();

    // Anything but an accessory is generic, whatever its name or choice.
    for (DeviceType type :
        {DeviceType::iPhone, DeviceType::iPad, DeviceType::mac, DeviceType::appleWatch, DeviceType::unknown}) {
        EXPECT_EQ(
            accessoryKind(accessory(QStringLiteral("Car Audio"), type), AccessoryType::car), AccessoryKind::generic);
        EXPECT_EQ(accessoryKind(accessory(QStringLiteral("AirPods Max"), type), std::nullopt), AccessoryKind::generic);
    }
}

TEST(AccessoryKind, FollowsTheStoredChoiceAsItIsSetAndRemoved)
{
    test::FakeUserDefaultsDomains domains;
    AccessoryTypeOverrides overrides(domains);
    const DeviceSnapshot pods = accessory(QStringLiteral("AirPods Pro"));

    EXPECT_EQ(accessoryKind(pods, overrides), AccessoryKind::airPodsPro);
    overrides.setAccessoryTypeOverride(AccessoryType::keyboard, pods.id);
    EXPECT_EQ(accessoryKind(pods, overrides), AccessoryKind::keyboard);
    overrides.setAccessoryTypeOverride(std::nullopt, pods.id);
    EXPECT_EQ(accessoryKind(pods, overrides), AccessoryKind::airPodsPro);
    overrides.setAccessoryTypeOverride(AccessoryType::other, pods.id);
    EXPECT_EQ(accessoryKind(pods, overrides), AccessoryKind::generic);

    // Another device's choice is not this one's; a value that names no type is no choice.
    domains.appGroupDomain.setValue(
        QString::fromLatin1(AccessoryTypeOverrides::kKey), QStringLiteral("acc-2=car;acc-1=truck"));
    EXPECT_EQ(accessoryKind(pods, overrides), AccessoryKind::airPodsPro);

    // Without the App Group the name decides.
    domains.appGroupDomain.setValue(QString::fromLatin1(AccessoryTypeOverrides::kKey), QStringLiteral("acc-1=car"));
    EXPECT_EQ(accessoryKind(pods, overrides), AccessoryKind::car);
    domains.appGroupAvailable = false;
    EXPECT_EQ(accessoryKind(pods, overrides), AccessoryKind::airPodsPro);
}

TEST(AccessoryKind, OnlyAccessoriesReadTheStore)
{
    test::FakeUserDefaultsDomains domains;
    const AccessoryTypeOverrides overrides(domains);
    EXPECT_EQ(accessoryKind(accessory(QStringLiteral("X5"), DeviceType::mac), overrides), AccessoryKind::generic);
    EXPECT_EQ(domains.appGroupOpenCount, 0);
    EXPECT_EQ(accessoryKind(accessory(QStringLiteral("X5")), overrides), AccessoryKind::car);
    EXPECT_EQ(domains.appGroupOpenCount, 1);
}

} // namespace
} // namespace vimo
