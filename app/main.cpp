#include "model/device_identity.h"
#include "model/device_persistence.h"
#include "model/widget_cache_service.h"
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

    return QCoreApplication::exec();
}
