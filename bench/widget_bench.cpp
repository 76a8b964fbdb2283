#include "bench/bench_main.h"
#include "bench/main_thread_time.h"
#include "model/device_snapshot_json.h"
#include "platform/core/paths.h"
#include "tests/support/process_stat.h"
#include "widget/vimo_link_widget.h"
#include "widget_host/plugin_loader.h"
#include "widget_host/widget_geometry.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using namespace vimo;

constexpr TimePoint kNow = 800'000'000;

class FixedClock final : public Clock {
public:
    TimePoint now() const override { return kNow; }
    double monotonicNow() const override { return 0; }
};

// An App Group holding count devices with long names, glass cards and the dark vimo look, in
// folder (a temporary one when none is given).
class AppGroup {
public:
    explicit AppGroup(int count, const QString& folder = {}) : m_folder(folder.isEmpty() ? m_dir.path() : folder)
    {
        QDir().mkpath(m_folder);
        DeviceList devices;
        const DeviceType types[]
            = {DeviceType::iPhone, DeviceType::iPad, DeviceType::mac, DeviceType::appleWatch, DeviceType::airPods};
        for (int i = 0; i < count; ++i) {
            DeviceSnapshot d;
            d.id = QString::number(i);
            d.name = QStringLiteral("A rather long device name that will not fit, number %1").arg(i);
            d.type = types[i % 5];
            d.batteryLevel = (i * 37) % 101;
            d.batteryState = i % 3 == 0 ? DeviceBatteryState::charging : DeviceBatteryState::unplugged;
            d.updatedAt = kNow - 60 * i;
            devices.append(d);
        }
        const QJsonObject root{
            {QStringLiteral("vimo_link_widget_devices"),
                QJsonObject{{QStringLiteral("data"), QString::fromLatin1(encodeDeviceList(devices).toBase64())}}},
            {QStringLiteral("vimo_card_style"), QJsonObject{{QStringLiteral("string"), QStringLiteral("glass")}}}};
        QFile file(QDir(m_folder).filePath(QStringLiteral("preferences.json")));
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(root).toJson());
        m_widget.useClock(std::make_shared<FixedClock>());
    }

    VimoLinkWidget& widget() { return m_widget; }

private:
    QTemporaryDir m_dir;
    QString m_folder;
    VimoLinkWidget m_widget{m_folder};
};

void paintOnce(const WidgetEntryView& entry, WidgetFamily family, qreal scale)
{
    const QSize size = widgetFamilySize(family);
    QImage image(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    entry.paint(painter, widgetDrawing(family, ColorScheme::dark, kNow));
}

// Fresh processes of this program, run as the host runs the plug-in: loaded from its file (which
// starts its warm-up), a timeline asked for on a worker, then the entries drawn on this thread.
constexpr char kChildFlag[] = "--widget-host-child";

double residentMiB()
{
    return double(test::residentBytes(QCoreApplication::applicationPid()).value_or(0)) / (1024 * 1024);
}

// The plug-in as the host loads it, reading the App Group of this process's configuration folder.
struct HostedPlugin {
    HostedPlugin()
    {
        auto result = loadWidgetPlugin(QStringLiteral(VIMO_WIDGET_PLUGIN));
        if (auto* problem = std::get_if<QString>(&result)) {
            std::fprintf(stderr, "%s\n", qPrintable(*problem));
            std::exit(1);
        }
        loaded = std::get<LoadedWidgetPlugin>(std::move(result));
        loaded.plugin->useClock(std::make_shared<FixedClock>());
    }
    WidgetEntryPointer first(const WidgetOptions& options, WidgetFamily family) const
    {
        WidgetPlugin& plugin = *loaded.plugin;
        return QtConcurrent::run([&plugin, options, family] {
            return plugin.timeline(options, {family, false});
        })
            .result()
            .entries.front();
    }
    LoadedWidgetPlugin loaded;
};

// Prints the wall and the CPU time of the first paint of family's first entry.
int firstPaintChild(WidgetFamily family)
{
    const AppGroup group(8, paths::appGroupDirectory());
    const HostedPlugin plugin;
    const WidgetEntryPointer entry = plugin.first({}, family);
    QElapsedTimer wall;
    wall.start();
    const double cpu = bench::mainThreadMilliseconds();
    paintOnce(*entry, family, 1);
    std::printf("%.3f %.3f\n", double(wall.nsecsElapsed()) / 1e6, bench::mainThreadMilliseconds() - cpu);
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}

// Prints the resident memory after the first paints, and after 18 looks and a scheme switch,
// as a host shows one widget of each family while a person tries every card style and palette.
int lookChangesChild()
{
    const AppGroup group(8, paths::appGroupDirectory());
    const HostedPlugin plugin;
    const auto paintAll = [&](const WidgetOptions& options, ColorScheme scheme) {
        for (const WidgetFamily family : allCases<WidgetFamily>()) {
            const WidgetEntryPointer entry = plugin.first(options, family);
            const QSize size = widgetFamilySize(family);
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            entry->paint(painter, widgetDrawing(family, scheme, kNow));
        }
    };
    paintAll({}, ColorScheme::dark);
    QThreadPool::globalInstance()->waitForDone();
    const double start = residentMiB();
    for (const char* style : {"glass", "soft", "outline"}) {
        for (const char* palette : {"vimo", "sunset", "ocean", "neon", "pastel", "graphite"})
            paintAll({{QStringLiteral("cardStyle"), QString::fromLatin1(style)},
                         {QStringLiteral("palette"), QString::fromLatin1(palette)}},
                ColorScheme::dark);
    }
    paintAll({}, ColorScheme::light);
    std::printf("%.1f %.1f\n", start, residentMiB());
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}

QList<double> childNumbers(const QStringList& arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), QStringList{QString::fromLatin1(kChildFlag)} + arguments);
    if (!child.waitForFinished(60'000) || child.exitCode() != 0)
        return {};
    QList<double> numbers;
    for (const QByteArray& word : child.readAllStandardOutput().simplified().split(' '))
        numbers.append(word.toDouble());
    return numbers;
}

// The first entry painted in a fresh process, for each family. Goal: 30 ms of wall time at most.
void firstPaint(benchmark::State& state)
{
    const auto family = WidgetFamily(state.range(0));
    double worst = 0;
    double cpu = 0;
    for (auto _ : state) {
        const QList<double> ms = childNumbers({QStringLiteral("first-paint"), toString(family)});
        if (ms.size() != 2) {
            state.SkipWithError("the child process failed");
            return;
        }
        worst = std::max(worst, ms.first());
        cpu += ms.last();
        state.SetIterationTime(ms.first() / 1000);
    }
    state.counters["worst_ms"] = worst;
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.SetLabel(toString(family).toStdString());
}

// The host's memory after 18 look changes and a scheme switch. Goal: within 15 MiB of its figure
// at start.
void memoryAfterLookChanges(benchmark::State& state)
{
    for (auto _ : state) {
        const QList<double> mib = childNumbers({QStringLiteral("look-changes")});
        if (mib.size() != 2) {
            state.SkipWithError("the child process failed");
            return;
        }
        state.counters["start_MiB"] = mib[0];
        state.counters["after_MiB"] = mib[1];
        state.counters["growth_MiB"] = mib[1] - mib[0];
    }
}

// Every family at scale 1 and 2, eight devices with long names, glass cards with glow, dark; warm.
// Goal: under 20 ms each.
void paintEntry(benchmark::State& state)
{
    AppGroup group(8);
    const auto family = WidgetFamily(state.range(0));
    const WidgetTimeline timeline = group.widget().timeline({}, {family, false});
    const qreal scale = qreal(state.range(1));
    paintOnce(*timeline.entries.front(), family, scale);
    for (auto _ : state)
        paintOnce(*timeline.entries.front(), family, scale);
    state.SetLabel(QStringLiteral("%1 x%2").arg(toString(family)).arg(state.range(1)).toStdString());
}

// A timeline request over a cache of 100 devices: read, decode, resolve the look, four entries.
void timeline100(benchmark::State& state)
{
    AppGroup group(100);
    for (auto _ : state)
        benchmark::DoNotOptimize(group.widget().timeline({}, {WidgetFamily::systemLarge, false}));
}

} // namespace

BENCHMARK(firstPaint)->DenseRange(0, 3)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(memoryAfterLookChanges)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(paintEntry)->ArgsProduct({{0, 1, 2, 3}, {1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(timeline100)->Unit(benchmark::kMillisecond);

int main(int argc, char* argv[])
{
    // A child keeps its App Group in a configuration folder of its own.
    const QTemporaryDir home;
    if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0)
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0 && std::strcmp(argv[2], "first-paint") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication application(argc, argv);
        const auto family = enumFromString<WidgetFamily>(QString::fromLatin1(argv[3]));
        return family ? firstPaintChild(*family) : 2;
    }
    if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0 && std::strcmp(argv[2], "look-changes") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication application(argc, argv);
        return lookChangesChild();
    }
    return vimo::bench::runBenchmarks<QGuiApplication>(argc, argv);
}
