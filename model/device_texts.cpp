#include "model/device_texts.h"

#include "model/accessory_kind.h"
#include "model/accessory_type_overrides.h"
#include "model/device_age.h"
#include "platform/text/localized.h"

#include <algorithm>
#include <limits>

namespace vimo {
namespace {

constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 3'600;
constexpr qint64 kDay = 86'400;

// Whole seconds toward zero; an age beyond the 64-bit range is held at its end instead of
// overflowing the conversion.
qint64 wholeSeconds(double age)
{
    constexpr double limit = 0x1p63;
    if (age >= limit)
        return std::numeric_limits<qint64>::max();
    if (age <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(age);
}

const char* accessorySymbol(AccessoryKind kind, std::optional<AccessoryType> userChoice)
{
    switch (kind) {
    case AccessoryKind::airPodsMax: return "airpods.max";
    case AccessoryKind::airPodsPro: return "airpodspro";
    case AccessoryKind::airPods: return "airpods";
    case AccessoryKind::headphones: return "headphones";
    case AccessoryKind::speaker: return "hifispeaker.fill";
    case AccessoryKind::car: return "car.fill";
    case AccessoryKind::keyboard: return "keyboard.fill";
    case AccessoryKind::mouse: return "computermouse.fill";
    case AccessoryKind::gamepad: return "gamecontroller.fill";
    case AccessoryKind::band: return "figure.walk.circle.fill";
    case AccessoryKind::tvRemote: return "appletvremote.gen4.fill";
    case AccessoryKind::generic: break;
    }
    return userChoice == AccessoryType::other ? "dot.radiowaves.left.and.right" : "airpods";
}

} // namespace

DeviceFreshness freshness(const DeviceSnapshot& device, TimePoint now)
{
    const double age = ageOf(device, now);
    if (age < kLiveAgeLimit)
        return DeviceFreshness::live;
    if (age < kFreshAgeLimit)
        return DeviceFreshness::fresh;
    if (age < kOfflineAge)
        return DeviceFreshness::stale;
    return DeviceFreshness::offline;
}

QString title(DeviceFreshness freshness)
{
    switch (freshness) {
    case DeviceFreshness::live: return localized(u"Live");
    case DeviceFreshness::fresh: return localized(u"Fresh");
    case DeviceFreshness::stale: return localized(u"Stale");
    case DeviceFreshness::offline: break;
    }
    return localized(u"Offline");
}

QString displayName(DeviceType type)
{
    switch (type) {
    case DeviceType::iPhone: return QStringLiteral("iPhone");
    case DeviceType::iPad: return QStringLiteral("iPad");
    case DeviceType::mac: return localized(u"Mac");
    case DeviceType::appleWatch: return localized(u"Apple Watch");
    case DeviceType::airPods: return QStringLiteral("AirPods");
    case DeviceType::unknown: break;
    }
    return localized(u"Unknown");
}

QString displayName(DeviceBatteryState state)
{
    switch (state) {
    case DeviceBatteryState::unplugged: return localized(u"On Battery");
    case DeviceBatteryState::charging: return localized(u"Charging");
    case DeviceBatteryState::full: return localized(u"Full");
    case DeviceBatteryState::unknown: break;
    }
    return localized(u"Unknown");
}

QString displayName(AccessoryType type)
{
    switch (type) {
    case AccessoryType::headphones: return localized(u"Headphones");
    case AccessoryType::speaker: return localized(u"Speaker");
    case AccessoryType::car: return localized(u"Car");
    case AccessoryType::keyboard: return localized(u"Keyboard");
    case AccessoryType::mouse: return localized(u"Mouse");
    case AccessoryType::gamepad: return localized(u"Gamepad");
    case AccessoryType::band: return localized(u"Band");
    case AccessoryType::tvRemote: return localized(u"TV remote");
    case AccessoryType::other: break;
    }
    return localized(u"Other");
}

QString levelText(const DeviceSnapshot& device)
{
    if (!device.hasLevel())
        return QStringLiteral("—");
    return QString::number(std::min<qint64>(device.batteryLevel, 100)) + u'%';
}

QString stateText(const DeviceSnapshot& device)
{
    if (device.type == DeviceType::mac && device.batteryState == DeviceBatteryState::full)
        return localized(u"On Power");
    return displayName(device.batteryState);
}

QString relativeUpdatedText(const DeviceSnapshot& device, TimePoint now)
{
    const qint64 seconds = wholeSeconds(ageOf(device, now));
    if (seconds <= 9)
        return localized(u"just now");
    if (seconds < kMinute)
        return localized(u"%llds ago", {seconds});
    if (seconds < kHour)
        return localized(u"%lldm ago", {seconds / kMinute});
    if (seconds < kDay)
        return localized(u"%lldh ago", {seconds / kHour});
    return localized(u"%lldd ago", {seconds / kDay});
}

QString statusText(const DeviceSnapshot& device, TimePoint now)
{
    const double age = ageOf(device, now);
    if (age < kFreshAgeLimit)
        return device.hasLevel() ? stateText(device) : localized(u"Connected");
    const QString relative = relativeUpdatedText(device, now);
    // Two texts localized on their own, not one format.
    if (age < kOfflineAge)
        return stateText(device) + QStringLiteral(" • ") + relative;
    if (device.type == DeviceType::mac && age > kRecentAgeLimit)
        return localized(u"Asleep or app not running • %@", {relative});
    if (device.type == DeviceType::airPods && device.seenOn && !device.seenOn->isEmpty())
        return localized(u"Last seen on %@ • %@", {*device.seenOn, relative});
    if (age > kRecentAgeLimit)
        return localized(u"Offline for a while • %@", {relative});
    return localized(u"Last seen %@", {relative});
}

QString symbolName(const DeviceSnapshot& device, std::optional<AccessoryType> userChoice)
{
    switch (device.type) {
    case DeviceType::iPhone: return QStringLiteral("iphone");
    case DeviceType::iPad: return QStringLiteral("ipad");
    case DeviceType::mac: return QStringLiteral("macbook");
    case DeviceType::appleWatch: return QStringLiteral("applewatch");
    case DeviceType::airPods:
        return QString::fromLatin1(accessorySymbol(accessoryKind(device, userChoice), userChoice));
    case DeviceType::unknown: break;
    }
    return QStringLiteral("questionmark.circle");
}

QString symbolName(const DeviceSnapshot& device, const AccessoryTypeOverrides& overrides)
{
    if (device.type != DeviceType::airPods)
        return symbolName(device, std::nullopt);
    return symbolName(device, overrides.accessoryTypeOverride(device.id));
}

QString stateSymbolName(DeviceBatteryState state)
{
    switch (state) {
    case DeviceBatteryState::unplugged: return QStringLiteral("battery.50");
    case DeviceBatteryState::charging: return QStringLiteral("bolt.fill");
    case DeviceBatteryState::full: return QStringLiteral("battery.100");
    case DeviceBatteryState::unknown: break;
    }
    return QStringLiteral("questionmark.circle");
}

} // namespace vimo
