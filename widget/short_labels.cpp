#include "widget/short_labels.h"

#include "model/accessory_kind.h"
#include "platform/text/localized.h"

namespace vimo {

QString shortTypeName(DeviceType type)
{
    switch (type) {
    case DeviceType::iPhone: return QStringLiteral("iPhone");
    case DeviceType::iPad: return QStringLiteral("iPad");
    case DeviceType::mac: return localized(u"Mac");
    case DeviceType::appleWatch: return localized(u"Watch");
    case DeviceType::airPods: return QStringLiteral("AirPods");
    case DeviceType::unknown: break;
    }
    return localized(u"Device");
}

QString shortLabel(const DeviceSnapshot& device, std::optional<AccessoryType> userChoice)
{
    if (device.type != DeviceType::airPods)
        return shortTypeName(device.type);
    switch (accessoryKind(device, userChoice)) {
    case AccessoryKind::airPodsMax: return localized(u"Max");
    case AccessoryKind::airPodsPro: return localized(u"Pro");
    case AccessoryKind::airPods: return QStringLiteral("AirPods");
    case AccessoryKind::speaker: return localized(u"Speaker");
    case AccessoryKind::car: return localized(u"Car");
    case AccessoryKind::keyboard: return localized(u"Keyboard");
    case AccessoryKind::mouse: return localized(u"Mouse");
    case AccessoryKind::gamepad: return localized(u"Gamepad");
    case AccessoryKind::band: return localized(u"Band");
    case AccessoryKind::tvRemote: return localized(u"TV remote");
    case AccessoryKind::headphones:
    case AccessoryKind::generic: break;
    }
    return localized(u"Audio");
}

} // namespace vimo
