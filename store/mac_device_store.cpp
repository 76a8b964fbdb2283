#include "store/mac_device_store.h"

#include "model/accessory_kind.h"
#include "model/accessory_type_overrides.h"
#include "model/cloud_error_text.h"
#include "model/demo_devices.h"
#include "model/device_expiry.h"
#include "model/device_identity.h"
#include "model/device_list_budget.h"
#include "model/device_order.h"
#include "model/device_texts.h"
#include "model/shown_name.h"
#include "platform/console/console.h"
#include "platform/core/detached_task.h"
#include "platform/launch/launch_arguments.h"
#include "platform/text/localized.h"
#include "store/low_battery_alerts.h"

#include <QPointer>
#include <QSet>

#include <limits>
#include <utility>

namespace vimo {
namespace {

// The times of the intervals within a run (push, fetch, upload, busy job) are monotonic readings: a corrected wall
// clock neither holds back nor hurries them.
constexpr double kDistantPast = -std::numeric_limits<double>::infinity();

QString syncingText(const DeviceSnapshot& thisComputer)
{
    return localized(u"Syncing %@…", {levelText(thisComputer)});
}

QString syncedText(qsizetype deviceCount)
{
    return localized(u"Synced • %lld devices", {deviceCount});
}

QString cloudWaitingText(const QString& lastError)
{
    return localized(u"Cloud waiting: %@", {lastError});
}

QString settingsUnreadableText()
{
    return localized(u"Settings can’t be read — sync paused");
}

QString idUnsavedText()
{
    return localized(u"Settings can’t be saved — this Mac isn’t shared");
}

bool sameReading(const DeviceSnapshot& a, const DeviceSnapshot& b)
{
    return a.batteryLevel == b.batteryLevel && a.batteryState == b.batteryState && a.name == b.name
        && a.detail == b.detail;
}

// Everything but accessories, the accessories whose kind the user chose, and the AirPods family.
bool isMainDevice(const DeviceSnapshot& device, const AccessoryTypeOverrideMap& overrides)
{
    if (device.type != DeviceType::airPods)
        return true;
    const auto choice = overrides.find(device.id);
    if (choice != overrides.end() && enumFromString<AccessoryType>(choice->second))
        return true;
    return isAirPodsFamily(accessoryKind(device, std::nullopt));
}

} // namespace

MacDeviceStore::MacDeviceStore(Services services, QObject* parent)
    : DeviceStoreStatus(localized(u"Preparing"), CloudDiagnostics{}, parent),
      m_services(std::move(services)),
      m_thisComputer(m_services.thisComputer),
      m_bluetoothReader(m_services.accessories),
      m_bluetoothWatcher(m_services.connects),
      m_syncStartedAt(kDistantPast),
      m_lastFetchAt(kDistantPast),
      m_lastPushFetchAt(kDistantPast),
      m_saves(
          [this] {
              std::unique_ptr<UserDefaultsDomains> domains = m_services.defaults.openForAnotherThread();
              // A save that finds the preferences unreadable tells the store on its own thread.
              if (UserDefaults& standard = domains->standard(); &standard != &m_services.defaults.standard()) {
                  connect(&standard, &UserDefaults::readabilityChanged, this, &MacDeviceStore::lookAtSettings,
                      Qt::QueuedConnection);
                  // Opened on a file already broken, it has nothing to change from.
                  if (standard.hasUnreadableStore())
                      QMetaObject::invokeMethod(this, &MacDeviceStore::lookAtSettings, Qt::QueuedConnection);
              }
              return domains;
          },
          m_services.widgets)
{
    connect(&m_services.defaults.standard(), &UserDefaults::readabilityChanged, this, &MacDeviceStore::lookAtSettings,
        Qt::QueuedConnection);
    m_repository = DeviceRepository::create(DevicePersistence(m_services.defaults.standard()), m_services.database,
        m_services.identity, m_services.containerIdentifier);
    // The alerts that came due while nothing could be posted.
    connect(&m_services.notifications, &NotificationCenter::canPostChanged, this, [this] {
        if (m_services.notifications.canPost() && knowsThisComputer() && !isScreenshotMode())
            startDetached(m_services.alerts.evaluate(m_devices, m_deviceID), "sync");
    });
    setDiagnostics(CloudDiagnostics::placeholder(m_services.containerIdentifier, std::nullopt));
    settleIdentity();
}

MacDeviceStore::~MacDeviceStore() = default;

bool MacDeviceStore::knowsThisComputer() const
{
    return m_knowsThisComputer;
}

void MacDeviceStore::settleIdentity()
{
    m_identityRetry.reset();
    DeviceIdentity& identity = m_services.identity;
    const bool knewIt = knowsThisComputer();
    const DeviceIdentity::State state = identity.settle();
    sayWhatIdentityHoldsBack(state);
    if (state == DeviceIdentity::State::unread) {
        m_identityRetry = m_services.timers.after(kIdentityRetryInterval, [this] { settleIdentity(); });
        return;
    }
    if (knewIt)
        return;
    m_knowsThisComputer = true;
    m_deviceID = *identity.id();
    setDiagnostics(CloudDiagnostics::placeholder(m_services.containerIdentifier, m_deviceID));
    if (isScreenshotMode()) {
        setDevices(demoDevices(m_deviceID, m_services.clock.now()));
        setStatusText(syncedText(m_devices.size()));
    } else {
        setDevices(keptWithinBudget(m_repository->persistence().load()));
    }
    Q_EMIT thisComputerKnown();
    if (m_startAsked)
        start();
}

// Said once per state, on the console and where the user looks.
void MacDeviceStore::sayWhatIdentityHoldsBack(DeviceIdentity::State state)
{
    if (std::exchange(m_identityStateSaid, state) == state)
        return;
    switch (state) {
    case DeviceIdentity::State::unread: {
        const QString reason = m_services.defaults.standard().unreadableStoreReason();
        console::error("identity",
            QStringLiteral("This computer's device id cannot be read: its preferences cannot be "
                           "read (%1). Nothing is synced until they can be; trying again every %2 s")
                .arg(reason)
                .arg(kIdentityRetryInterval));
        setStatusText(settingsUnreadableText());
        setProblem(localized(u"Vimo Link can’t read its settings (%@). This Mac’s device id is kept there, so nothing "
                             u"is synced until they can be read: a new id would list this Mac twice. Vimo Link tries "
                             u"again every %lld seconds.",
            {reason, qint64(kIdentityRetryInterval)}));
        break;
    }
    case DeviceIdentity::State::unsaved:
        console::error("identity",
            QStringLiteral("This computer's new device id could not be saved in its preferences: "
                           "it is not uploaded, or the next start would list this computer "
                           "again under another id. Trying again at every sync"));
        setStatusText(idUnsavedText());
        setProblem(localized(u"Vimo Link can’t save its settings, so this Mac’s new device id would be lost at the "
                             u"next start and your other devices would list this Mac again under another id. Its "
                             u"battery is not shared until the id is saved; Vimo Link tries again at every sync."));
        break;
    case DeviceIdentity::State::saved:
        if (!problem().isEmpty())
            setStatusText(localized(u"Preparing"));
        setProblem(QString());
        break;
    }
}

void MacDeviceStore::lookAtSettings()
{
    m_settingsRetry.reset();
    // Until the id is known, settleIdentity() looks at them.
    if (!knowsThisComputer())
        return;
    const bool wasUnreadable = m_identityStateSaid == DeviceIdentity::State::unread;
    m_services.defaults.standard().reloadIfChanged();
    if (settingsUnreadable()) {
        sayWhatIdentityHoldsBack(DeviceIdentity::State::unread);
        m_settingsRetry = m_services.timers.after(kIdentityRetryInterval, [this] { lookAtSettings(); });
        return;
    }
    sayWhatIdentityHoldsBack(m_services.identity.state());
    // What was held back meanwhile goes out now, as after a wake.
    if (wasUnreadable)
        sync(true);
}

bool MacDeviceStore::settingsUnreadable() const
{
    return m_services.defaults.standard().hasUnreadableStore();
}

bool MacDeviceStore::mayShareThisComputer() const
{
    return m_services.identity.state() == DeviceIdentity::State::saved;
}

QString MacDeviceStore::statusAfterCloudJob(const std::optional<QString>& lastError) const
{
    // The reason this computer is held back outlasts every cloud job.
    if (settingsUnreadable())
        return settingsUnreadableText();
    if (!mayShareThisComputer())
        return idUnsavedText();
    return lastError ? cloudWaitingText(*lastError) : syncedText(m_devices.size());
}

void MacDeviceStore::start()
{
    if (isScreenshotMode())
        return;
    if (!knowsThisComputer()) {
        m_startAsked = true;
        return;
    }
    startDetached(m_repository->ensureSubscription(), "sync");
    if (!m_wakeRegistered) {
        m_wakeRegistered = true;
        m_wakeObserver = m_services.wakes.registerForWakes([this] { wakeResync(); });
    }
    m_heartbeat.reset();
    m_bluetoothWatcher.start([this] { startDetached(connectResync(), "sync"); });
    startDetached(askForPermission(), "sync");
    scheduleHeartbeat(0);
}

void MacDeviceStore::scheduleHeartbeat(double seconds)
{
    m_heartbeat = m_services.timers.after(seconds, [this] {
        heartbeatTick();
        scheduleHeartbeat(kHeartbeatInterval);
    });
}

void MacDeviceStore::heartbeatTick()
{
    sync(false);
    activityPing();
}

void MacDeviceStore::activityPing()
{
    // An id that the next start will not know is no device to mark in use.
    if (mayShareThisComputer())
        m_thisComputer.activityPing();
}

// A cloud job still in flight must not hold back the sync after a wake; it still ends and writes
// its own status.
void MacDeviceStore::wakeResync()
{
    setIsSyncing(false);
    sync(true);
}

QCoro::Task<void> MacDeviceStore::connectResync()
{
    QPointer<MacDeviceStore> self(this);
    Timers& timers = m_services.timers;
    co_await delay(timers, kFirstConnectWait);
    if (self)
        self->sync(false);
    co_await delay(timers, kSecondConnectWait);
    if (self)
        self->sync(false);
}

QCoro::Task<void> MacDeviceStore::askForPermission()
{
    QPointer<MacDeviceStore> self(this);
    if (!m_services.alerts.alertsEnabled())
        co_return;
    NotificationCenter& notifications = m_services.notifications;
    try {
        const NotificationAuthorizationStatus status = co_await notifications.authorizationStatus();
        if (self && status == NotificationAuthorizationStatus::notDetermined)
            co_await notifications.requestAuthorization();
    } catch (const Error&) {
        // The answer and any failure are of no consequence: the alerts ask the status again.
    }
}

void MacDeviceStore::handlePush()
{
    if (isScreenshotMode() || !knowsThisComputer())
        return;
    const double sinceLast = m_services.clock.monotonicNow() - m_lastPushFetchAt;
    if (sinceLast > kPushInterval) {
        acceptPush();
        return;
    }
    // Dropped, it could leave a change unseen until the next due fetch, minutes away.
    if (!m_deferredPush)
        m_deferredPush = m_services.timers.after(kPushInterval - sinceLast, [this] { acceptPush(); });
}

void MacDeviceStore::acceptPush()
{
    m_deferredPush.reset();
    m_lastPushFetchAt = m_services.clock.monotonicNow();
    startDetached(applyPushFetch(), "sync");
}

void MacDeviceStore::registerForPushes()
{
    if (m_pushRegistration != PushRegistration::asking && m_pushRegistration != PushRegistration::registered)
        startDetached(askForPushes(), "sync");
}

QCoro::Task<void> MacDeviceStore::askForPushes()
{
    QPointer<MacDeviceStore> self(this);
    const std::shared_ptr<CloudDatabase> database = m_services.database;
    m_pushRegistration = PushRegistration::asking;
    try {
        co_await database->registerForPushes();
        if (self)
            self->m_pushRegistration = PushRegistration::registered;
    } catch (const Error& error) {
        if (!self)
            co_return;
        self->m_pushRegistration = PushRegistration::failed;
        if (!std::exchange(self->m_pushFailureSaid, true))
            console::warning("sync", QStringLiteral("Remote notifications unavailable: "), error);
    }
}

QCoro::Task<void> MacDeviceStore::applyPushFetch()
{
    QPointer<MacDeviceStore> self(this);
    const std::shared_ptr<DeviceRepository> repository = m_repository;
    try {
        const Fetched fetched = co_await fetchAll(repository);
        if (self)
            self->apply(fetched.devices, fetched.serverTime);
    } catch (const Error&) {
        // The next push or sync brings the list.
    }
}

void MacDeviceStore::sync(bool force)
{
    if (!knowsThisComputer() || settingsUnreadable()
        || (isSyncing() && m_services.clock.monotonicNow() - m_syncStartedAt < kBusyLimit))
        return;
    if (!mayShareThisComputer())
        settleIdentity();

    const DeviceSnapshot thisComputer = m_thisComputer.makeMacSnapshot();
    const DeviceList accessories = m_bluetoothReader.read();
    setAudioDebug(m_bluetoothReader.debugInfo());
    upsert(thisComputer);
    for (const DeviceSnapshot& accessory : accessories)
        upsert(accessory);
    saveAndCache();

    const double now = m_services.clock.monotonicNow();
    DeviceList readings{thisComputer};
    readings.append(accessories);
    CloudJob job;
    job.forced = force;
    job.startedAt = now;
    for (const DeviceSnapshot& reading : readings) {
        // Under an id that the next start would not know, this computer would be listed anew at
        // every start.
        if (reading.id == m_deviceID && !mayShareThisComputer())
            continue;
        if (force || isCandidate(reading, now))
            job.candidates.append(reading);
    }
    job.fetchDue = force || now - m_lastFetchAt > kFetchInterval;
    if (job.candidates.isEmpty() && !job.fetchDue)
        return;

    setIsSyncing(true);
    m_syncStartedAt = now;
    setStatusText(syncingText(thisComputer));
    if (job.fetchDue)
        m_lastFetchAt = now;
    startDetached(runCloudJob(std::move(job)), "sync");
}

bool MacDeviceStore::isCandidate(const DeviceSnapshot& reading, double now) const
{
    const auto last = m_lastUploaded.constFind(reading.id);
    return last == m_lastUploaded.constEnd() || !sameReading(last->snapshot, reading)
        || now - last->at > kUploadRefreshAge;
}

QCoro::Task<void> MacDeviceStore::runCloudJob(CloudJob job)
{
    QPointer<MacDeviceStore> self(this);
    const std::shared_ptr<DeviceRepository> repository = m_repository;
    std::optional<QString> lastError;
    for (const DeviceSnapshot& candidate : job.candidates) {
        try {
            co_await repository->upload(candidate);
            if (self)
                self->m_lastUploaded.insert(candidate.id, Upload{candidate, job.startedAt});
        } catch (const Error& error) {
            lastError = shownName(candidate.name) + u": " + cloudErrorText(error);
        }
    }
    if (job.fetchDue) {
        try {
            const Fetched fetched = co_await fetchAll(repository);
            if (self)
                self->apply(fetched.devices, fetched.serverTime);
        } catch (const Error& error) {
            lastError = cloudErrorText(error);
        }
    }
    std::optional<CloudDiagnostics> diagnostics;
    if (job.forced && self)
        diagnostics = co_await repository->diagnostics();
    if (!self)
        co_return;
    if (diagnostics)
        setDiagnostics(*diagnostics);
    setIsSyncing(false);
    setStatusText(statusAfterCloudJob(lastError));
    // The cloud answered: pushes that it could not deliver before may be delivered now, and the
    // subscription that start() could not make may be made.
    if (!lastError && m_pushRegistration == PushRegistration::failed) {
        startDetached(m_repository->ensureSubscription(), "sync");
        startDetached(askForPushes(), "sync");
    }
}

QCoro::Task<MacDeviceStore::Fetched> MacDeviceStore::fetchAll(std::shared_ptr<DeviceRepository> repository)
{
    Fetched fetched;
    fetched.devices = co_await repository->fetchAll();
    try {
        fetched.serverTime = co_await repository->database().serverTime();
    } catch (const Error&) {
        // The readings tell what they can.
    }
    co_return fetched;
}

void MacDeviceStore::apply(const DeviceList& fetched, std::optional<TimePoint> serverTime)
{
    const TimePoint now = m_services.clock.now();
    DeviceList devices = m_devices;
    // Where each id first appears: a thousand fetched devices are not a million comparisons.
    QHash<QString, qsizetype> positions;
    positions.reserve(devices.size() + fetched.size());
    for (qsizetype i = devices.size() - 1; i >= 0; --i)
        positions.insert(devices.at(i).id, i);
    for (const DeviceSnapshot& incoming : fetched) {
        const auto stored = positions.constFind(incoming.id);
        if (stored != positions.cend()) {
            DeviceSnapshot& device = devices[*stored];
            device = DeviceSnapshot::merged(device, incoming, now);
        } else {
            positions.insert(incoming.id, devices.size());
            devices.append(incoming);
        }
    }

    QStringList collected;
    QSet<QString> collectedIDs;
    const auto collect = [&](const QString& id) {
        if (!collectedIDs.contains(id)) {
            collectedIDs.insert(id);
            collected.append(id);
        }
    };
    const QList<TimePoint> datedElsewhere = timesDatedElsewhere(fetched);
    const DeviceExpiry expiry(now, serverTime, datedElsewhere);
    noteClock(expiry.clock());
    for (const DeviceSnapshot& device : std::as_const(devices)) {
        if (device.id != m_deviceID && expiry.expires(device))
            collect(device.id);
    }
    for (const DeviceSnapshot& duplicate :
        staleDuplicates(devices, m_deviceID, now, presentElsewhere(serverTime, datedElsewhere)))
        collect(duplicate.id);
    if (!collected.isEmpty()) {
        devices.removeIf([&](const DeviceSnapshot& d) { return collectedIDs.contains(d.id); });
        startDetached(deleteRecords(m_repository, collected), "sync");
    }
    sortNewestFirst(devices);
    setDevices(keptWithinBudget(devices));
    saveAndCache();
    startDetached(m_services.alerts.evaluate(m_devices, m_deviceID), "sync");
}

// This computer's own reading, its accessories' (seen here, or uploaded by this run) were dated by
// its own clock: they cannot tell whether that clock is right.
QList<TimePoint> MacDeviceStore::timesDatedElsewhere(const DeviceList& fetched) const
{
    const QString seenHere = m_bluetoothReader.seenOn();
    QList<TimePoint> times;
    for (const DeviceSnapshot& device : fetched) {
        if (device.id != m_deviceID && !m_lastUploaded.contains(device.id) && device.seenOn != seenHere)
            times.append(device.updatedAt);
    }
    return times;
}

void MacDeviceStore::noteClock(const ClockCheck& check)
{
    setClockCheck(check);
    if (check.verdict == ClockCheck::Verdict::agrees)
        m_wrongClockSaid = false;
    if (check.verdict != ClockCheck::Verdict::wrong || std::exchange(m_wrongClockSaid, true))
        return;
    console::warning("sync",
        QStringLiteral("This computer's clock looks %1 %2 the cloud's time: no device expires, here or in the "
                       "cloud, until it is set right")
            .arg(clockOffsetText(check.offset),
                check.offset > 0 ? QStringLiteral("ahead of") : QStringLiteral("behind")));
}

// The list must stay savable whatever the cloud holds: a list the preferences files refuse would
// leave them with none at all.
DeviceList MacDeviceStore::keptWithinBudget(const DeviceList& devices) const
{
    KeptDevices kept = vimo::keptWithinBudget(devices, m_deviceID, m_services.clock.now());
    if (kept.leftOut > 0) {
        console::warning("sync",
            QStringLiteral("Kept the newest %1 of %2 devices: with the others the list saved on this computer "
                           "would take more than %3 bytes")
                .arg(kept.devices.size())
                .arg(devices.size())
                .arg(kDeviceListBudget));
    }
    return std::move(kept.devices);
}

QCoro::Task<void> MacDeviceStore::deleteRecords(std::shared_ptr<DeviceRepository> repository, QStringList recordNames)
{
    try {
        co_await repository->deleteRecords(std::move(recordNames));
    } catch (const Error&) {
        // A record left behind comes back with a later fetch and is dropped again.
    }
}

void MacDeviceStore::removeDevice(const DeviceSnapshot& device)
{
    if (device.id == m_deviceID)
        return;
    DeviceList devices = m_devices;
    devices.removeIf([&](const DeviceSnapshot& d) { return d.id == device.id; });
    setDevices(std::move(devices));
    saveAndCache();
    startDetached(deleteRecords(m_repository, QStringList{device.id}), "sync");
}

void MacDeviceStore::refreshDiagnostics()
{
    startDetached(renewDiagnostics(), "sync");
}

QCoro::Task<void> MacDeviceStore::renewDiagnostics()
{
    QPointer<MacDeviceStore> self(this);
    const std::shared_ptr<DeviceRepository> repository = m_repository;
    const CloudDiagnostics diagnostics = co_await repository->diagnostics();
    if (self)
        self->setDiagnostics(diagnostics);
}

std::optional<DeviceSnapshot> MacDeviceStore::thisMac() const
{
    for (const DeviceSnapshot& device : m_devices) {
        if (device.id == m_deviceID)
            return device;
    }
    return std::nullopt;
}

DeviceList MacDeviceStore::devicesWhere(bool main, const QString& order) const
{
    const AccessoryTypeOverrideMap overrides = AccessoryTypeOverrides(m_services.defaults).loadAccessoryTypeOverrides();
    DeviceList kept;
    for (const DeviceSnapshot& device : m_devices) {
        if (device.id != m_deviceID && isMainDevice(device, overrides) == main)
            kept.append(device);
    }
    return orderedDevices(kept, order, m_services.clock.now());
}

DeviceList MacDeviceStore::mainDevices(const QString& order) const
{
    return devicesWhere(true, order);
}

DeviceList MacDeviceStore::otherAccessories(const QString& order) const
{
    return devicesWhere(false, order);
}

void MacDeviceStore::setDevices(DeviceList devices)
{
    m_devices = std::move(devices);
    Q_EMIT devicesChanged();
}

void MacDeviceStore::upsert(const DeviceSnapshot& snapshot)
{
    const auto stored = std::find_if(
        m_devices.begin(), m_devices.end(), [&](const DeviceSnapshot& d) { return d.id == snapshot.id; });
    if (stored != m_devices.end())
        *stored = snapshot;
    else
        m_devices.prepend(snapshot);
    Q_EMIT devicesChanged();
}

// The list is handed over and written on the writer's thread. A failed save keeps the stored list
// (and warns); the list in memory stays, and the next sync saves again.
void MacDeviceStore::saveAndCache()
{
    m_saves.save(m_devices);
}

void MacDeviceStore::waitForSaves()
{
    m_saves.waitForDone();
}

} // namespace vimo
