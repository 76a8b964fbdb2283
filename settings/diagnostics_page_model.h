#pragma once

#include "remote/status_lamp.h"
#include "settings/diagnostics_looks.h"

#include <QList>
#include <QString>

#include <vector>

namespace vimo {

class DeviceStoreStatus;
class HostInfo;
class MacUpdateChecker;
class RemoteControlState;
class UserDefaultsDomains;

// What the settings page shows and does, decided apart from its widgets: the lamps (and which of
// them changed since they were last shown), the cloud rows, the update button and the support
// report. Everything is read at the moment it is asked for.
class DiagnosticsPageModel {
public:
    struct Sources {
        const DeviceStoreStatus& store;
        const RemoteControlState& remote;
        UserDefaultsDomains& domains;
        const HostInfo& host;
        const MacUpdateChecker& updates;
    };

    explicit DiagnosticsPageModel(Sources sources) : m_sources(sources) { }

    // The iCloud lamp, then the remote control's.
    std::vector<StatusLamp> lamps() const;
    // The lamps read now, and the places of those that differ from the previous reading (all of
    // them at the first): only those rows need drawing again.
    struct LampReading {
        std::vector<StatusLamp> lamps;
        std::vector<std::size_t> changed;
    };
    LampReading readLamps();

    // The cloud details: label and value, in the page's order.
    struct CloudRow {
        QString label;
        QString value;
        bool operator==(const CloudRow&) const = default;
    };
    QList<CloudRow> cloudRows() const;

    UpdateButtonLook updateButton() const;
    QString reportText() const;

private:
    Sources m_sources;
    std::vector<StatusLamp> m_shownLamps;
};

} // namespace vimo
