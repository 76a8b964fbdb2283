#pragma once

#include "app/mac_device_details_model.h"

#include <QScrollArea>

#include <array>

namespace vimo {

class AccessoryTypePicker;
class Appearance;
class BackButton;
class SymbolTextButton;
class TextBlockLabel;
class TextLineLabel;
class VimoBatteryIndicatorWidget;
class VimoGlassCardFrame;

// The screen of one device: its battery, how fresh the reading is, its accessory type where the
// name does not tell, its facts and a button that removes it. It draws what its model says; the
// back button and Escape leave it.
class MacDeviceDetailsView final : public QScrollArea {
    Q_OBJECT
public:
    MacDeviceDetailsView(DeviceListSource& store, UserDefaultsDomains& domains, Appearance& appearance,
        const Clock& clock, QString deviceID, std::function<void()> onClose, QWidget* parent = nullptr);
    ~MacDeviceDetailsView() override;

    MacDeviceDetailsModel& model() { return m_model; }

    // The parts a test or the home window looks at.
    BackButton& backButton() { return *m_back; }
    SymbolTextButton& removeButton() { return *m_remove; }
    VimoGlassCardFrame& batteryCard() { return *m_batteryCard; }
    VimoGlassCardFrame& detailsCard() { return *m_detailsCard; }
    // None until the screen first shows an accessory that needs it.
    AccessoryTypePicker* picker() { return m_picker; }

private:
    struct Row {
        TextLineLabel* label = nullptr;
        TextLineLabel* value = nullptr;
        QWidget* line = nullptr;
    };

    QWidget* makeHeader();
    VimoGlassCardFrame* makeBatteryCard();
    VimoGlassCardFrame* makeDetailsCard();
    VimoGlassCardFrame* makeRemoveCard();
    void display();
    void showPicker(const DeviceSnapshot& device);

    UserDefaultsDomains& m_domains;
    Appearance& m_appearance;
    MacDeviceDetailsModel m_model;

    // Children, owned by Qt's parent chain.
    QWidget* m_content = nullptr;
    BackButton* m_back = nullptr;
    TextLineLabel* m_title = nullptr;
    QWidget* m_notFound = nullptr;
    VimoGlassCardFrame* m_batteryCard = nullptr;
    VimoBatteryIndicatorWidget* m_indicator = nullptr;
    TextLineLabel* m_state = nullptr;
    TextBlockLabel* m_detail = nullptr;
    TextLineLabel* m_freshness = nullptr;
    AccessoryTypePicker* m_picker = nullptr;
    VimoGlassCardFrame* m_detailsCard = nullptr;
    std::array<Row, 4> m_rows{};
    VimoGlassCardFrame* m_removeCard = nullptr;
    SymbolTextButton* m_remove = nullptr;
};

} // namespace vimo
