#pragma once

#include "remote/remote_controls.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace vimo {

class RandomSource;
class ServerSession;

// What a session needs of its server. The server outlives its sessions; everything runs on the
// main thread.
class SessionHost {
public:
    virtual ~SessionHost() = default;

    virtual QString hostID() const = 0;
    virtual QString hostName() const = 0;
    virtual void logEvent(const QString& text) = 0;
    virtual RandomSource& random() = 0;

    virtual VolumeController& volumeController() = 0;
    virtual VolumeHUD& hud() = 0;
    virtual InputController& input() = 0;

    // The open pairing code's bytes for the requester's pairing hello; nothing when pairing is
    // closed, expired or spent, or when the requester's address already holds as many hellos
    // awaiting their confirmation as it has failed confirmations left.
    virtual std::optional<QByteArray> pairingSecretFor(const ServerSession& requester) = 0;
    // False once the window's failed confirmations are spent: a confirmation is then not tried.
    virtual bool mayTryPairingCode() const = 0;
    // Counts a failed confirmation against the requester's address and the window; the window's
    // last one ends it.
    virtual void pairingCodeFailed(const ServerSession& requester) = 0;
    // Stores a new device key for the phone and lists it; nothing when the key could not be stored,
    // or when by then the requester has closed or the phone was removed.
    [[nodiscard]] virtual QCoro::Task<std::optional<QByteArray>> registerPairedDevice(
        const ServerSession& requester, QString id, QString name)
        = 0;
    // The phone's stored device key, read without blocking the thread; nothing when it has none.
    [[nodiscard]] virtual QCoro::Task<std::optional<QByteArray>> loadDeviceKey(QString deviceID) = 0;
    // The session's first sealed frame opened: its phone now counts as connected.
    virtual void sessionConnected(ServerSession& session) = 0;

    // Done when the level is set (or given up); the session answers after that.
    [[nodiscard]] virtual QCoro::Task<void> setBrightness(double level) = 0;
    [[nodiscard]] virtual QCoro::Task<void> setKeyboard(double level) = 0;
    // Done once the input has been posted (or dropped): the session reads its next frame after that.
    [[nodiscard]] virtual QCoro::Task<void> media(
        ServerSession& from, const QString& name, const std::optional<QString>& text)
        = 0;
    [[nodiscard]] virtual QCoro::Task<void> pointer(ServerSession& from, const QString& action, double dx, double dy)
        = 0;
    virtual double currentKeyboardBrightness() = 0;
};

} // namespace vimo
