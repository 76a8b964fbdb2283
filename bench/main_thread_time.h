#pragma once

#include <benchmark/benchmark.h>

#include <ctime>

namespace vimo::bench {

// CPU time of the calling thread: what an operation costs the main thread, apart from the time
// its jobs spend on workers.
inline double mainThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs operation once per iteration and reports its average main-thread time as main_thread_ms.
template <typename Operation> void measure(benchmark::State& state, Operation operation)
{
    double mainThread = 0;
    for (auto _ : state) {
        const double before = mainThreadMilliseconds();
        operation();
        mainThread += mainThreadMilliseconds() - before;
    }
    state.counters["main_thread_ms"] = benchmark::Counter(mainThread, benchmark::Counter::kAvgIterations);
}

} // namespace vimo::bench
