// The device store against a real SQLite file (and, for the forced sync, a PostgreSQL server of
// its own) and real preference files, with this computer's readers faked. A forced sync with 100 devices in the cloud
// (goal: 5 ms of main-thread time and no stretch over 8 ms) and with 1,000 (goal: 20 ms), from sync(true) until the
// status text is written and the alerts' evaluation has ended; a heartbeat with nothing to upload (goal: 1 ms); and
// thousands of expired devices leaving the cloud. Besides the main thread's CPU time, the longest single stretch it
// spent without returning to the event loop (wall time) shows waits that CPU time hides, such as file syncs. The saves
// that an operation hands to the writer's thread are waited for within the iteration: waiting costs the main thread no
// CPU time, and the next iteration starts from written files.
#include "bench/bench_main.h"
#include "bench/main_thread_time.h"
#include "bench/quiet_desktop.h"
#include "bench/sample_devices.h"
#include "model/device_identity.h"
#include "model/device_repository.h"
#include "platform/cloud/postgres_cloud_database.h"
#include "platform/cloud/sqlite_cloud_database.h"
#include "platform/defaults/file_user_defaults_domains.h"
#include "platform/widget_center/stamp_file_widget_center.h"
#include "store/low_battery_alerts.h"
#include "store/mac_device_store.h"
#include "tests/fakes/fake_bluetooth.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_host_info.h"
#include "tests/fakes/fake_idle_time.h"
#include "tests/fakes/fake_input_device_registry.h"
#include "tests/fakes/fake_power_sources.h"
#include "tests/fakes/fake_process_launcher.h"
#include "tests/fakes/fake_timers.h"
#include "tests/fakes/fake_wake_notices.h"
#include "tests/support/postgres_server.h"
#include "tests/support/run_task.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

const QString kThisComputer = QStringLiteral("BENCH-MAC");

// The longest time between the event loop waking and going back to wait.
class StretchMeter {
public:
    StretchMeter()
    {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        // A stretch that begin() opened goes on through the event loop's first wake.
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &m_connections, [this] {
            if (!m_stretch.isValid())
                m_stretch.start();
        });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &m_connections, [this] { end(); });
    }
    StretchMeter(const StretchMeter&) = delete;
    StretchMeter& operator=(const StretchMeter&) = delete;

    void begin() { m_stretch.start(); }
    void end()
    {
        if (m_stretch.isValid())
            m_longest = std::max(m_longest, double(m_stretch.nsecsElapsed()) / 1e6);
        m_stretch.invalidate();
    }
    double longestMilliseconds() const { return m_longest; }

private:
    QElapsedTimer m_stretch;
    double m_longest = 0;
    // The dispatcher outlives the meter: its signals reach the meter only while this lives.
    QObject m_connections;
};

using OpenDatabase = std::function<std::shared_ptr<vimo::CloudDatabase>(const QTemporaryDir& folder)>;

std::shared_ptr<vimo::CloudDatabase> sqliteFile(const QTemporaryDir& folder)
{
    return std::make_shared<vimo::SqliteCloudDatabase>(folder.filePath(QStringLiteral("cloud.sqlite")));
}

std::shared_ptr<vimo::CloudDatabase> postgresServer(const QTemporaryDir&)
{
    static vimo::test::PostgresServer server;
    if (!server.isRunning())
        return nullptr;
    return std::make_shared<vimo::PostgresCloudDatabase>(server.uri(server.createDatabase()));
}

// The records of otherDevices devices other than this computer, read age seconds before now but
// the first freshDevices of them, read a minute ago; none of them low; and the directory that lists
// them and this computer.
QList<vimo::CloudRecord> cloudDevices(int otherDevices, vimo::TimePoint now, double age, int freshDevices = 0)
{
    QList<vimo::CloudRecord> records;
    QStringList names;
    for (vimo::DeviceSnapshot device : vimo::bench::sampleDevices(otherDevices)) {
        device.batteryLevel = 40 + device.batteryLevel % 60;
        device.updatedAt = now - (names.size() < freshDevices ? 60 : age);
        names.append(device.id);
        records.append(vimo::DeviceRepository::record(device));
    }
    names.append(kThisComputer);
    vimo::CloudRecord directory(QString::fromLatin1(vimo::DeviceRepository::kDirectoryRecordType),
        QString::fromLatin1(vimo::DeviceRepository::kDirectoryRecordName));
    directory.setValue(QString::fromLatin1(vimo::DeviceRepository::kDirectoryField), vimo::toCloudList(names));
    records.append(directory);
    return records;
}

// Runs body(store, clock, alerts, database) against a store over a cloud that lists this computer
// and otherDevices more, none of them low.
template <typename Body> void withStore(benchmark::State& state, const OpenDatabase& open, int otherDevices, Body body)
{
    QTemporaryDir folder;
    vimo::FileUserDefaultsDomains defaults(
        folder.filePath(QStringLiteral("standard")), folder.filePath(QStringLiteral("group")));
    defaults.standard().setValue(QString::fromLatin1(vimo::DeviceIdentity::kKey), kThisComputer);
    vimo::StampFileWidgetCenter widgets(folder.filePath(QStringLiteral("group")));
    vimo::test::FakeClock clock;
    vimo::test::FakeTimers timers(clock);
    vimo::bench::AllowingCenter notifications;
    const vimo::bench::LightAppearance appearance;
    const std::shared_ptr<vimo::CloudDatabase> database = open(folder);
    if (!database) {
        state.SkipWithError("the database could not be opened");
        return;
    }
    vimo::DeviceIdentity identity(defaults.standard());
    vimo::LowBatteryAlerts alerts({database, notifications, defaults, appearance, clock});

    QList<vimo::CloudRecord> records = cloudDevices(otherDevices, clock.now(), 60);
    vimo::CloudRecord alertState(QString::fromLatin1(vimo::LowBatteryAlerts::kRecordType),
        QString::fromLatin1(vimo::LowBatteryAlerts::kRecordName));
    // Marked far ahead, so this computer stays the elected one however long the run takes.
    alertState.setValue(QString::fromLatin1(vimo::LowBatteryAlerts::kActiveDeviceField), kThisComputer);
    alertState.setValue(
        QString::fromLatin1(vimo::LowBatteryAlerts::kActiveAtField), vimo::CloudDate{clock.now() + 1e9});
    records.append(alertState);
    vimo::test::runTask(database->modifyRecords(records, {}));

    vimo::test::FakePowerSources power;
    power.sources.append({{QStringLiteral("Current Capacity"), 87}, {QStringLiteral("Max Capacity"), 100}});
    const vimo::test::FakeHostInfo host;
    const vimo::test::FakeIdleTime idle;
    vimo::test::FakeInputDeviceRegistry registry;
    registry.services = QList<vimo::InputDeviceProperties>{
        {{QStringLiteral("Product"), QStringLiteral("AirPods Pro")}, {QStringLiteral("BatteryPercent"), 70},
            {QStringLiteral("DeviceAddress"), QStringLiteral("00:11:22:33:44:55")}}};
    const vimo::test::FakeBluetoothDevices bluetooth;
    const vimo::test::FakePowerSources accessoryPower;
    vimo::test::FakeProcessLauncher launcher;
    vimo::test::FakeBluetoothConnectNotifications connects;
    vimo::test::FakeWakeNotices wakes;
    vimo::MacDeviceStore store({defaults, widgets, database, QStringLiteral("iCloud.bench"), identity,
        {power, host, idle, identity, clock, alerts}, {registry, bluetooth, accessoryPower, launcher, host, clock},
        connects, wakes, notifications, alerts, timers, clock});
    body(store, clock, alerts, *database);
}

void runUntilIdle(const vimo::MacDeviceStore& store, const vimo::LowBatteryAlerts& alerts)
{
    while (store.isSyncing() || alerts.isEvaluating())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void forcedSync(benchmark::State& state, const OpenDatabase& open)
{
    const int otherDevices = int(state.range(0)) - 1;
    withStore(state, open, otherDevices,
        [&](vimo::MacDeviceStore& store, vimo::test::FakeClock& clock, vimo::LowBatteryAlerts& alerts,
            vimo::CloudDatabase&) {
            StretchMeter stretches;
            vimo::bench::measure(state, [&] {
                clock.advance(61); // past the alerts' once-a-minute gate
                stretches.begin();
                store.sync(true);
                runUntilIdle(store, alerts);
                stretches.end();
                store.waitForSaves();
            });
            if (store.devices().size() != otherDevices + 2 || !store.statusText().startsWith(QStringLiteral("Synced")))
                state.SkipWithError(qPrintable(QStringLiteral("unexpected result: ") + store.statusText()));
            state.counters["longest_stretch_ms"] = stretches.longestMilliseconds();
        });
}
BENCHMARK_CAPTURE(forcedSync, sqlite, sqliteFile)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(forcedSync, postgres, postgresServer)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The 30-second tick once everything is uploaded and the last fetch is recent: the readings are
// read and the list saved, nothing goes to the cloud.
void heartbeatWithNothingToUpload(benchmark::State& state)
{
    withStore(state, sqliteFile, 99,
        [&](vimo::MacDeviceStore& store, vimo::test::FakeClock& clock, vimo::LowBatteryAlerts& alerts,
            vimo::CloudDatabase&) {
            store.sync(true);
            runUntilIdle(store, alerts);
            store.waitForSaves();
            StretchMeter stretches;
            vimo::bench::measure(state, [&] {
                clock.advance(0.01); // within every interval: no upload, no fetch
                stretches.begin();
                store.sync(false);
                stretches.end();
                QCoreApplication::processEvents();
                store.waitForSaves();
            });
            if (store.isSyncing())
                state.SkipWithError("the heartbeat started a cloud job");
            state.counters["longest_stretch_ms"] = stretches.longestMilliseconds();
        });
}
BENCHMARK(heartbeatWithNothingToUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

// Devices that stopped publishing 40 days ago, found by a forced sync beside a phone read a minute
// ago: from the sync until their records are deleted and the directory lists only what the store
// keeps (this computer, its accessory and the phone). The cloud is filled again, untimed, before
// each iteration.
void expiredDevicesLeave(benchmark::State& state)
{
    const int expired = int(state.range(0));
    withStore(state, sqliteFile, 0,
        [&](vimo::MacDeviceStore& store, vimo::test::FakeClock& clock, vimo::LowBatteryAlerts& alerts,
            vimo::CloudDatabase& database) {
            const auto listed = [&] {
                const vimo::CloudRecord directory = vimo::test::runTask(
                    database.fetchRecord(QString::fromLatin1(vimo::DeviceRepository::kDirectoryRecordName)));
                return vimo::DeviceRepository::deviceRecordNames(directory).size();
            };
            StretchMeter stretches;
            double mainThread = 0;
            for (auto _ : state) {
                state.PauseTiming();
                vimo::test::runTask(
                    database.modifyRecords(cloudDevices(expired + 1, clock.now(), 40 * 86'400.0, 1), {}));
                clock.advance(61);
                state.ResumeTiming();
                const double before = vimo::bench::mainThreadMilliseconds();
                stretches.begin();
                store.sync(true);
                runUntilIdle(store, alerts);
                QTimer look; // wakes the loop to look at the directory again
                look.start(50);
                while (listed() != store.devices().size())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                stretches.end();
                mainThread += vimo::bench::mainThreadMilliseconds() - before;
                store.waitForSaves();
            }
            state.counters["main_thread_ms"] = benchmark::Counter(mainThread, benchmark::Counter::kAvgIterations);
            state.counters["longest_stretch_ms"] = stretches.longestMilliseconds();
            if (store.devices().size() != 3)
                state.SkipWithError("unexpected result");
        });
}
BENCHMARK(expiredDevicesLeave)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char* argv[])
{
    return vimo::bench::runBenchmarks<QCoreApplication>(argc, argv);
}
