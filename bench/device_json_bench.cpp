#include "bench/sample_devices.h"
#include "model/device_snapshot_json.h"

#include <benchmark/benchmark.h>

namespace {

using vimo::bench::sampleDevices;

void writeDeviceList(benchmark::State& state)
{
    const vimo::DeviceList devices = sampleDevices(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(vimo::encodeDeviceList(devices));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void readDeviceList(benchmark::State& state)
{
    const QByteArray json = vimo::encodeDeviceList(sampleDevices(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(vimo::decodeDeviceList(json));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * json.size());
}

} // namespace

BENCHMARK(writeDeviceList)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(readDeviceList)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
