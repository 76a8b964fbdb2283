#include "model/device_identity.h"
#include "model/device_persistence.h"
#include "model/widget_cache_service.h"
#include "platform/appearance/portal_appearance.h"
#include "platform/clock/clock.h"
#include "platform/cloud/sqlite_cloud_database.h"
#include "platform/core/build_settings.h"
#include "platform/core/paths.h"
#include "platform/defaults/file_user_defaults_domains.h"
#include "platform/launch/launch_arguments.h"
#include "platform/notifications/freedesktop_notification_center.h"
#include "platform/timer/qt_timers.h"
#include "platform/widget_center/stamp_file_widget_center.h"
#include "store/low_battery_alerts.h"

#include <QDBusConnection>
#include <QGuiApplication>

int main(int argc, char* argv[])
{
    // The notification badge draws text, which needs the GUI application.
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VimoLink"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(vimo::build::version));

    const vimo::SystemClock clock;
    const auto domains = vimo::FileUserDefaultsDomains::forThisBuild();
    vimo::StampFileWidgetCenter widgets(vimo::paths::appGroupDirectory());
    const vimo::DeviceIdentity identity(domains->standard());
    const vimo::DevicePersistence persistence(domains->standard());

    // In every mode, before anything reads the identifier: a first run in screenshot mode would
    // otherwise store a new identifier, and the older one would never be copied.
    vimo::migrateDeviceIDKey(domains->standard());
    // Made here, on the main thread, before any reader on another thread asks for it.
    (void)identity.id();
    // Screenshot mode shows demo devices and leaves the user's stores as they are.
    if (!vimo::isScreenshotMode()) {
        const vimo::WidgetCacheService cache(*domains, widgets);
        cache.save(persistence.load());
        cache.syncLook();
    }

    vimo::QtTimers timers;
    const auto cloud = std::make_shared<vimo::SqliteCloudDatabase>();
    vimo::FreedesktopNotificationCenter notifications(QDBusConnection::sessionBus(), timers);
    const vimo::PortalAppearance appearance(QDBusConnection::sessionBus());
    vimo::LowBatteryAlerts alerts({cloud, notifications, *domains, appearance, clock});
    alerts.configure();

    return QCoreApplication::exec();
}
