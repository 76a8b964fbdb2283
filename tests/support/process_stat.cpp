#include "tests/support/process_stat.h"

#include <QFile>
#include <QList>

#include <unistd.h>

namespace vimo::test {

std::optional<ProcessStat> processStat(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    // The program name in parentheses may hold spaces and parentheses: the fields follow the last ')'.
    const qsizetype end = stat.lastIndexOf(')');
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(end + 2).split(' ');
    // From the state (field 3): utime and stime are fields 14 and 15, in clock ticks.
    if (fields.size() < 13 || fields.at(0).isEmpty())
        return std::nullopt;
    const qint64 ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return ProcessStat{fields.at(0).at(0), double(ticks) / double(::sysconf(_SC_CLK_TCK))};
}

char processState(qint64 pid)
{
    return processStat(pid).value_or(ProcessStat{}).state;
}

} // namespace vimo::test
