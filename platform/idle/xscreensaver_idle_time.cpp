#include "platform/idle/xscreensaver_idle_time.h"

#include "platform/console/console.h"

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names: included last.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace vimo {

XScreenSaverIdleTime::XScreenSaverIdleTime(const QByteArray& displayName)
{
    if (!displayName.isEmpty())
        m_display = openXDisplay(displayName);
    int eventBase = 0;
    int errorBase = 0;
    m_hasExtension = m_display && XScreenSaverQueryExtension(m_display.get(), &eventBase, &errorBase);
    if (!m_hasExtension)
        console::warning("sync", QStringLiteral("No X11 idle time: this computer is never marked as in use"));
}

XScreenSaverIdleTime::~XScreenSaverIdleTime() = default;

std::optional<double> XScreenSaverIdleTime::secondsSinceLastInput() const
{
    if (!m_hasExtension)
        return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    std::optional<double> seconds;
    if (XScreenSaverQueryInfo(m_display.get(), DefaultRootWindow(m_display.get()), info))
        seconds = double(info->idle) / 1000;
    XFree(info);
    return seconds;
}

} // namespace vimo
