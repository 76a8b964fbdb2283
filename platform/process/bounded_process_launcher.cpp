#include "platform/process/bounded_process_launcher.h"

#include <QDeadlineTimer>
#include <QProcess>

namespace vimo {
namespace {

int remainingMs(const QDeadlineTimer& deadline)
{
    return int(deadline.remainingTime());
}

} // namespace

std::optional<QByteArray> BoundedProcessLauncher::run(const QString& program, const QStringList& arguments)
{
    const QDeadlineTimer deadline(m_timeoutMs);
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(remainingMs(deadline)))
        return std::nullopt;

    const auto giveUp = [&process]() -> std::optional<QByteArray> {
        process.kill();
        process.waitForFinished(1'000);
        return std::nullopt;
    };

    QByteArray output;
    while (!deadline.hasExpired() && process.waitForReadyRead(remainingMs(deadline))) {
        output += process.readAllStandardOutput();
        if (output.size() > kMaxOutputBytes)
            return giveUp();
    }
    // No more output: the child ended, closed its output, or ran out of time.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(remainingMs(deadline)))
        return giveUp();
    output += process.readAllStandardOutput();
    if (output.size() > kMaxOutputBytes)
        return std::nullopt;
    return output;
}

} // namespace vimo
