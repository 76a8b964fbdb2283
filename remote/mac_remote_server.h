#pragma once

#include "platform/clock/clock.h"
#include "remote/paired_device.h"
#include "remote/remote_control_state.h"
#include "remote/server_session.h"
#include "remote/session_host.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vimo {

class ConnectionListener;
class ConnectionListenerFactory;
class HostInfo;
class KeychainWorker;
class RandomSource;
class ServiceAdvertisement;
class ServiceAdvertiser;
class Timers;
class TimerHandle;
class UserDefaults;
enum class ListenerState;

// The remote-control server: listens and advertises itself, keeps one session per connection, opens
// the pairing window and keeps the paired phones. Observable state notifies only on a real change.
// Main thread only; creating it touches neither the network nor the keychain.
class MacRemoteServer final : public RemoteControlState, public SessionHost {
    Q_OBJECT
public:
    static constexpr char kPairedDefaultsKey[] = "vimo_remote_paired_devices";
    static constexpr double kPairingDuration = 120;
    // Failed pairing confirmations allowed per address in one window, against guessing the code. A
    // hello is no guess (only a confirmation tests the code), but an address holds no more pairing
    // hellos awaiting their confirmation than it has failures left: one host that spends them shuts
    // out only itself.
    static constexpr qint64 kPairingAttemptLimit = 5;
    // Failed confirmations allowed in one window from all addresses; the last one ends the window,
    // and no confirmation is tried after it.
    static constexpr qint64 kPairingAttemptsPerWindow = 4 * kPairingAttemptLimit;
    // Connections that have not yet opened a sealed frame (a device id in a hello is no proof:
    // anyone may send it). A newcomer from an address that holds this many is refused at once...
    static constexpr qsizetype kUnprovenPerAddress = 8;
    // ...and at this many in all, one that has had its grace makes room: the one that has waited
    // longest at the address that holds the most, a pairing that awaits its code last. When every
    // one is still within its grace the newcomer is refused instead. A flooding host closes its own.
    static constexpr qsizetype kUnprovenConnectionLimit = 256;
    // Time for a connection to prove itself (the phone's round trips, a keychain read) during which
    // it is never closed to make room for another.
    static constexpr double kUnprovenGrace = 2;

    struct Parts {
        const Clock& clock;
        // Session time limits.
        Timers& timers;
        // The pairing window's expiry, on a clock that counts time asleep.
        Timers& pairingTimers;
        RandomSource& random;
        UserDefaults& defaults;
        const HostInfo& hostInfo;
        ConnectionListenerFactory& listeners;
        ServiceAdvertiser& advertiser;
        KeychainWorker& keychain;
        VolumeController& volumeController;
        InputController& input;
        VolumeHUD& hud;
        QString hostID;
        bool screenshotMode = false;
        SessionTimeouts timeouts = {};
    };

    explicit MacRemoteServer(Parts parts, QObject* parent = nullptr);
    MacRemoteServer(const MacRemoteServer&) = delete;
    MacRemoteServer& operator=(const MacRemoteServer&) = delete;
    ~MacRemoteServer() override;

    void start();
    // This computer's sync id, when it became known only after the server was made; advertised
    // from the next start().
    void setHostID(QString id) { m_parts.hostID = std::move(id); }

    QString statusText() const { return m_statusText; }
    bool isListening() const override { return m_isListening; }
    QString lastEvent() const override { return m_lastEvent; }
    std::optional<QString> pairingCode() const override { return m_pairingCode; }
    std::optional<TimePoint> pairingExpiresAt() const override { return m_pairingExpiresAt; }
    QList<PairedDevice> pairedDevices() const override { return m_pairedDevices; }
    QSet<QString> connectedDeviceIDs() const override { return m_connectedDeviceIDs; }
    // Failed confirmations in the current window, from all addresses.
    qint64 pairingAttempts() const { return m_pairingAttempts; }
    // The last window ended because its attempts were spent; false again once a new one opens.
    bool pairingAttemptsSpent() const override { return m_pairingAttemptsSpent; }
    qsizetype sessionCount() const { return qsizetype(m_sessions.size()); }
    // The port being listened on, 0 when none.
    quint16 port() const;

    void startPairing() override;
    void endPairing() override;
    // The open code's bytes while the window grants keys (before its expiry, attempts left).
    std::optional<QByteArray> pairingSecret() const;
    // Forgets the phone, deletes its key and closes its sessions; an unlisted id is no error.
    void unpair(const QString& id) override;
    std::vector<StatusLamp> statusLamps(VimoPalette palette) const override;

    // SessionHost
    QString hostID() const override { return m_parts.hostID; }
    QString hostName() const override { return m_hostName; }
    void logEvent(const QString& text) override;
    RandomSource& random() override { return m_parts.random; }
    VolumeController& volumeController() override { return m_parts.volumeController; }
    VolumeHUD& hud() override { return m_parts.hud; }
    InputController& input() override { return m_parts.input; }
    std::optional<QByteArray> pairingSecretFor(const ServerSession& requester) override;
    bool mayTryPairingCode() const override;
    void pairingCodeFailed(const ServerSession& requester) override;
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> registerPairedDevice(
        const ServerSession& requester, QString id, QString name) override;
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> loadDeviceKey(QString deviceID) override;
    void sessionConnected(ServerSession& session) override;
    [[nodiscard]] QCoro::Task<void> setBrightness(double level) override;
    [[nodiscard]] QCoro::Task<void> setKeyboard(double level) override;
    [[nodiscard]] QCoro::Task<void> media(
        ServerSession& from, const QString& name, const std::optional<QString>& text) override;
    [[nodiscard]] QCoro::Task<void> pointer(ServerSession& from, const QString& action, double dx, double dy) override;
    double currentKeyboardBrightness() override;

Q_SIGNALS:
    void statusTextChanged();

private:
    void handleListenerState(ListenerState state, const std::optional<QString>& failure);
    void accept(std::unique_ptr<ByteConnection> connection);
    void sessionClosed(ServerSession* session);
    qsizetype unprovenFrom(const QString& address) const;
    qsizetype pairingsAwaitedFrom(const QString& address) const;
    // False when every place for an unproven connection is taken by one within its grace.
    bool makeRoomForNewcomer();
    void dropListener();
    void refreshStatus();
    void refreshConnectedDeviceIDs();
    void loadPairedDevices();
    // Says once on the console which listed phones have no key in the keychain: no hello of theirs
    // can be accepted until they are paired again.
    [[nodiscard]] QCoro::Task<void> reportPhonesWithoutKeys();
    void savePairedDevices();

    void setStatusText(const QString& value);
    void setListening(bool value);
    void setPairing(std::optional<QString> code, std::optional<TimePoint> expiresAt);
    void setPairingAttemptsSpent(bool value);
    void setPairedDevices(const QList<PairedDevice>& value);
    void setConnectedDeviceIDs(const QSet<QString>& value);

    Parts m_parts;
    QString m_hostName;

    QString m_statusText;
    bool m_isListening = false;
    QString m_lastEvent;
    std::optional<QString> m_pairingCode;
    std::optional<TimePoint> m_pairingExpiresAt;
    double m_pairingEndsAt = 0; // on the monotonic clock, while a code is shown
    QList<PairedDevice> m_pairedDevices;
    QSet<QString> m_connectedDeviceIDs;

    std::unique_ptr<ConnectionListener> m_listener;
    std::unique_ptr<ServiceAdvertisement> m_advertisement;
    bool m_keychainOpened = false;
    bool m_keysChecked = false;
    // Owned as children; listed in the order they were accepted.
    std::vector<ServerSession*> m_sessions;
    // The sessions still within their grace, each with the wait that ends it.
    std::unordered_map<const ServerSession*, std::unique_ptr<TimerHandle>> m_graces;
    QPointer<ServerSession> m_dragSession;
    qint64 m_pairingAttempts = 0;
    QHash<QString, qint64> m_pairingFailuresByAddress;
    bool m_pairingAttemptsSpent = false;
    // How often each phone was removed, so that a key stored meanwhile is not listed.
    QHash<QString, quint64> m_unpairCounts;
    std::unique_ptr<TimerHandle> m_pairingTask;
};

// The time of an event in the locale's long time format, without the time zone.
QString eventTimeText(TimePoint time, const QLocale& locale);

} // namespace vimo
