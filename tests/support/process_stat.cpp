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

std::optional<qint64> residentBytes(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Sizes in pages: the whole program, then its resident part.
    const QList<QByteArray> fields = file.readAll().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    bool ok = false;
    const qint64 pages = fields.at(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(pages * ::sysconf(_SC_PAGESIZE)) : std::nullopt;
}

char processState(qint64 pid)
{
    return processStat(pid).value_or(ProcessStat{}).state;
}

} // namespace vimo::test
