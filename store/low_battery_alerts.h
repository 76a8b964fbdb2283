#pragma once

#include "model/device_snapshot.h"
#include "platform/appearance/appearance.h"
#include "platform/cloud/cloud_database.h"
#include "platform/notifications/notification_center.h"

#include <QObject>

#include <QCoroTask>

#include <map>
#include <memory>
#include <optional>

namespace vimo {

class Clock;
class UserDefaultsDomains;

// Device id to the level at which it was warned about.
using AlertedLevels = std::map<QString, qint64>;

// Warns about the user's other devices that run low. All of the user's devices share one cloud
// record, "alerts-main": the device in use marks itself there, the elected device posts one
// notification per low device and records it there, and a device is warned about again only once
// it has charged. One instance per process, made by main() and handed on; everything runs on the
// main thread, and jobs still waiting when the instance goes away end without touching it.
class LowBatteryAlerts : public QObject {
    Q_OBJECT
public:
    static constexpr char kRecordType[] = "AlertState";
    static constexpr char kRecordName[] = "alerts-main";
    static constexpr char kThresholdField[] = "threshold";
    static constexpr char kActiveDeviceField[] = "activeDeviceID";
    static constexpr char kActiveAtField[] = "activeAt";
    static constexpr char kAlertedField[] = "alerted";

    static constexpr char kEnabledKey[] = "vimo_low_battery_alerts_enabled";
    static constexpr char kThresholdKey[] = "vimo_low_battery_threshold";
    static constexpr char kAppearanceKey[] = "vimo_appearance";

    static constexpr char kCategory[] = "VIMO_LOW_BATTERY";
    static constexpr char kRemindLaterAction[] = "VIMO_REMIND_LATER";
    static constexpr char kThread[] = "vimo-low-battery";
    static constexpr char kDeviceIDInfoKey[] = "deviceID";
    static constexpr char kBadgeIdentifier[] = "badge";

    static constexpr double kMarkInterval = 180;       // more than this between two marks
    static constexpr double kEvaluationInterval = 60;  // more than this between two evaluations
    static constexpr double kActiveMarkLifetime = 600; // a mark younger than this elects its device
    static constexpr double kReminderDelay = 3'600;

    struct Services {
        std::shared_ptr<CloudDatabase> database;
        NotificationCenter& notifications;
        // Standard domain: the alert settings and the look; App Group: the user's accessory types.
        UserDefaultsDomains& defaults;
        const Appearance& appearance;
        const Clock& clock;
    };

    explicit LowBatteryAlerts(Services services, QObject* parent = nullptr);

    // Registers the category with its "Remind in an hour" action and starts answering responses.
    // Once at start-up.
    void configure();

    // Records in the shared record that deviceID is in use, at most once per 180 s, and never while
    // the notification center cannot post. Returns at once; the cloud work runs as a job of its
    // own. Ignores alertsEnabled().
    void markActive(const QString& deviceID);

    // Runs at most once a minute, never overlapping and not while the notification center cannot
    // post: when this device is the elected one, posts a notification for each other device that
    // ran low and records them. Never throws.
    [[nodiscard]] QCoro::Task<void> evaluate(DeviceList devices, QString currentDeviceID);

    // Read afresh on every call.
    bool alertsEnabled() const;
    int threshold() const;

    [[nodiscard]] QCoro::Task<NotificationAuthorizationStatus> authorizationStatus();
    // The shared record; a new empty one when it does not exist yet. Throws CloudError.
    [[nodiscard]] QCoro::Task<CloudRecord> fetchAlertState();
    // Saves the fields set on this copy only. Throws CloudError.
    [[nodiscard]] QCoro::Task<void> saveAlertState(CloudRecord record);

    // Posts the low-battery notification for one device, with its badge when one can be made.
    // A refused notification is not reported.
    [[nodiscard]] QCoro::Task<void> postNotification(DeviceSnapshot device);
    // Answers "Remind in an hour" with a copy of the notification, without its image, an hour later.
    [[nodiscard]] QCoro::Task<void> scheduleRemindLater(NotificationResponse response);

    ColorScheme badgeColorScheme() const;
    // The badge as a new private PNG file that the notification center deletes with its
    // notification; none when any step fails.
    std::optional<NotificationAttachment> makeBadgeAttachment(const DeviceSnapshot& device);

    bool isEvaluating() const { return m_isEvaluating; }

    // The device that warns: the recently marked phone, tablet or computer, else the newest (by
    // rankedTime) phone, else tablet, else computer.
    static std::optional<QString> electAlerter(const DeviceList& devices, const std::optional<QString>& activeDeviceID,
        std::optional<TimePoint> activeAt, TimePoint now);
    static QString encodeAlerted(const AlertedLevels& alerted);
    // The record's map; empty when the field is absent or holds anything but an object of integers.
    static AlertedLevels decodeAlerted(const CloudRecord& record);

    // "Kitchen iPad — 12%" and "Time to charge · updated 2 hours ago".
    static QString notificationTitle(const DeviceSnapshot& device);
    static QString notificationBody(const DeviceSnapshot& device, TimePoint now);

private:
    [[nodiscard]] QCoro::Task<void> writeActiveMark(QString deviceID);
    void copyThreshold(const CloudRecord& record);
    void onResponse(const vimo::NotificationResponse& response);

    Services m_services;
    TimePoint m_lastActiveWrite;
    TimePoint m_lastEvaluation;
    bool m_isEvaluating = false;
};

// How long ago, in words: "now" under a minute (or in the future), else "5 minutes ago",
// "2 hours ago", "yesterday", "3 days ago", "last week", ...
QString relativeTimeText(TimePoint time, TimePoint now);

} // namespace vimo
