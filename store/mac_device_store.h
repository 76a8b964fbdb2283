#pragma once

#include "model/device_identity.h"
#include "model/device_list_writer.h"
#include "model/device_repository.h"
#include "model/device_store_status.h"
#include "platform/bluetooth/bluetooth_connect_notifications.h"
#include "platform/notifications/notification_center.h"
#include "platform/timer/timers.h"
#include "platform/wake/wake_notices.h"
#include "store/bluetooth_connection_watcher.h"
#include "store/mac_battery.h"
#include "store/mac_bluetooth_battery_reader.h"

#include <QHash>

#include <memory>

namespace vimo {

class LowBatteryAlerts;
class UserDefaultsDomains;
class WidgetCenter;

// The application's one device list: this computer, its Bluetooth accessories and the user's other
// devices from the cloud. Refreshes on a 30 s heartbeat, on wake, on Bluetooth connections, on
// pushes and when asked; saves the list, writes the widget cache, uploads changed readings and
// applies fetched ones. Lives on the main thread; its jobs hold it weakly and end without effect
// once it is gone, while the repository they hold lives on until they end.
class MacDeviceStore final : public DeviceStoreStatus {
    Q_OBJECT
    Q_PROPERTY(vimo::DeviceList devices READ devices NOTIFY devicesChanged)

public:
    static constexpr double kHeartbeatInterval = 30;
    static constexpr double kFirstConnectWait = 4;
    static constexpr double kSecondConnectWait = 16;
    static constexpr double kBusyLimit = 90;            // a cloud job younger than this blocks every sync
    static constexpr double kUploadRefreshAge = 300;    // an unchanged reading is uploaded again after this
    static constexpr double kFetchInterval = 120;       // more than this since the last fetch decision
    static constexpr double kPushInterval = 5;          // a push at most this long after the last waits for its end
    static constexpr double kIdentityRetryInterval = 5; // preferences that cannot be read are looked at again

    struct Services {
        // Standard domain: the saved list and this computer's id; App Group: the widget cache and
        // the user's accessory types.
        UserDefaultsDomains& defaults;
        WidgetCenter& widgets;
        std::shared_ptr<CloudDatabase> database;
        QString containerIdentifier;
        // Must outlive every job of the store (the repository reads it).
        DeviceIdentity& identity;
        MacBattery::Sources thisComputer;
        MacBluetoothBatteryReader::Sources accessories;
        BluetoothConnectNotifications& connects;
        WakeNotices& wakes;
        NotificationCenter& notifications;
        LowBatteryAlerts& alerts;
        Timers& timers;
        const Clock& clock;
    };

    // Moves an older identifier to its current key, then reads the id (made and stored when there
    // is none), in every mode; loads the saved list, or the demo devices in screenshot mode.
    // While the preferences cannot be read, neither happens: the store says why in its status
    // and looks at them again every 5 s, without ever waiting, until they can be read. Later,
    // preferences that cannot be read (found so by a save or a settings change) pause the sync in
    // the same way, with the same words, until they read again.
    explicit MacDeviceStore(Services services, QObject* parent = nullptr);
    ~MacDeviceStore() override;

    const DeviceList& devices() const { return m_devices; }
    // Empty until this computer's id is known.
    const QString& deviceID() const { return m_deviceID; }
    // Whether this computer's id is known. Until it is, nothing is read, saved, synced or
    // uploaded: start() only takes note and takes effect once it is.
    bool knowsThisComputer() const;

    // Asks for the push subscription and the notification permission, registers for wakes and
    // Bluetooth connections once, and (re)starts the heartbeat, whose first tick comes on the next
    // turn of the event loop. Safe to call again; does nothing in screenshot mode.
    void start();
    // Fetches and applies the list; a push 5 s or less after the last accepted one waits for the end
    // of those 5 s (one waiting push stands for all that come meanwhile).
    void handlePush();
    // Starts the delivery of pushes. When the cloud cannot deliver them yet (its file cannot be
    // opened), says so once and asks again, the subscription included, after each cloud job that
    // ends without an error.
    void registerForPushes();
    // Reads this computer and its accessories, saves the list and the widget cache, and starts a
    // cloud job when something is to be uploaded or a fetch is due (always when forced). Returns
    // at once while a cloud job younger than 90 s runs.
    void sync(bool force);
    // Merges fetched readings, drops expired devices (DeviceExpiry: judged against the server's
    // time, when the database has a clock, and the other devices' readings) and stale duplicates,
    // also in the cloud; sorts newest first, keeps what fits the saved list's budget
    // (kDeviceListBudget), saves, writes the widget cache and has the alerts evaluate the list.
    // Says once when this computer's clock looks wrong.
    void apply(const DeviceList& fetched, std::optional<TimePoint> serverTime = std::nullopt);
    // Removes a device here and in the cloud; this computer cannot be removed.
    void removeDevice(const DeviceSnapshot& device);

    std::optional<DeviceSnapshot> thisMac() const;
    // Every device but this computer is in exactly one of these two, each in the home order.
    DeviceList mainDevices(const QString& order) const;
    DeviceList otherAccessories(const QString& order) const;

    // Returns once every list saved so far is in the files (the saves run on a thread of their
    // own; destroying the store waits too).
    void waitForSaves();

    void refreshDiagnostics() override;
    // Marks this computer in use when somebody used it in the last 120 s.
    void activityPing();

Q_SIGNALS:
    void devicesChanged();
    // This computer's id became known after the creation (the preferences could be read again).
    void thisComputerKnown();

private:
    struct Upload {
        DeviceSnapshot snapshot;
        TimePoint at;
    };
    struct Fetched {
        DeviceList devices;
        std::optional<TimePoint> serverTime;
    };
    struct CloudJob {
        DeviceList candidates;
        bool fetchDue = false;
        bool forced = false;
        TimePoint startedAt = 0;
    };

    // Reads this computer's id once the preferences can be read; tries again meanwhile.
    void settleIdentity();
    // Once the id is known: preferences that turn unreadable pause the sync and are said as at the
    // start, looked at every 5 s, until they read again (without a word from the user).
    void lookAtSettings();
    bool settingsUnreadable() const;
    void sayWhatIdentityHoldsBack(DeviceIdentity::State state);
    bool mayShareThisComputer() const;
    QString statusAfterCloudJob(const std::optional<QString>& lastError) const;
    void setDevices(DeviceList devices);
    // The times of the fetched readings that this computer did not date itself.
    QList<TimePoint> timesDatedElsewhere(const DeviceList& fetched) const;
    void noteClock(const ClockCheck& check);
    // This computer's reading and the newest others within the budget of the saved list; says
    // when some are left out.
    DeviceList keptWithinBudget(const DeviceList& devices) const;
    void upsert(const DeviceSnapshot& snapshot);
    void saveAndCache();
    bool isCandidate(const DeviceSnapshot& reading, TimePoint now) const;
    DeviceList devicesWhere(bool main, const QString& order) const;
    void scheduleHeartbeat(double seconds);
    void heartbeatTick();
    void wakeResync();

    [[nodiscard]] QCoro::Task<void> runCloudJob(CloudJob job);
    // Every reading, and the server's time where the database has a clock (none when it cannot be
    // read: the readings alone then judge).
    [[nodiscard]] static QCoro::Task<Fetched> fetchAll(std::shared_ptr<DeviceRepository> repository);
    [[nodiscard]] QCoro::Task<void> connectResync();
    void acceptPush();
    [[nodiscard]] QCoro::Task<void> applyPushFetch();
    [[nodiscard]] QCoro::Task<void> askForPushes();
    [[nodiscard]] QCoro::Task<void> askForPermission();
    [[nodiscard]] QCoro::Task<void> renewDiagnostics();
    [[nodiscard]] static QCoro::Task<void> deleteRecords(
        std::shared_ptr<DeviceRepository> repository, QStringList recordNames);

    Services m_services;
    QString m_deviceID;
    DeviceList m_devices;
    std::shared_ptr<DeviceRepository> m_repository;
    MacBattery m_thisComputer;
    MacBluetoothBatteryReader m_bluetoothReader;
    BluetoothConnectionWatcher m_bluetoothWatcher;
    QHash<QString, Upload> m_lastUploaded;
    TimePoint m_syncStartedAt;
    TimePoint m_lastFetchAt;
    TimePoint m_lastPushFetchAt;
    std::unique_ptr<WakeNotices::Registration> m_wakeObserver;
    bool m_wakeRegistered = false;
    std::unique_ptr<TimerHandle> m_heartbeat;
    std::unique_ptr<TimerHandle> m_identityRetry;
    std::unique_ptr<TimerHandle> m_settingsRetry;
    bool m_knowsThisComputer = false;
    bool m_startAsked = false;
    std::optional<DeviceIdentity::State> m_identityStateSaid;
    std::unique_ptr<TimerHandle> m_deferredPush;
    enum class PushRegistration { notAsked, asking, registered, failed };
    PushRegistration m_pushRegistration = PushRegistration::notAsked;
    bool m_pushFailureSaid = false;
    // A clock that looks wrong is said once, until it agrees again.
    bool m_wrongClockSaid = false;
    // Last: destroyed first, it finishes the saves while everything they use is still there.
    DeviceListWriter m_saves;
};

} // namespace vimo
