#include "platform/files/bounded_lock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace vimo::files {
namespace {

// Only ends a blocking call of the thread it is aimed at: no SA_RESTART.
int waitSignal()
{
    static const int signal = [] {
        const int number = SIGRTMAX - 1;
        struct sigaction action { };
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, nullptr);
        return number;
    }();
    return signal;
}

// A one-shot timer that interrupts this thread's blocking call when it runs out.
class ThreadAlarm {
public:
    explicit ThreadAlarm(std::chrono::milliseconds after)
    {
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = waitSignal();
        event.sigev_notify_thread_id = ::gettid();
        if (::timer_create(CLOCK_MONOTONIC, &event, &m_timer) != 0)
            return;
        m_armed = true;
        itimerspec due{};
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(after);
        due.it_value.tv_sec = seconds.count();
        due.it_value.tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(after - seconds).count();
        if (due.it_value.tv_sec == 0 && due.it_value.tv_nsec == 0)
            due.it_value.tv_nsec = 1;
        ::timer_settime(m_timer, 0, &due, nullptr);
    }
    ~ThreadAlarm()
    {
        if (m_armed)
            ::timer_delete(m_timer);
    }
    ThreadAlarm(const ThreadAlarm&) = delete;
    ThreadAlarm& operator=(const ThreadAlarm&) = delete;

private:
    timer_t m_timer{};
    bool m_armed = false;
};

} // namespace

int lockExclusively(int fd, std::chrono::milliseconds wait)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return 0;
    if (errno != EWOULDBLOCK)
        return errno;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const ThreadAlarm alarm(wait);
    for (;;) {
        if (::flock(fd, LOCK_EX) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
        // Another signal may have ended the wait early.
        if (std::chrono::steady_clock::now() >= deadline)
            return ETIMEDOUT;
    }
}

} // namespace vimo::files
