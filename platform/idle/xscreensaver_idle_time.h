#pragma once

#include "platform/display/x_display.h"
#include "platform/idle/idle_time.h"

#include <QByteArray>

namespace vimo {

// Idle time from the X server's screen-saver extension. It counts every input the server sees,
// synthetic input included. Without an X11 display (or the extension) there is no idle time, which
// the constructor says in one warning line; make one per process.
class XScreenSaverIdleTime final : public IdleTime {
public:
    // The display named by $DISPLAY unless given.
    explicit XScreenSaverIdleTime(const QByteArray& displayName = qgetenv("DISPLAY"));
    ~XScreenSaverIdleTime() override;

    std::optional<double> secondsSinceLastInput() const override;

private:
    XDisplayHandle m_display;
    bool m_hasExtension = false;
};

} // namespace vimo
