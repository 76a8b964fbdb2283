#include "model/look_keys.h"
#include "model/widget_cache_service.h"
#include "platform/clock/clock.h"
#include "platform/core/paths.h"
#include "platform/defaults/file_user_defaults_domains.h"
#include "platform/widget_center/stamp_file_widget_center.h"

#include <QCoreApplication>

// vimo_widget_cache_writer devices   writes a cache led by a tablet
// vimo_widget_cache_writer palette P  sets the application's palette and mirrors the look
// vimo_widget_cache_writer charging-phone T  writes a charging phone read at T (seconds since 2001)
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const auto domains = vimo::FileUserDefaultsDomains::forThisBuild();
    vimo::StampFileWidgetCenter widgets(vimo::paths::appGroupDirectory());
    vimo::WidgetCacheService cache(*domains, widgets);

    if (arguments == QStringList{QStringLiteral("devices")}) {
        const vimo::TimePoint now = vimo::SystemClock().now();
        vimo::DeviceSnapshot tablet{QStringLiteral("t1"), QStringLiteral("Studio iPad"), vimo::DeviceType::iPad, 72,
            vimo::DeviceBatteryState::charging, now - 30, {}, {}, {}, {}};
        vimo::DeviceSnapshot phone{QStringLiteral("p1"), QStringLiteral("Phone"), vimo::DeviceType::iPhone, 64,
            vimo::DeviceBatteryState::unplugged, now - 40'000, {}, {}, {}, {}};
        cache.save({phone, tablet});
        return 0;
    }
    if (arguments.size() == 2 && arguments[0] == u"charging-phone") {
        const vimo::DeviceSnapshot phone{QStringLiteral("p1"), QStringLiteral("Phone"), vimo::DeviceType::iPhone, 64,
            vimo::DeviceBatteryState::charging, arguments[1].toDouble(), {}, {}, {}, {}};
        cache.save({phone});
        return 0;
    }
    if (arguments.size() == 2 && arguments[0] == u"palette") {
        domains->standard().setValue(QString::fromLatin1(vimo::kPaletteKey), arguments[1]);
        cache.syncLook();
        return 0;
    }
    return 2;
}
