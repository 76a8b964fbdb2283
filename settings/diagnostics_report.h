#pragma once

#include "model/cloud_diagnostics.h"
#include "model/device_expiry.h"
#include "remote/status_lamp.h"

#include <QString>

#include <vector>

namespace vimo {

class DeviceStoreStatus;
class HostInfo;
class RemoteControlState;

// The settings page's own lamp: green whenever no sync runs, whatever the status text says; red,
// with the problem as its detail, while one keeps this computer out of the sync.
StatusLamp iCloudLamp(bool isSyncing, const QString& statusText, const QString& problem, VimoPalette palette);

// The iCloud lamp, then the remote control's lamps. Built afresh at every use.
std::vector<StatusLamp> diagnosticsLamps(
    const DeviceStoreStatus& store, const RemoteControlState& remote, VimoPalette palette);

// The operating system as the report names it: its name and version, then the kernel's.
QString operatingSystemText(const HostInfo& host);

// What the page says of this computer's clock: "right", "unknown" while nothing confirms it, or how
// far it looks off.
QString clockCheckText(const ClockCheck& check);

struct SupportReportInputs {
    QString version;
    qint64 build = 0;
    QString operatingSystem;
    std::vector<StatusLamp> lamps;
    CloudDiagnostics diagnostics;
    QString lastEvent;
    ClockCheck clock;
};

// The plain-text support report: its lines joined by "\n", with no line feed after the last. A
// clock that looks wrong adds its line after the error.
// Texts are copied unchanged, line feeds of their own included.
QString supportReport(const SupportReportInputs& inputs);

} // namespace vimo
