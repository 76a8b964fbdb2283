#include "model/device_store_status.h"

namespace vimo {

DeviceStoreStatus::DeviceStoreStatus(QString statusText, CloudDiagnostics diagnostics, QObject* parent)
    : QObject(parent), m_statusText(std::move(statusText)), m_diagnostics(std::move(diagnostics))
{
}

void DeviceStoreStatus::setStatusText(QString text)
{
    m_statusText = std::move(text);
    Q_EMIT statusTextChanged();
}

void DeviceStoreStatus::setIsSyncing(bool syncing)
{
    m_isSyncing = syncing;
    Q_EMIT isSyncingChanged();
}

void DeviceStoreStatus::setDiagnostics(CloudDiagnostics diagnostics)
{
    m_diagnostics = std::move(diagnostics);
    Q_EMIT diagnosticsChanged();
}

void DeviceStoreStatus::setAudioDebug(QString text)
{
    m_audioDebug = std::move(text);
    Q_EMIT audioDebugChanged();
}

void DeviceStoreStatus::setProblem(QString text)
{
    if (text == m_problem)
        return;
    m_problem = std::move(text);
    Q_EMIT statusTextChanged();
}

void DeviceStoreStatus::setClockCheck(ClockCheck check)
{
    if (check == m_clockCheck)
        return;
    m_clockCheck = check;
    Q_EMIT diagnosticsChanged();
}

} // namespace vimo
