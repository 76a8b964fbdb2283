// What a click in the settings (one value of the standard preferences changed) costs the main
// thread while the file also holds a saved list of 10,000 devices (some 2.5 MB), as the store's
// saves leave it. Goal: a click takes no more than a frame, 16 ms, of the main thread's wall time
// (real_time here); main_thread_ms is its CPU time.
//
//     build/release/bench/vimo_settings_click_bench
#include "bench/bench_main.h"
#include "bench/main_thread_time.h"
#include "bench/sample_devices.h"
#include "model/device_persistence.h"
#include "platform/defaults/file_user_defaults_domains.h"

#include <QDir>
#include <QTemporaryDir>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Each click after the saves replaced the file (a sync every 30 s), or on a file as last seen.
void settingsClick(benchmark::State& state)
{
    const bool savedBetweenClicks = state.range(1) != 0;
    // Beside the build, on the disk the user's files are on (a temporary folder may be in memory).
    const QTemporaryDir folder(QDir::current().filePath(QStringLiteral("settings-click-XXXXXX")));
    vimo::FileUserDefaultsDomains domains(
        folder.filePath(QStringLiteral("standard")), folder.filePath(QStringLiteral("group")));
    // The store's saves write through objects of their own, as on their thread.
    const std::unique_ptr<vimo::UserDefaultsDomains> saves = domains.openForAnotherThread();
    vimo::DeviceList devices = vimo::bench::sampleDevices(int(state.range(0)));
    vimo::DevicePersistence(saves->standard()).save(devices);
    vimo::UserDefaults& standard = domains.standard();
    standard.setValue(QStringLiteral("vimo_palette"), QStringLiteral("vimo"));

    int click = 0;
    double mainThread = 0;
    for (auto _ : state) {
        if (savedBetweenClicks) {
            devices.first().batteryLevel = click % 101;
            vimo::DevicePersistence(saves->standard()).save(devices);
        }
        const auto started = Clock::now();
        const double before = vimo::bench::mainThreadMilliseconds();
        standard.setValue(
            QStringLiteral("vimo_palette"), ++click % 2 ? QStringLiteral("ocean") : QStringLiteral("vimo"));
        // Settings written on another thread are in the file once the worker is done; the click is
        // what the main thread spent.
        mainThread += vimo::bench::mainThreadMilliseconds() - before;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    }
    state.counters["main_thread_ms"] = benchmark::Counter(mainThread, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(settingsClick)
    ->ArgNames({"devices", "saved_between"})
    ->Args({10'000, 1})
    ->Args({10'000, 0})
    ->Args({100, 1})
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return vimo::bench::runBenchmarks<QCoreApplication>(argc, argv);
}
