#include "platform/process/dbus_thread.h"

#include <QDBusConnection>

#if defined(__SANITIZE_ADDRESS__)
#define VIMO_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIMO_LEAK_CHECKED 1
#endif
#endif
#ifdef VIMO_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace vimo {

void startDBusThread()
{
#ifdef VIMO_LEAK_CHECKED
    const __lsan::ScopedDisabler threadDataKept;
#endif
    // Looking a connection up by a name nobody connected makes the thread without connecting.
    const QDBusConnection none(QStringLiteral("vimo-no-connection"));
}

} // namespace vimo
