#include "settings/diagnostics_page_model.h"

#include "model/device_store_status.h"
#include "remote/remote_control_state.h"
#include "settings/diagnostics_report.h"
#include "settings/mac_update_checker.h"
#include "ui_kit/look_settings.h"

namespace vimo {

std::vector<StatusLamp> DiagnosticsPageModel::lamps() const
{
    return diagnosticsLamps(m_sources.store, m_sources.remote, currentPalette(m_sources.domains));
}

DiagnosticsPageModel::LampReading DiagnosticsPageModel::readLamps()
{
    LampReading reading{lamps(), {}};
    for (std::size_t i = 0; i < reading.lamps.size(); ++i) {
        if (i >= m_shownLamps.size() || !(m_shownLamps[i] == reading.lamps[i]))
            reading.changed.push_back(i);
    }
    m_shownLamps = reading.lamps;
    return reading;
}

QList<DiagnosticsPageModel::CloudRow> DiagnosticsPageModel::cloudRows() const
{
    const CloudDiagnostics& diagnostics = m_sources.store.diagnostics();
    return {
        {QStringLiteral("account"), diagnostics.accountStatus},
        {QStringLiteral("user"), diagnostics.shortUserRecordName()},
        {QStringLiteral("device"), diagnostics.shortLocalDeviceID()},
        {QStringLiteral("records"), QString::number(diagnostics.lastFetchRecordCount)},
        {QStringLiteral("directory"), QString::number(diagnostics.lastDirectoryCount)},
        {QStringLiteral("error"), diagnostics.lastError},
        {QStringLiteral("clock"), clockCheckText(m_sources.store.clockCheck())},
        {QStringLiteral("remote"), m_sources.remote.lastEvent()},
    };
}

UpdateButtonLook DiagnosticsPageModel::updateButton() const
{
    return updateButtonLook(m_sources.updates.state(), currentPalette(m_sources.domains));
}

QString DiagnosticsPageModel::reportText() const
{
    const MacUpdateChecker& updates = m_sources.updates;
    return supportReport({updates.currentVersion(), updates.currentBuild(), operatingSystemText(m_sources.host),
        lamps(), m_sources.store.diagnostics(), m_sources.remote.lastEvent(), m_sources.store.clockCheck()});
}

} // namespace vimo
