#pragma once

#include "store/low_battery_alerts.h"
#include "tests/fakes/fake_appearance.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_cloud_database.h"
#include "tests/fakes/fake_notification_center.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/device_builder.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace vimo::test {

inline const QString kThisMac = QStringLiteral("MAC-1");
inline constexpr TimePoint kNow = 800'000'000;

// Points the temporary folder (where badges go) at a folder of the test's own while it lives.
class ScopedTemporaryFolder {
public:
    ScopedTemporaryFolder() : m_previous(qgetenv("TMPDIR")) { qputenv("TMPDIR", m_dir.path().toLocal8Bit()); }
    ~ScopedTemporaryFolder() { qputenv("TMPDIR", m_previous); }
    ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
    ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// LowBatteryAlerts over fakes, with this computer as the device in use. Public, so that tables of
// cases can arrange the fixture.
class AlertsTest : public testing::Test {
public:
    ScopedTemporaryFolder temporary;
    FakeClock clock{kNow};
    std::shared_ptr<FakeCloudDatabase> database = std::make_shared<FakeCloudDatabase>();
    FakeNotificationCenter notifications;
    FakeUserDefaultsDomains defaults;
    FakeAppearance appearance;
    LowBatteryAlerts alerts{{database, notifications, defaults, appearance, clock}};

    AlertsTest() { notifications.attachments = std::make_unique<AttachmentFolder>(badgeFolder()); }
    QString badgeFolder() const { return temporary.path() + QStringLiteral("/badges"); }

    static QString name(const char* text) { return QString::fromLatin1(text); }

    // The shared record as another device left it; activeAt is given as an age.
    void putAlertState(std::optional<QString> activeDeviceID, std::optional<double> activeAge,
        std::optional<CloudValue> alerted = std::nullopt, std::optional<CloudValue> threshold = std::nullopt)
    {
        QMap<QString, CloudValue> fields;
        if (activeDeviceID)
            fields.insert(name(LowBatteryAlerts::kActiveDeviceField), *activeDeviceID);
        if (activeAge)
            fields.insert(name(LowBatteryAlerts::kActiveAtField), CloudDate{clock.now() - *activeAge});
        if (alerted)
            fields.insert(name(LowBatteryAlerts::kAlertedField), *alerted);
        if (threshold)
            fields.insert(name(LowBatteryAlerts::kThresholdField), *threshold);
        database->putRecord(
            CloudRecord(name(LowBatteryAlerts::kRecordType), name(LowBatteryAlerts::kRecordName), fields));
    }

    // This computer marked itself a moment ago, so it is the one that warns.
    void electThisMac(
        std::optional<CloudValue> alerted = std::nullopt, std::optional<CloudValue> threshold = std::nullopt)
    {
        putAlertState(kThisMac, 10, std::move(alerted), std::move(threshold));
    }

    static DeviceSnapshot thisMac(qint64 level = 80)
    {
        return device(kThisMac, kNow, level, DeviceType::mac, QStringLiteral("Studio"));
    }
    static DeviceSnapshot phone(QString id, qint64 level, double age = 60)
    {
        return device(std::move(id), kNow - age, level, DeviceType::iPhone, QStringLiteral("Desk Phone"));
    }

    void evaluate(const DeviceList& devices) { runTask(alerts.evaluate(devices, kThisMac)); }

    std::optional<CloudRecord> storedState() const
    {
        return database->storedRecord(name(LowBatteryAlerts::kRecordName));
    }
    AlertedLevels storedAlerted() const
    {
        const auto record = storedState();
        return record ? LowBatteryAlerts::decodeAlerted(*record) : AlertedLevels{};
    }
    int saves() const { return database->requestCount(FakeCloudDatabase::Request::modifyRecords); }

    QStringList postedIdentifiers() const
    {
        QStringList identifiers;
        for (const NotificationRequest& request : notifications.added)
            identifiers.append(request.identifier);
        return identifiers;
    }
};

} // namespace vimo::test
