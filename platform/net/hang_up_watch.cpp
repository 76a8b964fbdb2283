#include "platform/net/hang_up_watch.h"

#include <sys/epoll.h>
#include <unistd.h>

namespace vimo {

std::unique_ptr<HangUpWatch> HangUpWatch::watch(int socketDescriptor, std::function<void()> onHangUp)
{
    if (socketDescriptor < 0)
        return nullptr;
    // A poll set of its own that holds the socket for its end alone (errors and hang-ups always
    // count): it becomes readable then, and only then, however much data waits.
    const int pollDescriptor = ::epoll_create1(EPOLL_CLOEXEC);
    if (pollDescriptor < 0)
        return nullptr;
    epoll_event interest{};
    interest.events = EPOLLRDHUP;
    if (::epoll_ctl(pollDescriptor, EPOLL_CTL_ADD, socketDescriptor, &interest) != 0) {
        ::close(pollDescriptor);
        return nullptr;
    }
    return std::unique_ptr<HangUpWatch>(new HangUpWatch(pollDescriptor, std::move(onHangUp)));
}

HangUpWatch::HangUpWatch(int pollDescriptor, std::function<void()> onHangUp)
    : m_pollDescriptor(pollDescriptor), m_notifier(new QSocketNotifier(pollDescriptor, QSocketNotifier::Read))
{
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier,
        [notifier = m_notifier.data(), onHangUp = std::move(onHangUp)] {
            // Level-triggered: once is enough.
            notifier->setEnabled(false);
            onHangUp();
        });
}

// The handler may destroy the watch while the notifier is still emitting.
HangUpWatch::~HangUpWatch()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->disconnect();
        m_notifier->deleteLater();
    }
    ::close(m_pollDescriptor);
}

} // namespace vimo
