// The low-battery alerts: one evaluation of 100 devices on a real SQLite file that elects this
// computer and finds nobody low (its main-thread time counts toward the store's 5 ms per sync), and
// one badge render with its PNG encoding.
#include "bench/bench_main.h"
#include "bench/main_thread_time.h"
#include "bench/quiet_desktop.h"
#include "bench/sample_devices.h"
#include "platform/cloud/sqlite_cloud_database.h"
#include "platform/defaults/file_user_defaults_domains.h"
#include "store/low_battery_alerts.h"
#include "store/low_battery_badge.h"
#include "tests/fakes/fake_clock.h"
#include "tests/support/run_task.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

const QString kThisComputer = QStringLiteral("BENCH-MAC");

void evaluate100Devices(benchmark::State& state)
{
    QTemporaryDir folder;
    vimo::FileUserDefaultsDomains defaults(
        folder.filePath(QStringLiteral("standard")), folder.filePath(QStringLiteral("group")));
    vimo::test::FakeClock clock;
    vimo::bench::AllowingCenter notifications;
    const vimo::bench::LightAppearance appearance;
    const auto database = std::make_shared<vimo::SqliteCloudDatabase>(folder.filePath(QStringLiteral("cloud.sqlite")));
    vimo::LowBatteryAlerts alerts({database, notifications, defaults, appearance, clock});

    vimo::DeviceList devices = vimo::bench::sampleDevices(99);
    for (vimo::DeviceSnapshot& device : devices)
        device.batteryLevel = 40 + device.batteryLevel % 60;
    vimo::DeviceSnapshot mac = vimo::bench::sampleDevice(99);
    mac.id = kThisComputer;
    mac.type = vimo::DeviceType::mac;
    devices.append(mac);

    vimo::CloudRecord record(QString::fromLatin1(vimo::LowBatteryAlerts::kRecordType),
        QString::fromLatin1(vimo::LowBatteryAlerts::kRecordName));
    record.setValue(QString::fromLatin1(vimo::LowBatteryAlerts::kAlertedField), QStringLiteral("{\"gone\":5}"));
    // Marked far ahead, so this computer stays the elected one however long the run takes.
    record.setValue(QString::fromLatin1(vimo::LowBatteryAlerts::kActiveDeviceField), kThisComputer);
    record.setValue(QString::fromLatin1(vimo::LowBatteryAlerts::kActiveAtField), vimo::CloudDate{clock.now() + 1e9});
    vimo::test::runTask(database->modifyRecords({record}, {}));

    vimo::bench::measure(state, [&] {
        clock.advance(61);
        vimo::test::runTask(alerts.evaluate(devices, kThisComputer));
    });
}
BENCHMARK(evaluate100Devices)->Unit(benchmark::kMillisecond)->UseRealTime();

void renderBadge(benchmark::State& state)
{
    const vimo::LowBatteryBadge badge{vimo::bench::sampleDevice(12), vimo::VimoPalette::vimo};
    vimo::bench::measure(state, [&] {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        badge.render(vimo::ColorScheme::dark, 800'000'000, std::nullopt).save(&buffer, "PNG");
        benchmark::DoNotOptimize(png);
    });
}
BENCHMARK(renderBadge)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    return vimo::bench::runBenchmarks<QGuiApplication>(argc, argv);
}
