#include "bench/bench_main.h"
#include "model/device_snapshot_json.h"
#include "widget/vimo_link_widget.h"
#include "widget_host/widget_geometry.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cmath>

namespace {

using namespace vimo;

constexpr TimePoint kNow = 800'000'000;

class FixedClock final : public Clock {
public:
    TimePoint now() const override { return kNow; }
};

// An App Group holding count devices with long names, glass cards and the dark vimo look.
class AppGroup {
public:
    explicit AppGroup(int count)
    {
        DeviceList devices;
        const DeviceType types[] = {DeviceType::iPhone, DeviceType::iPad, DeviceType::mac, DeviceType::appleWatch,
                                    DeviceType::airPods};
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
        QFile file(QDir(m_dir.path()).filePath(QStringLiteral("preferences.json")));
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(root).toJson());
        m_widget.useClock(std::make_shared<FixedClock>());
    }

    VimoLinkWidget& widget() { return m_widget; }

private:
    QTemporaryDir m_dir;
    VimoLinkWidget m_widget{m_dir.path()};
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

// The first entry painted in a fresh process, as the host paints it: the plug-in has warmed the
// font files and database on a worker thread when it was loaded, before the first entry.
// Goal: 60 ms at most.
void firstPaint(benchmark::State& state)
{
    startWarmingUpWidgetDrawing();
    AppGroup group(8);
    const WidgetTimeline timeline = group.widget().timeline({}, {WidgetFamily::systemExtraLarge, false});
    QThreadPool::globalInstance()->waitForDone();
    for (auto _ : state)
        paintOnce(*timeline.entries.front(), WidgetFamily::systemExtraLarge, 1);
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

BENCHMARK(firstPaint)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(paintEntry)->ArgsProduct({{0, 1, 2, 3}, {1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(timeline100)->Unit(benchmark::kMillisecond);

int main(int argc, char* argv[])
{
    return vimo::bench::runBenchmarks<QGuiApplication>(argc, argv);
}
