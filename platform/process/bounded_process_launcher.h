#pragma once

#include "platform/process/process_launcher.h"

namespace vimo {

// Runs a program synchronously on the calling thread within fixed bounds: standard output is
// drained while waiting (so a chatty child never blocks on a full pipe), standard error goes to
// /dev/null, and a child that outlives the time limit or prints more than the size limit is
// killed and given up on. The program path and arguments are passed as they are, never to a shell.
class BoundedProcessLauncher final : public ProcessLauncher {
public:
    static constexpr int kDefaultTimeoutMs = 2'000;
    static constexpr qint64 kMaxOutputBytes = 1 << 20;

    explicit BoundedProcessLauncher(int timeoutMs = kDefaultTimeoutMs) : m_timeoutMs(timeoutMs) { }

    std::optional<QByteArray> run(const QString& program, const QStringList& arguments) override;

private:
    int m_timeoutMs;
};

} // namespace vimo
