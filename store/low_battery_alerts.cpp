#include "store/low_battery_alerts.h"

#include "model/accessory_kind.h"
#include "model/accessory_type_overrides.h"
#include "model/device_age.h"
#include "model/shown_name.h"
#include "platform/clock/clock.h"
#include "platform/console/console.h"
#include "platform/core/detached_task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/text/localized.h"
#include "store/low_battery_badge.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vimo {
namespace {

// The marks' and evaluations' windows are monotonic readings: a corrected wall clock neither stops nor hurries them.
constexpr double kDistantPast = -std::numeric_limits<double>::infinity();

QString text(const char* latin1)
{
    return QString::fromLatin1(latin1);
}

bool isAllowedThreshold(qint64 value)
{
    return value == 10 || value == 20 || value == 30;
}

// An integer, or a number cut toward zero; nothing for anything else.
std::optional<qint64> recordInteger(const CloudRecord& record, const QString& key)
{
    if (const auto* integer = record.valueAs<qint64>(key))
        return *integer;
    if (const auto* real = record.valueAs<double>(key); real && std::isfinite(*real) && std::abs(*real) < 1e18)
        return qint64(std::trunc(*real));
    return std::nullopt;
}

const DeviceSnapshot* firstWithID(const DeviceList& devices, const QString& id)
{
    const auto found
        = std::find_if(devices.cbegin(), devices.cend(), [&](const DeviceSnapshot& d) { return d.id == id; });
    return found == devices.cend() ? nullptr : &*found;
}

bool isChargingOrFull(const DeviceSnapshot& device)
{
    return device.batteryState == DeviceBatteryState::charging || device.batteryState == DeviceBatteryState::full;
}

bool mayElect(DeviceType type)
{
    return type == DeviceType::iPhone || type == DeviceType::iPad || type == DeviceType::mac;
}

// Removes the devices that charge or rose clearly above the threshold (the first reading of each id
// decides); true when any went.
bool rearm(AlertedLevels& alerted, const DeviceList& devices, int threshold)
{
    const auto before = alerted.size();
    std::erase_if(alerted, [&](const auto& entry) {
        const DeviceSnapshot* device = firstWithID(devices, entry.first);
        return device && (isChargingOrFull(*device) || device->batteryLevel > threshold + 10);
    });
    return alerted.size() != before;
}

// The other devices, in list order, whose recent reading is at or below the threshold and not yet
// warned about. Only the first reading of an id counts; a car counts only while fresh.
DeviceList lowDevices(const DeviceList& devices, const QString& currentDeviceID, const AlertedLevels& alerted,
    int threshold, TimePoint now, const AccessoryTypeOverrideMap& userChoices)
{
    DeviceList low;
    QSet<QString> seen;
    for (const DeviceSnapshot& device : devices) {
        if (seen.contains(device.id))
            continue;
        seen.insert(device.id);
        const double age = rankedAge(device, now);
        const bool isCar = device.type == DeviceType::airPods
            && accessoryKind(device, accessoryTypeOverride(userChoices, device.id)) == AccessoryKind::car;
        if (device.id != currentDeviceID && device.type != DeviceType::unknown && (!isCar || age < kFreshAgeLimit)
            && device.batteryLevel >= 0 && device.batteryLevel <= threshold && !isChargingOrFull(device)
            && age < kOfflineAge && !alerted.contains(device.id))
            low.append(device);
    }
    return low;
}

// Clears isEvaluating on every way out of a run, thrown ones included.
class EvaluationGuard {
public:
    EvaluationGuard(QPointer<LowBatteryAlerts> owner, bool& flag) : m_owner(std::move(owner)), m_flag(flag)
    {
        m_flag = true;
    }
    ~EvaluationGuard()
    {
        if (m_owner)
            m_flag = false;
    }
    EvaluationGuard(const EvaluationGuard&) = delete;
    EvaluationGuard& operator=(const EvaluationGuard&) = delete;

private:
    QPointer<LowBatteryAlerts> m_owner;
    bool& m_flag;
};

} // namespace

LowBatteryAlerts::LowBatteryAlerts(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_lastActiveWrite(kDistantPast), m_lastEvaluation(kDistantPast)
{
    // Evaluations skipped while nothing could be posted are made up by the first one after, at once.
    connect(&m_services.notifications, &NotificationCenter::canPostChanged, this, [this] {
        if (!m_services.notifications.canPost())
            m_lastEvaluation = kDistantPast;
    });
}

void LowBatteryAlerts::configure()
{
    NotificationCategory category;
    category.identifier = text(kCategory);
    category.actions.append(NotificationAction{text(kRemindLaterAction), localized(u"Remind in an hour")});
    m_services.notifications.setCategories(QList<NotificationCategory>{category});
    connect(&m_services.notifications, &NotificationCenter::responseReceived, this, &LowBatteryAlerts::onResponse,
        Qt::UniqueConnection);
}

void LowBatteryAlerts::onResponse(const NotificationResponse& response)
{
    startDetached(scheduleRemindLater(response), "sync");
}

bool LowBatteryAlerts::alertsEnabled() const
{
    return m_services.defaults.standard().boolean(text(kEnabledKey)).value_or(true);
}

int LowBatteryAlerts::threshold() const
{
    const qint64 stored = m_services.defaults.standard().integer(text(kThresholdKey)).value_or(0);
    return isAllowedThreshold(stored) ? int(stored) : 20;
}

void LowBatteryAlerts::markActive(const QString& deviceID)
{
    // Elected, this computer could warn nobody: it marks again once it can post and its interval is over.
    if (!m_services.notifications.canPost())
        return;
    const double now = m_services.clock.monotonicNow();
    if (!(now - m_lastActiveWrite > kMarkInterval))
        return;
    m_lastActiveWrite = now;
    startDetached(writeActiveMark(deviceID), "sync");
}

QCoro::Task<void> LowBatteryAlerts::writeActiveMark(QString deviceID)
{
    const QPointer<LowBatteryAlerts> self(this);
    try {
        CloudRecord record = co_await fetchAlertState();
        if (!self)
            co_return;
        CloudDate activeAt;
        activeAt.time = m_services.clock.now();
        record.setValue(text(kActiveDeviceField), deviceID);
        record.setValue(text(kActiveAtField), activeAt);
        co_await saveAlertState(std::move(record));
    } catch (const Error& error) {
        console::warning("sync", QStringLiteral("Low battery state update failed: "), error);
    }
}

QCoro::Task<NotificationAuthorizationStatus> LowBatteryAlerts::authorizationStatus()
{
    return m_services.notifications.authorizationStatus();
}

QCoro::Task<CloudRecord> LowBatteryAlerts::fetchAlertState()
{
    const auto database = m_services.database;
    try {
        co_return co_await database->fetchRecord(text(kRecordName));
    } catch (const CloudError& error) {
        if (error.code() != CloudErrorCode::unknownItem)
            throw;
    }
    co_return CloudRecord(text(kRecordType), text(kRecordName));
}

QCoro::Task<void> LowBatteryAlerts::saveAlertState(CloudRecord record)
{
    const auto database = m_services.database;
    const QString name = record.recordName();
    QList<CloudRecord> records;
    records.append(std::move(record));
    const CloudModifyResult result = co_await database->modifyRecords(std::move(records), QStringList());
    if (auto failure = recordFailure(result.saveResults, name))
        throw *failure;
}

void LowBatteryAlerts::copyThreshold(const CloudRecord& record)
{
    const std::optional<qint64> shared = recordInteger(record, text(kThresholdField));
    if (shared && isAllowedThreshold(*shared))
        m_services.defaults.standard().setValue(text(kThresholdKey), *shared);
}

QCoro::Task<void> LowBatteryAlerts::evaluate(DeviceList devices, QString currentDeviceID)
{
    // What falls due while nothing can be posted waits for the next evaluation once posting is back.
    if (!alertsEnabled() || m_isEvaluating || !m_services.notifications.canPost())
        co_return;
    const double gateTime = m_services.clock.monotonicNow();
    if (!(gateTime - m_lastEvaluation > kEvaluationInterval))
        co_return;
    m_lastEvaluation = gateTime;

    const QPointer<LowBatteryAlerts> self(this);
    const EvaluationGuard guard(self, m_isEvaluating);
    try {
        const NotificationAuthorizationStatus status = co_await authorizationStatus();
        if (!self
            || (status != NotificationAuthorizationStatus::authorized
                && status != NotificationAuthorizationStatus::provisional))
            co_return;

        std::optional<CloudRecord> fetched;
        try {
            fetched = co_await fetchAlertState();
        } catch (const Error& error) {
            console::warning("sync", QStringLiteral("Low battery state unavailable: "), error);
        }
        if (!self || !fetched)
            co_return;
        CloudRecord record = std::move(*fetched);

        copyThreshold(record);
        const int threshold = this->threshold();
        const TimePoint now = m_services.clock.now();

        std::optional<QString> activeDeviceID;
        if (const auto* id = record.valueAs<QString>(text(kActiveDeviceField)))
            activeDeviceID = *id;
        std::optional<TimePoint> activeAt;
        if (const auto* date = record.valueAs<CloudDate>(text(kActiveAtField)))
            activeAt = date->time;
        if (electAlerter(devices, activeDeviceID, activeAt, now) != currentDeviceID)
            co_return;

        AlertedLevels alerted = decodeAlerted(record);
        const bool rearmed = rearm(alerted, devices, threshold);
        // The user's choices are read once per run, not once per accessory.
        const DeviceList candidates = lowDevices(devices, currentDeviceID, alerted, threshold, now,
            AccessoryTypeOverrides(m_services.defaults).loadAccessoryTypeOverrides());
        if (candidates.isEmpty() && !rearmed)
            co_return;

        for (const DeviceSnapshot& candidate : candidates) {
            co_await postNotification(candidate);
            if (!self)
                co_return;
            alerted[candidate.id] = candidate.batteryLevel;
        }
        record.setValue(text(kAlertedField), encodeAlerted(alerted));
        try {
            co_await saveAlertState(std::move(record));
        } catch (const Error& error) {
            console::warning("sync", QStringLiteral("Low battery state not saved: "), error);
        }
    } catch (const std::exception&) {
        // An evaluation never fails: whatever else threw ends the run here, and the guard clears the flag.
    }
}

std::optional<QString> LowBatteryAlerts::electAlerter(const DeviceList& devices,
    const std::optional<QString>& activeDeviceID, std::optional<TimePoint> activeAt, TimePoint now)
{
    // A mark dated well ahead came from a clock that ran ahead: taken as recent, it would hold the election for as
    // long as that clock was ahead.
    const double markAge = activeAt ? now - *activeAt : std::numeric_limits<double>::quiet_NaN();
    if (activeDeviceID && markAge < kActiveMarkLifetime && markAge >= -kFutureTolerance) {
        const DeviceSnapshot* active = firstWithID(devices, *activeDeviceID);
        if (active && mayElect(active->type))
            return active->id;
    }
    for (const DeviceType type : {DeviceType::iPhone, DeviceType::iPad, DeviceType::mac}) {
        // A time far ahead of now is not the newest: it would hold the election for years.
        const DeviceSnapshot* newest = nullptr;
        for (const DeviceSnapshot& device : devices) {
            if (device.type == type && (!newest || rankedTime(device, now) > rankedTime(*newest, now)))
                newest = &device;
        }
        if (newest)
            return newest->id;
    }
    return std::nullopt;
}

QString LowBatteryAlerts::notificationTitle(const DeviceSnapshot& device)
{
    // The title reaches the desktop's notification server and its logs: no hidden controls there.
    return localized(u"%@ — %lld%%", {shownName(device.name), device.batteryLevel});
}

QString LowBatteryAlerts::notificationBody(const DeviceSnapshot& device, TimePoint now)
{
    return localized(u"Time to charge · updated ") + relativeTimeText(device.updatedAt, now);
}

QCoro::Task<void> LowBatteryAlerts::postNotification(DeviceSnapshot device)
{
    NotificationRequest request;
    request.identifier = QStringLiteral("vimo-low-") + device.id;
    request.content.title = notificationTitle(device);
    request.content.body = notificationBody(device, m_services.clock.now());
    request.content.categoryIdentifier = text(kCategory);
    request.content.threadIdentifier = text(kThread);
    request.content.userInfo.insert(text(kDeviceIDInfoKey), device.id);
    if (auto attachment = makeBadgeAttachment(device))
        request.content.attachments.append(std::move(*attachment));
    try {
        co_await m_services.notifications.add(std::move(request));
    } catch (const std::exception&) {
        // A refused notification counts as posted.
    }
}

QCoro::Task<void> LowBatteryAlerts::scheduleRemindLater(NotificationResponse response)
{
    if (response.actionIdentifier != text(kRemindLaterAction))
        co_return;
    NotificationRequest reminder;
    reminder.identifier = response.request.identifier + QStringLiteral("-later");
    reminder.content = response.request.content;
    reminder.content.attachments.clear();
    reminder.delaySeconds = kReminderDelay;
    try {
        co_await m_services.notifications.add(std::move(reminder));
    } catch (const std::exception&) {
        // Silent, as for the notification itself.
    }
}

ColorScheme LowBatteryAlerts::badgeColorScheme() const
{
    switch (m_services.defaults.standard().integer(text(kAppearanceKey)).value_or(0)) {
    case 1: return ColorScheme::light;
    case 2: return ColorScheme::dark;
    default: return m_services.appearance.colorScheme();
    }
}

std::optional<NotificationAttachment> LowBatteryAlerts::makeBadgeAttachment(const DeviceSnapshot& device)
{
    const LowBatteryBadge badge{device, currentPalette(m_services.defaults)};
    const std::optional<AccessoryType> userChoice = device.type == DeviceType::airPods
        ? AccessoryTypeOverrides(m_services.defaults).accessoryTypeOverride(device.id)
        : std::nullopt;
    const QImage image = badge.render(badgeColorScheme(), m_services.clock.now(), userChoice);
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;

    // The level and kind of a device are the user's own: the center keeps the file private and
    // deletes it with its notification.
    const std::optional<QUrl> file
        = m_services.notifications.makeAttachmentFile(png, QStringLiteral("vimo-low-"), QStringLiteral(".png"));
    if (!file)
        return std::nullopt;
    return NotificationAttachment{text(kBadgeIdentifier), *file};
}

QString relativeTimeText(TimePoint time, TimePoint now)
{
    struct Unit {
        double seconds;
        double below; // the next unit from here on
        QStringView one;
        QStringView many;
    };
    constexpr double minute = 60, hour = 3'600, day = 86'400, week = 7 * day, month = 30 * day, year = 365 * day;
    static constexpr Unit units[] = {
        {minute, hour, u"1 minute ago", u"%lld minutes ago"},
        {hour, day, u"1 hour ago", u"%lld hours ago"},
        {day, week, u"yesterday", u"%lld days ago"},
        {week, month, u"last week", u"%lld weeks ago"},
        {month, year, u"last month", u"%lld months ago"},
        {year, std::numeric_limits<double>::infinity(), u"last year", u"%lld years ago"},
    };
    const double age = now - time;
    if (!(age >= minute))
        return localized(u"now");
    for (const Unit& unit : units) {
        if (age < unit.below) {
            const auto count = qint64(age / unit.seconds);
            return count == 1 ? localized(unit.one) : localized(unit.many, {count});
        }
    }
    return localized(u"now"); // an infinite age has no words
}

} // namespace vimo
