#include "platform/process/quit_signals.h"

#include "platform/console/console.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vimo {
namespace {

constexpr std::array kQuitSignals{SIGTERM, SIGINT, SIGHUP};

// Written by the handler, which may only make async-signal-safe calls.
std::atomic<int> g_writeEnd{-1};

void forwardToLoop(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full buffer already holds enough wake-ups: the byte may be dropped.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd.load(), &byte, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action { };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kQuitSignals)
        sigaction(signalNumber, &action, nullptr);
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    std::array<int, 2> ends{-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends.data()) != 0) {
        console::warning(
            "app", QStringLiteral("Quit signals cannot be caught: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        return;
    }
    m_readEnd = ends[0];
    m_writeEnd = ends[1];
    int expected = -1;
    if (!g_writeEnd.compare_exchange_strong(expected, m_writeEnd)) {
        console::warning("app", QStringLiteral("Quit signals are already caught elsewhere"));
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_readEnd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitSignals::readPending);
    setHandler(forwardToLoop);
}

QuitSignals::~QuitSignals()
{
    if (m_notifier) {
        setHandler(SIG_DFL);
        g_writeEnd.store(-1);
    }
    m_notifier.reset();
    for (const int end : {m_readEnd, m_writeEnd}) {
        if (end >= 0)
            ::close(end);
    }
}

void QuitSignals::readPending()
{
    std::array<unsigned char, 16> received{};
    ssize_t count = 0;
    while ((count = ::read(m_readEnd, received.data(), received.size())) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            Q_EMIT quitRequested(int(received[std::size_t(i)]));
    }
}

} // namespace vimo
