#include "model/accessory_kind.h"

#include "model/accessory_type_overrides.h"
#include "model/name_matching.h"

#include <QRegularExpression>

#include <algorithm>

namespace vimo {
namespace {

// Tested in this order against the folded name; spaces are part of the words.
constexpr QStringView kCarWords[] = {
    u"carplay",
    u"car ",
    u" car",
    u"bmw",
    u"audi",
    u"mercedes",
    u"benz",
    u"volkswagen",
    u"vw ",
    u"toyota",
    u"honda",
    u"hyundai",
    u"kia",
    u"ford",
    u"skoda",
    u"volvo",
    u"tesla",
    u"lexus",
    u"mazda",
    u"nissan",
    u"peugeot",
    u"renault",
    u"opel",
    u"jaguar",
    u"land rover",
    u"porsche",
    u"uconnect",
    u"my car",
    u"auto",
};

constexpr QStringView kSpeakerWords[] = {
    u"speaker",
    u"lamp",
    u"soundbar",
    u"homepod",
    u"sonos",
    u"jbl",
    u"bose",
    u"marshall",
    u"boom",
    u"boombox",
    u"flip",
    u"charge",
    u"xtreme",
    u"govee",
    u"echo",
    u"alexa",
    u"party",
    u"stereo",
    u"radio",
    u"sound",
    u"audio",
    u"tv",
};

template <std::size_t N> bool containsAnyWord(const QString& folded, const QStringView (&words)[N])
{
    return std::any_of(
        std::begin(words), std::end(words), [&](QStringView word) { return containsWord(folded, word); });
}

// Short model names that cars announce themselves by (X5, A4, ID-4). Matched against the name as
// given, so only ASCII letters count, but \d takes any decimal digit.
bool looksLikeCarModel(const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[A-Za-z]{1,2}-?\d{1,3}[A-Za-z]?$)"), QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(name).hasMatch();
}

AccessoryKind kindOfChoice(AccessoryType choice)
{
    switch (choice) {
    case AccessoryType::headphones: return AccessoryKind::headphones;
    case AccessoryType::speaker: return AccessoryKind::speaker;
    case AccessoryType::car: return AccessoryKind::car;
    case AccessoryType::keyboard: return AccessoryKind::keyboard;
    case AccessoryType::mouse: return AccessoryKind::mouse;
    case AccessoryType::gamepad: return AccessoryKind::gamepad;
    case AccessoryType::band: return AccessoryKind::band;
    case AccessoryType::tvRemote: return AccessoryKind::tvRemote;
    case AccessoryType::other: return AccessoryKind::generic;
    }
    return AccessoryKind::generic;
}

} // namespace

AccessoryKind accessoryKindFromName(const QString& name)
{
    const QString folded = foldedName(name);
    if (containsWord(folded, u"airpods")) {
        if (containsWord(folded, u"max"))
            return AccessoryKind::airPodsMax;
        if (containsWord(folded, u"pro"))
            return AccessoryKind::airPodsPro;
        return AccessoryKind::airPods;
    }
    if (containsAnyWord(folded, kCarWords) || looksLikeCarModel(name))
        return AccessoryKind::car;
    if (containsAnyWord(folded, kSpeakerWords))
        return AccessoryKind::speaker;
    return AccessoryKind::headphones;
}

AccessoryKind accessoryKind(const DeviceSnapshot& device, std::optional<AccessoryType> userChoice)
{
    if (device.type != DeviceType::airPods)
        return AccessoryKind::generic;
    if (userChoice)
        return kindOfChoice(*userChoice);
    return accessoryKindFromName(device.name);
}

AccessoryKind accessoryKind(const DeviceSnapshot& device, const AccessoryTypeOverrides& overrides)
{
    if (device.type != DeviceType::airPods)
        return AccessoryKind::generic;
    return accessoryKind(device, overrides.accessoryTypeOverride(device.id));
}

} // namespace vimo
