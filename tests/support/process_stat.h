#pragma once

#include <QtGlobal>

#include <optional>

namespace vimo::test {

// What the kernel reports of a running process (/proc/<pid>/stat).
struct ProcessStat {
    // 'S' while it waits (in its event loop), 'R' while it runs, 'Z' once it has ended unreaped.
    char state = '?';
    // User and system time it has used so far.
    double cpuSeconds = 0;
};

// None when there is no such process.
std::optional<ProcessStat> processStat(qint64 pid);
// The memory it holds in RAM (its resident set); none when there is no such process.
std::optional<qint64> residentBytes(qint64 pid);
// Its state alone; '?' when there is no such process.
char processState(qint64 pid);

} // namespace vimo::test
