#include "platform/timer/qt_timers.h"

#include <QPointer>
#include <QTimer>

#include <cmath>
#include <limits>

namespace vimo {
namespace {

int milliseconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
    const double ms = std::ceil(seconds * 1000.0);
    return ms >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(ms);
}

class QtTimerHandle final : public TimerHandle {
public:
    QtTimerHandle(double seconds, bool repeating, std::function<void()> fire) : m_timer(new QTimer)
    {
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setSingleShot(!repeating);
        m_timer->setInterval(milliseconds(seconds));
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(fire));
        m_timer->start();
    }

    // The callback may destroy its own handle while QTimer is still emitting: let the event loop
    // delete the timer.
    ~QtTimerHandle() override
    {
        if (m_timer) {
            m_timer->stop();
            m_timer->disconnect();
            m_timer->deleteLater();
        }
    }

private:
    QPointer<QTimer> m_timer;
};

} // namespace

std::unique_ptr<TimerHandle> QtTimers::after(double seconds, std::function<void()> fire)
{
    return std::make_unique<QtTimerHandle>(seconds, false, std::move(fire));
}

std::unique_ptr<TimerHandle> QtTimers::every(double seconds, std::function<void()> fire)
{
    return std::make_unique<QtTimerHandle>(seconds, true, std::move(fire));
}

} // namespace vimo
