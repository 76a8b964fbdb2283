#include "app/accessory_type_picker_model.h"

#include "model/accessory_type_overrides.h"
#include "model/device_texts.h"
#include "platform/defaults/user_defaults.h"
#include "ui_kit/device_styles.h"

namespace vimo {

AccessoryTypePickerModel::AccessoryTypePickerModel(UserDefaultsDomains& domains, DeviceSnapshot device, QObject* parent)
    : QObject(parent), m_domains(domains), m_device(std::move(device))
{
    // Where the override store cannot be opened its setting falls back to the standard domain.
    UserDefaults* shared = m_domains.appGroup();
    UserDefaults& overrideSetting = shared ? *shared : m_domains.standard();
    connect(&overrideSetting, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(AccessoryTypeOverrides::kKey))
            refresh();
    });
    connect(&m_domains.standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(kPaletteKey))
            refresh();
    });
    refresh();
}

QString AccessoryTypePickerModel::tileSymbol(AccessoryType type)
{
    switch (type) {
    case AccessoryType::headphones: return QStringLiteral("headphones");
    case AccessoryType::speaker: return QStringLiteral("hifispeaker.fill");
    case AccessoryType::car: return QStringLiteral("car.fill");
    case AccessoryType::keyboard: return QStringLiteral("keyboard.fill");
    case AccessoryType::mouse: return QStringLiteral("computermouse.fill");
    case AccessoryType::gamepad: return QStringLiteral("gamecontroller.fill");
    case AccessoryType::band: return QStringLiteral("figure.walk.circle.fill");
    case AccessoryType::tvRemote: return QStringLiteral("appletvremote.gen4.fill");
    case AccessoryType::other: break;
    }
    return QStringLiteral("dot.radiowaves.left.and.right");
}

VimoTheme::StatusStyle AccessoryTypePickerModel::tileColors(AccessoryType type, VimoPalette palette)
{
    if (std::optional<VimoTheme::StatusStyle> style = VimoTheme::accessoryStyle(type, palette))
        return *style;
    return VimoTheme::paletteStyle(DeviceType::airPods, palette)
        .value_or(VimoTheme::defaultStyle(DeviceType::airPods, palette));
}

void AccessoryTypePickerModel::setDevice(DeviceSnapshot device)
{
    if (device == m_device)
        return;
    m_device = std::move(device);
    refresh();
}

void AccessoryTypePickerModel::choose(AccessoryType type)
{
    AccessoryTypeOverrides(m_domains).setAccessoryTypeOverride(type, m_device.id);
}

void AccessoryTypePickerModel::chooseAutomatic()
{
    AccessoryTypeOverrides(m_domains).setAccessoryTypeOverride(std::nullopt, m_device.id);
}

void AccessoryTypePickerModel::refresh()
{
    const VimoPalette palette = currentPalette(m_domains);
    const std::optional<AccessoryType> choice = AccessoryTypeOverrides(m_domains).accessoryTypeOverride(m_device.id);
    AccessoryTypePickerState state;
    const auto types = allCases<AccessoryType>();
    for (std::size_t i = 0; i < types.size(); ++i) {
        const AccessoryType type = types[i];
        state.tiles[i] = {type, tileSymbol(type), displayName(type), tileColors(type, palette), choice == type};
    }
    state.hasChoice = choice.has_value();
    state.automaticColor = choice ? VimoTheme::accent(palette).base : VimoTheme::foregroundTertiary();
    state.cardAccent = VimoTheme::deviceStyle(m_device, palette, choice).base;
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT changed();
}

} // namespace vimo
