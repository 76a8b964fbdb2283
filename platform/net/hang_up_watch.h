#pragma once

#include <QPointer>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace vimo {

// Tells when the peer of a connected stream socket has ended its stream or the socket failed,
// without reading it: bytes waiting unread, or arriving meanwhile, do not wake it. The handler is
// called from the thread's event loop, at most once; the watch may be destroyed from inside it.
class HangUpWatch {
public:
    // Nothing when the system cannot watch the descriptor.
    static std::unique_ptr<HangUpWatch> watch(int socketDescriptor, std::function<void()> onHangUp);
    ~HangUpWatch();
    HangUpWatch(const HangUpWatch&) = delete;
    HangUpWatch& operator=(const HangUpWatch&) = delete;

private:
    HangUpWatch(int pollDescriptor, std::function<void()> onHangUp);

    int m_pollDescriptor;
    QPointer<QSocketNotifier> m_notifier;
};

} // namespace vimo
