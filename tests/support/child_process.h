#pragma once

#include <QProcess>

#include <csignal>
#include <optional>

#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace vimo::test {

struct ProcessUser {
    uid_t uid;
    gid_t gid;
};

// Makes the server a test starts end with the test, however the test ends: a crash or SIGKILL runs
// no destructor, and a server left behind would run on for good. The kernel sends the child signal
// once the thread that started it is gone, so a server must be started on a thread that outlives
// its use (the main thread, as every test and benchmark does). Call before process.start(). With
// a user, the child drops to it first (a change of user clears the signal). Header-only: the
// benchmarks use it too.
inline void endWithThisProcess(QProcess& process, int signal = SIGTERM, std::optional<ProcessUser> user = {})
{
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec: only calls that are safe there.
    process.setChildProcessModifier([=] {
        if (user && (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0))
            ::_exit(127);
        // The parent may have ended before the signal was asked for.
        if (::prctl(PR_SET_PDEATHSIG, signal) != 0 || ::getppid() != parent)
            ::_exit(127);
    });
}

} // namespace vimo::test
