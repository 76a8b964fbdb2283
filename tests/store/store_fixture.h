#pragma once

#include "model/device_identity.h"
#include "model/device_repository.h"
#include "model/widget_cache_service.h"
#include "store/low_battery_alerts.h"
#include "store/mac_device_store.h"
#include "tests/fakes/fake_appearance.h"
#include "tests/fakes/fake_bluetooth.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_cloud_database.h"
#include "tests/fakes/fake_host_info.h"
#include "tests/fakes/fake_idle_time.h"
#include "tests/fakes/fake_input_device_registry.h"
#include "tests/fakes/fake_notification_center.h"
#include "tests/fakes/fake_power_sources.h"
#include "tests/fakes/fake_process_launcher.h"
#include "tests/fakes/fake_timers.h"
#include "tests/fakes/fake_wake_notices.h"
#include "tests/fakes/fake_widget_center.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/device_builder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

namespace vimo::test {

inline const QString kThisComputer = QStringLiteral("MAC-1");

// One of the user's computers running the store: everything it touches but the cloud database is
// a fake.
struct StoreRig {
    static constexpr TimePoint kStart = 800'000'000;

    // With preferences in files (fileDomains), this computer's id is whatever they hold or the
    // store makes; in memory it is kThisComputer.
    explicit StoreRig(
        std::shared_ptr<CloudDatabase> database, std::unique_ptr<UserDefaultsDomains> fileDomains = nullptr)
        : files(std::move(fileDomains)), cloud(std::move(database))
    {
        if (!files)
            defaults.standard().setValue(QString::fromLatin1(DeviceIdentity::kKey), kThisComputer);
        setBattery(87);
        idle.idleSeconds.reset(); // nobody at the keyboard: no active marks unless a test wants them
    }

    FakeClock clock{kStart};
    FakeTimers timers{clock};
    FakeUserDefaultsDomains defaults;
    std::unique_ptr<UserDefaultsDomains> files;
    UserDefaultsDomains& domains() { return files ? *files : defaults; }
    FakeWidgetCenter widgets;
    std::shared_ptr<CloudDatabase> cloud;
    DeviceIdentity identity{domains().standard()};
    FakePowerSources power;
    FakeHostInfo host;
    FakeIdleTime idle;
    FakeNotificationCenter notifications;
    FakeAppearance appearance;
    LowBatteryAlerts alerts{{cloud, notifications, domains(), appearance, clock}};
    FakeInputDeviceRegistry registry;
    FakeBluetoothDevices bluetooth;
    FakePowerSources accessoryPower;
    FakeProcessLauncher launcher;
    FakeBluetoothConnectNotifications connects;
    FakeWakeNotices wakes;
    std::unique_ptr<MacDeviceStore> store;

    MacDeviceStore::Services services()
    {
        return {domains(), widgets, cloud, QStringLiteral("iCloud.test.vimolink"), identity,
            {power, host, idle, identity, clock, alerts}, {registry, bluetooth, accessoryPower, launcher, host, clock},
            connects, wakes, notifications, alerts, timers, clock};
    }

    MacDeviceStore& makeStore()
    {
        store = std::make_unique<MacDeviceStore>(services());
        return *store;
    }

    // This computer's battery; a negative level means it has none.
    void setBattery(int level, bool charging = false)
    {
        power.sources.clear();
        if (level >= 0) {
            power.sources.append({{QStringLiteral("Current Capacity"), level}, {QStringLiteral("Max Capacity"), 100},
                {QStringLiteral("Is Charging"), charging},
                {QStringLiteral("Power Source State"), QStringLiteral("Battery Power")}});
        }
    }

    // Connected accessories that publish their own level, by product name; addresses count from 1.
    void setAccessories(const QList<std::pair<QString, int>>& products)
    {
        QList<InputDeviceProperties> services;
        int address = 1;
        for (const auto& [product, level] : products) {
            services.append({{QStringLiteral("Product"), product}, {QStringLiteral("BatteryPercent"), level},
                {QStringLiteral("DeviceAddress"),
                    QStringLiteral("00:00:00:00:00:%1").arg(address++, 2, 10, QLatin1Char('0'))}});
        }
        registry.services = services;
    }

    static QString accessoryID(int address)
    {
        return QStringLiteral("audio-0000000000%1").arg(address, 2, 10, QLatin1Char('0'));
    }

    static QStringList idsOf(const DeviceList& devices)
    {
        QStringList ids;
        for (const DeviceSnapshot& device : devices)
            ids.append(device.id);
        return ids;
    }

    // What the files hold once the store's saves are written.
    DeviceList savedList()
    {
        waitForSaves();
        return DevicePersistence(defaults.standard()).load();
    }
    DeviceList widgetCache()
    {
        waitForSaves();
        return WidgetCacheService(defaults).load();
    }
    void waitForSaves()
    {
        if (store)
            store->waitForSaves();
    }
};

// The store over a cloud database in memory, whose requests end at once unless held.
class StoreTest : public testing::Test, public StoreRig {
protected:
    StoreTest() : StoreRig(std::make_shared<FakeCloudDatabase>()) { }

    std::shared_ptr<FakeCloudDatabase> database = std::static_pointer_cast<FakeCloudDatabase>(cloud);

    // Lets the held requests go; the jobs waiting on them resume from the event loop and end.
    void releaseCloud()
    {
        database->release();
        QCoreApplication::processEvents();
    }

    // An empty cloud for the next store.
    void freshCloud()
    {
        database = std::make_shared<FakeCloudDatabase>();
        cloud = database;
    }

    // Another device of the user uploads its reading.
    void putCloudDevice(const DeviceSnapshot& device)
    {
        database->putRecord(DeviceRepository::record(device));
        CloudRecord directory = database->storedRecord(QStringLiteral("main"))
                                    .value_or(CloudRecord(QString::fromLatin1(DeviceRepository::kDirectoryRecordType),
                                        QStringLiteral("main")));
        QStringList names = DeviceRepository::deviceRecordNames(directory);
        if (!names.contains(device.id))
            names.append(device.id);
        directory.setValue(QString::fromLatin1(DeviceRepository::kDirectoryField), toCloudList(names));
        database->putRecord(directory);
    }

    // The ids uploaded so far, in order.
    QStringList uploadedIds() const
    {
        QStringList ids;
        for (const auto& call : database->modifyCalls) {
            for (const CloudRecord& record : call.recordsToSave) {
                if (record.recordType() == QLatin1String(DeviceRepository::kSnapshotRecordType))
                    ids.append(record.recordName());
            }
        }
        return ids;
    }

    QStringList deletedIds() const
    {
        QStringList ids;
        for (const auto& call : database->modifyCalls)
            ids.append(call.recordNamesToDelete);
        return ids;
    }

    int fetches() const { return database->requestCount(FakeCloudDatabase::Request::fetchRecords); }
};

} // namespace vimo::test
