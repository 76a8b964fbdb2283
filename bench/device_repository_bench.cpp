// The device repository against a real SQLite file: wall time per operation, and the main thread's
// own CPU time (the goal: under 5 ms for a fetch of 100 devices; the SQLite work runs on workers),
// and the peak memory of a fetch beside a record with a name of 100 MB.
#include "bench/bench_main.h"
#include "bench/main_thread_time.h"
#include "bench/sample_devices.h"
#include "model/device_identity.h"
#include "model/device_repository.h"
#include "platform/cloud/sqlite_cloud_database.h"
#include "platform/defaults/json_file_user_defaults.h"
#include "tests/support/run_task.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

struct Fixture {
    explicit Fixture(int devices)
    {
        QList<vimo::CloudRecord> records;
        QStringList names;
        for (int i = 0; i < devices; ++i) {
            records.append(vimo::DeviceRepository::record(vimo::bench::sampleDevice(i)));
            names.append(records.last().recordName());
        }
        vimo::CloudRecord directory(QString::fromLatin1(vimo::DeviceRepository::kDirectoryRecordType),
            QString::fromLatin1(vimo::DeviceRepository::kDirectoryRecordName));
        directory.setValue(QString::fromLatin1(vimo::DeviceRepository::kDirectoryField), vimo::toCloudList(names));
        records.append(directory);
        vimo::test::runTask(database->modifyRecords(records, {}));
    }

    QTemporaryDir folder;
    vimo::JsonFileUserDefaults defaults{folder.filePath(QStringLiteral("preferences"))};
    vimo::DeviceIdentity identity{defaults};
    std::shared_ptr<vimo::SqliteCloudDatabase> database
        = std::make_shared<vimo::SqliteCloudDatabase>(folder.filePath(QStringLiteral("cloud.sqlite")));
    std::shared_ptr<vimo::DeviceRepository> repository = vimo::DeviceRepository::create(
        vimo::DevicePersistence(defaults), database, identity, QStringLiteral("iCloud.bench"));
};

void fetchAll(benchmark::State& state)
{
    Fixture fixture(int(state.range(0)));
    vimo::bench::measure(state, [&] {
        const vimo::DeviceList devices = vimo::test::runTask(fixture.repository->fetchAll());
        if (devices.size() != state.range(0))
            state.SkipWithError("wrong count");
    });
}
BENCHMARK(fetchAll)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Resident memory of the process at its peak since the last reset, in MiB.
double peakMebibytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// 100 devices, one of which another program named with 100 MB of text: a fetch refuses it. The
// peak memory of the process during the fetch (peak_mib) shows whether the name was read whole.
void fetchBesideAHugeName(benchmark::State& state)
{
    Fixture fixture(100);
    {
        vimo::DeviceSnapshot huge = vimo::bench::sampleDevice(0);
        huge.name = QString(100'000'000, QChar(u'n'));
        vimo::test::runTask(fixture.database->modifyRecords({vimo::DeviceRepository::record(huge)}, {}));
    }
    double peak = 0;
    vimo::bench::measure(state, [&] {
        resetPeak();
        const vimo::DeviceList devices = vimo::test::runTask(fixture.repository->fetchAll());
        peak = std::max(peak, peakMebibytes());
        if (devices.size() != 99)
            state.SkipWithError("wrong count");
    });
    state.counters["peak_mib"] = peak;
}
BENCHMARK(fetchBesideAHugeName)->Unit(benchmark::kMillisecond)->UseRealTime();

void upload(benchmark::State& state)
{
    Fixture fixture(100);
    int level = 0;
    vimo::bench::measure(state, [&] {
        vimo::DeviceSnapshot mac = vimo::bench::sampleDevice(7);
        mac.batteryLevel = ++level % 101;
        vimo::test::runTask(fixture.repository->upload(mac));
    });
}
BENCHMARK(upload)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char* argv[])
{
    return vimo::bench::runBenchmarks<QCoreApplication>(argc, argv);
}
