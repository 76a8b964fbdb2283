#include "model/device_snapshot_json.h"

#include <benchmark/benchmark.h>

namespace {

vimo::DeviceList sampleDevices(int count)
{
    vimo::DeviceList devices;
    devices.reserve(count);
    for (int i = 0; i < count; ++i) {
        vimo::DeviceSnapshot d;
        d.id = QStringLiteral("audio-%1").arg(i, 12, 16, QLatin1Char('0'));
        d.name = QStringLiteral("AirPods Pro %1").arg(i);
        d.type = vimo::DeviceType::airPods;
        d.batteryLevel = i % 101;
        d.batteryState = vimo::DeviceBatteryState::unplugged;
        d.updatedAt = 800'000'000.125 + i;
        d.detail = QStringLiteral("L 80% • R 78% • Case 55%");
        d.seenOn = QStringLiteral("MacBook Air");
        devices.append(d);
    }
    return devices;
}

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
