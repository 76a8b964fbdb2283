#pragma once

#include "model/device_snapshot.h"
#include "ui_kit/look_settings.h"
#include "ui_kit/vimo_theme.h"

#include <QObject>

#include <array>

namespace vimo {

class UserDefaultsDomains;

// One tile of the picker as drawn.
struct AccessoryTypeTile {
    AccessoryType type = AccessoryType::other;
    QString symbol;
    QString title;
    VimoTheme::StatusStyle colors;
    bool selected = false;

    bool operator==(const AccessoryTypeTile&) const = default;
};

// What the picker shows for one device, read afresh from the override store and the palette.
struct AccessoryTypePickerState {
    std::array<AccessoryTypeTile, 9> tiles;
    // The device has a choice: "Detect automatically" can be clicked.
    bool hasChoice = false;
    DynamicColor automaticColor;
    DynamicColor cardAccent;

    bool operator==(const AccessoryTypePickerState&) const = default;
};

// The picker's logic: the choice of one accessory's type, kept in the accessory override store.
// It reads the choice and the palette again whenever either setting changes and then says
// changed(); a choice the store refuses (an id it cannot keep) or cannot store (no App Group)
// leaves everything as it was, silently.
class AccessoryTypePickerModel final : public QObject {
    Q_OBJECT
public:
    AccessoryTypePickerModel(UserDefaultsDomains& domains, DeviceSnapshot device, QObject* parent = nullptr);

    // The tile symbols, the picker's own and not the device cards'.
    static QString tileSymbol(AccessoryType type);
    // The type's accessory look, else the palette's AirPods look.
    static VimoTheme::StatusStyle tileColors(AccessoryType type, VimoPalette palette);

    const DeviceSnapshot& device() const { return m_device; }
    // The details screen hands in its newest copy of the device at each of its refreshes.
    void setDevice(DeviceSnapshot device);

    const AccessoryTypePickerState& state() const { return m_state; }

    void choose(AccessoryType type);
    void chooseAutomatic();

Q_SIGNALS:
    void changed();

private:
    void refresh();

    UserDefaultsDomains& m_domains;
    DeviceSnapshot m_device;
    AccessoryTypePickerState m_state;
};

} // namespace vimo
