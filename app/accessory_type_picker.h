#pragma once

#include "app/accessory_type_picker_model.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>

namespace vimo {

class AccessoryTypeTileButton;
class Appearance;
class SymbolTextButton;
class VimoGlassCardFrame;

// The card that asks what an accessory is: a tile per accessory type and "Detect automatically".
// It draws what its model says and redraws when the model changes.
class AccessoryTypePicker final : public QWidget {
    Q_OBJECT
public:
    AccessoryTypePicker(
        UserDefaultsDomains& domains, Appearance& appearance, DeviceSnapshot device, QWidget* parent = nullptr);
    ~AccessoryTypePicker() override;

    AccessoryTypePickerModel& model() { return m_model; }
    // The card itself, whose margins hold its shadows.
    VimoGlassCardFrame& card() { return *m_card; }
    AccessoryTypeTileButton& tile(AccessoryType type) { return *m_tiles[std::size_t(type)]; }
    SymbolTextButton& automaticButton() { return *m_automatic; }

private:
    void display(const AccessoryTypePickerState& state);

    AccessoryTypePickerModel m_model;
    // Children, owned by Qt's parent chain.
    VimoGlassCardFrame* m_card = nullptr;
    std::array<AccessoryTypeTileButton*, 9> m_tiles{};
    SymbolTextButton* m_automatic = nullptr;
};

// One tile: the type's symbol and name. Checkable so that it reports its selection, but the
// selection is the model's: a click never toggles it.
class AccessoryTypeTileButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 66;

    AccessoryTypeTileButton(Appearance& appearance, QWidget* parent = nullptr);

    const AccessoryTypeTile& tile() const { return m_tile; }
    void setTile(AccessoryTypeTile tile);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void nextCheckState() override { }
    void paintEvent(QPaintEvent* event) override;

private:
    AccessoryTypeTile m_tile;
    Appearance& m_appearance;
};

} // namespace vimo
