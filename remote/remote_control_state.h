#pragma once

#include "remote/paired_device.h"
#include "remote/status_lamp.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace vimo {

// What the views of the remote control read and ask of the server. Main thread only. Each change
// signal fires only when its field really changed (an equal write is silent).
class RemoteControlState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isListening() const = 0;
    // The open pairing code as stored (8 characters, no dash) and when it expires; both or neither.
    virtual std::optional<QString> pairingCode() const = 0;
    virtual std::optional<TimePoint> pairingExpiresAt() const = 0;
    // The last pairing window ended because its attempts were spent; false again once a new one
    // opens.
    virtual bool pairingAttemptsSpent() const = 0;
    // In stored order.
    virtual QList<PairedDevice> pairedDevices() const = 0;
    // Ids of the phones with at least one established session.
    virtual QSet<QString> connectedDeviceIDs() const = 0;
    // The last logged event, prefixed with its time.
    virtual QString lastEvent() const = 0;

    // Opens (or renews) the pairing window.
    virtual void startPairing() = 0;
    virtual void endPairing() = 0;
    // Forgets the phone and closes its established sessions; an unknown id is no error.
    virtual void unpair(const QString& id) = 0;

    // The three lamps of the remote control, the phone lamp tinted for palette. The sandbox and
    // trust answers are read on each call and are not observable.
    virtual std::vector<StatusLamp> statusLamps(VimoPalette palette) const = 0;

Q_SIGNALS:
    void isListeningChanged();
    void pairingCodeChanged();
    void pairingExpiresAtChanged();
    void pairingAttemptsSpentChanged();
    void pairedDevicesChanged();
    void connectedDeviceIDsChanged();
    void lastEventChanged();
};

} // namespace vimo
