#pragma once

#include "model/device_snapshot.h"
#include "model/device_texts.h"
#include "ui_kit/vimo_battery_indicator.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace vimo {

class Clock;
class DeviceListSource;
class UserDefaultsDomains;

// One fact of the details card; the value is shown verbatim.
struct DeviceDetailRow {
    QString label;
    QString value;

    bool operator==(const DeviceDetailRow&) const = default;
};

// The found device as the details screen shows it.
struct DeviceDetails {
    DeviceSnapshot device;
    VimoBatteryIndicator indicator;
    VimoTheme::StatusStyle statusStyle;
    DynamicColor accent;
    QString stateSymbol;
    QString statusText;
    QString freshnessSymbol;
    QString freshnessText;
    bool showsPicker = false;
    std::vector<DeviceDetailRow> rows;
};

// The logic of the details screen: finds its device in the store's list by id and words it. It
// looks again when the store, the accessory choices or a look setting change, one event-loop turn
// later, so that a burst of changes redraws once and a removal followed by closing the screen
// never redraws it.
class MacDeviceDetailsModel final : public QObject {
    Q_OBJECT
public:
    MacDeviceDetailsModel(DeviceListSource& store, UserDefaultsDomains& domains, const Clock& clock, QString deviceID,
        std::function<void()> onClose, QObject* parent = nullptr);

    const QString& deviceID() const { return m_deviceID; }
    // The device's name, or "Device" while it is not found.
    QString title() const;
    // None while no entry of the list has the id.
    const std::optional<DeviceDetails>& details() const { return m_details; }

    // Looks the device up again now.
    void refresh();
    // Removes the device as drawn, then leaves the screen, in every case.
    void remove();
    // Leaves the screen. A leaving screen keeps showing what it showed, even a removed device.
    void close();

Q_SIGNALS:
    void changed();

private:
    void scheduleRefresh();

    DeviceListSource& m_store;
    UserDefaultsDomains& m_domains;
    const Clock& m_clock;
    QString m_deviceID;
    std::function<void()> m_onClose;
    std::optional<DeviceDetails> m_details;
    bool m_refreshPending = false;
    bool m_closed = false;
};

// The symbol of a freshness tier.
QString freshnessSymbol(DeviceFreshness freshness);

} // namespace vimo
