#include "model/demo_devices.h"
#include "model/device_identity.h"
#include "model/device_persistence.h"
#include "model/widget_cache_service.h"
#include "platform/clock/clock.h"
#include "platform/core/build_settings.h"
#include "platform/core/paths.h"
#include "platform/defaults/file_user_defaults_domains.h"
#include "platform/launch/launch_arguments.h"
#include "platform/widget_center/stamp_file_widget_center.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VimoLink"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(vimo::build::version));

    const vimo::SystemClock clock;
    const auto domains = vimo::FileUserDefaultsDomains::forThisBuild();
    vimo::StampFileWidgetCenter widgets(vimo::paths::appGroupDirectory());
    const vimo::DeviceIdentity identity(domains->standard());
    const vimo::DevicePersistence persistence(domains->standard());

    if (!vimo::isScreenshotMode())
        vimo::migrateDeviceIDKey(domains->standard());
    const QString deviceID = identity.id();
    const vimo::DeviceList devices =
        vimo::isScreenshotMode() ? vimo::demoDevices(deviceID, clock.now()) : persistence.load();
    const vimo::WidgetCacheService cache(*domains, widgets);
    cache.save(devices);
    cache.syncLook();

    return QCoreApplication::exec();
}
