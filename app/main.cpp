#include "model/device_identity.h"
#include "model/widget_cache_service.h"
#include "platform/appearance/portal_appearance.h"
#include "platform/bluetooth/bluez_battery_sources.h"
#include "platform/bluetooth/bluez_bluetooth_devices.h"
#include "platform/bluetooth/bluez_connect_notifications.h"
#include "platform/clock/clock.h"
#include "platform/cloud/sqlite_cloud_database.h"
#include "platform/core/build_settings.h"
#include "platform/core/paths.h"
#include "platform/console/console.h"
#include "platform/defaults/file_user_defaults_domains.h"
#include "platform/host/system_host_info.h"
#include "platform/idle/xscreensaver_idle_time.h"
#include "platform/input_devices/linux_input_device_registry.h"
#include "platform/launch/launch_arguments.h"
#include "platform/notifications/freedesktop_notification_center.h"
#include "platform/power/combined_power_sources.h"
#include "platform/power/sysfs_power_sources.h"
#include "platform/process/bounded_process_launcher.h"
#include "platform/timer/qt_timers.h"
#include "platform/wake/logind_wake_notices.h"
#include "platform/widget_center/stamp_file_widget_center.h"
#include "store/low_battery_alerts.h"
#include "store/mac_device_store.h"

#include <QDBusConnection>
#include <QGuiApplication>

namespace {

QCoro::Task<void> registerForPushes(vimo::CloudDatabase& cloud)
{
    try {
        co_await cloud.registerForPushes();
    } catch (const vimo::Error& error) {
        vimo::console::warning("sync", QStringLiteral("Remote notifications unavailable: ") + error.description());
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // The notification badge draws text, which needs the GUI application.
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VimoLink"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(vimo::build::version));

    const vimo::SystemClock clock;
    const auto domains = vimo::FileUserDefaultsDomains::forThisBuild();
    vimo::StampFileWidgetCenter widgets(vimo::paths::appGroupDirectory());
    // Read first by the store, which moves an older identifier to its key before.
    const vimo::DeviceIdentity identity(domains->standard());
    // Screenshot mode shows demo devices and leaves the user's stores as they are.
    if (!vimo::isScreenshotMode())
        vimo::WidgetCacheService(*domains, widgets).syncLook();

    vimo::QtTimers timers;
    const auto cloud = std::make_shared<vimo::SqliteCloudDatabase>();
    vimo::FreedesktopNotificationCenter notifications(QDBusConnection::sessionBus(), timers);
    const vimo::PortalAppearance appearance(QDBusConnection::sessionBus());
    vimo::LowBatteryAlerts alerts({cloud, notifications, *domains, appearance, clock});
    alerts.configure();

    const QDBusConnection systemBus = QDBusConnection::systemBus();
    const vimo::BluezObjectManager bluetoothObjects(systemBus);
    const vimo::SysfsPowerSources ownBatteries(vimo::PowerSupplyDirectory(), vimo::PowerSupplyScope::computer);
    const vimo::SysfsPowerSources deviceBatteries(vimo::PowerSupplyDirectory(), vimo::PowerSupplyScope::device);
    const vimo::BluezBatterySources bluetoothBatteries(bluetoothObjects);
    const vimo::CombinedPowerSources accessoryBatteries({bluetoothBatteries, deviceBatteries});
    const vimo::LinuxInputDeviceRegistry registry(bluetoothObjects, vimo::PowerSupplyDirectory());
    const vimo::BluezBluetoothDevices bluetooth(bluetoothObjects);
    vimo::BoundedProcessLauncher launcher;
    const vimo::SystemHostInfo host;
    const vimo::XScreenSaverIdleTime idle;
    vimo::BluezConnectNotifications connects(systemBus);
    vimo::LogindWakeNotices wakes(systemBus);
    vimo::MacDeviceStore store({*domains,
                                widgets,
                                cloud,
                                QString::fromLatin1(vimo::build::cloudContainerId),
                                identity,
                                {ownBatteries, host, idle, identity, clock, alerts},
                                {registry, bluetooth, accessoryBatteries, launcher, host, clock},
                                connects,
                                wakes,
                                notifications,
                                alerts,
                                timers,
                                clock});
    QObject::connect(cloud.get(), &vimo::CloudDatabase::pushReceived, &store, &vimo::MacDeviceStore::handlePush);
    registerForPushes(*cloud);
    store.start();

    return QCoreApplication::exec();
}
