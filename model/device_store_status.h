#pragma once

#include "model/cloud_diagnostics.h"
#include "model/device_expiry.h"

#include <QObject>
#include <QString>

namespace vimo {

// What the settings page shows of the device store: its one-line sync status, whether a cloud job
// runs, the last cloud diagnostics and the accessory reader's note. Each field notifies on every
// assignment, also when the value is unchanged. Lives on the main thread.
class DeviceStoreStatus : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(vimo::CloudDiagnostics diagnostics READ diagnostics NOTIFY diagnosticsChanged)
    Q_PROPERTY(QString audioDebug READ audioDebug NOTIFY audioDebugChanged)

public:
    const QString& statusText() const { return m_statusText; }
    bool isSyncing() const { return m_isSyncing; }
    const CloudDiagnostics& diagnostics() const { return m_diagnostics; }
    const QString& audioDebug() const { return m_audioDebug; }
    // A sentence for the settings page on what keeps this computer out of the sync (preferences
    // that cannot be read or saved); empty when nothing does. Its changes are announced as
    // changes of the status text, which it explains.
    const QString& problem() const { return m_problem; }
    // What the last fetch told of this computer's clock; its changes are announced as changes of
    // the diagnostics.
    const ClockCheck& clockCheck() const { return m_clockCheck; }

    // Starts renewing the diagnostics; they arrive through diagnosticsChanged().
    virtual void refreshDiagnostics() = 0;

Q_SIGNALS:
    void statusTextChanged();
    void isSyncingChanged();
    void diagnosticsChanged();
    void audioDebugChanged();

protected:
    DeviceStoreStatus(QString statusText, CloudDiagnostics diagnostics, QObject* parent = nullptr);

    void setStatusText(QString text);
    void setIsSyncing(bool syncing);
    void setDiagnostics(CloudDiagnostics diagnostics);
    void setAudioDebug(QString text);
    void setProblem(QString text);
    void setClockCheck(ClockCheck check);

private:
    QString m_statusText;
    bool m_isSyncing = false;
    CloudDiagnostics m_diagnostics;
    QString m_audioDebug;
    QString m_problem;
    ClockCheck m_clockCheck;
};

} // namespace vimo

Q_DECLARE_METATYPE(vimo::CloudDiagnostics)
