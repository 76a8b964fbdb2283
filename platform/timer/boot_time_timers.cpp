#include "platform/timer/boot_time_timers.h"

#include "platform/timer/qt_timers.h"

#include <QPointer>
#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vimo {
namespace {

timespec timespecOf(double seconds)
{
    // A zero it_value would disarm the timer: the shortest wait is one nanosecond.
    const double clamped = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 1e-9, 1e9);
    double whole = 0;
    const double fraction = std::modf(clamped, &whole);
    return {time_t(whole), long(fraction * 1e9)};
}

class BootTimeHandle final : public TimerHandle {
public:
    BootTimeHandle(int descriptor, std::function<void()> fire)
        : m_descriptor(descriptor), m_notifier(new QSocketNotifier(descriptor, QSocketNotifier::Read))
    {
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [descriptor, fire = std::move(fire)] {
            std::uint64_t expirations = 0;
            if (::read(descriptor, &expirations, sizeof expirations) == sizeof expirations)
                fire();
        });
    }

    // The callback may destroy its own handle while the notifier is still emitting.
    ~BootTimeHandle() override
    {
        if (m_notifier) {
            m_notifier->setEnabled(false);
            m_notifier->disconnect();
            m_notifier->deleteLater();
        }
        ::close(m_descriptor);
    }

private:
    int m_descriptor;
    QPointer<QSocketNotifier> m_notifier;
};

std::unique_ptr<TimerHandle> makeHandle(double seconds, bool repeating, std::function<void()> fire)
{
    const int descriptor = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (descriptor < 0) {
        QtTimers fallback;
        return repeating ? fallback.every(seconds, std::move(fire)) : fallback.after(seconds, std::move(fire));
    }
    itimerspec spec{};
    spec.it_value = timespecOf(seconds);
    if (repeating)
        spec.it_interval = spec.it_value;
    ::timerfd_settime(descriptor, 0, &spec, nullptr);
    return std::make_unique<BootTimeHandle>(descriptor, std::move(fire));
}

} // namespace

std::unique_ptr<TimerHandle> BootTimeTimers::after(double seconds, std::function<void()> fire)
{
    return makeHandle(seconds, false, std::move(fire));
}

std::unique_ptr<TimerHandle> BootTimeTimers::every(double seconds, std::function<void()> fire)
{
    return makeHandle(seconds, true, std::move(fire));
}

} // namespace vimo
