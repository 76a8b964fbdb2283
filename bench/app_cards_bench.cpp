#include "app/device_list_source.h"
#include "app/device_row_compact.h"
#include "app/device_tile_card.h"
#include "app/home/card_picture.h"
#include "app/home/device_grid.h"
#include "app/home/mac_home_view_model.h"
#include "app/mac_device_details_view.h"
#include "bench/bench_main.h"
#include "bench/sample_devices.h"
#include "model/accessory_type_overrides.h"
#include "platform/appearance/appearance.h"
#include "platform/clock/clock.h"
#include "platform/defaults/file_user_defaults_domains.h"
#include "platform/feedback/sensory_feedback.h"
#include "ui_kit/widgets/vimo_glass_card_frame.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>

namespace {

using namespace vimo;

constexpr int kDevices = 100;
const DeviceCardLook kLook{IndicatorStyle::ring, CardStyle::glass, VimoPalette::vimo};

TimePoint now()
{
    return bench::sampleDevice(0).updatedAt + 60;
}

// The models a redraw of the device section makes: the choices read once, then a card per device.
void cardModels(benchmark::State& state)
{
    const DeviceList devices = bench::sampleDevices(kDevices);
    const AccessoryTypeOverrideMap choices;
    for (auto _ : state) {
        for (const DeviceSnapshot& device : devices) {
            const std::optional<AccessoryType> choice = accessoryTypeOverride(choices, device.id);
            if (state.range(0) == 0)
                benchmark::DoNotOptimize(DeviceTileCard(device, kLook, false, choice, now()));
            else
                benchmark::DoNotOptimize(DeviceRowCompact(device, kLook, choice, now()));
        }
    }
    state.SetItemsProcessed(state.iterations() * kDevices);
}

// One frame of 100 tiles, after a first frame has warmed the font and glyph caches.
void paintTiles(benchmark::State& state)
{
    const DeviceList devices = bench::sampleDevices(kDevices);
    std::vector<DeviceTileCard> tiles;
    for (const DeviceSnapshot& device : devices)
        tiles.emplace_back(device, kLook, false, std::nullopt, now());
    QImage frame(10 * 200, 10 * 176, QImage::Format_ARGB32_Premultiplied);
    const auto paintAll = [&] {
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        for (int i = 0; i < kDevices; ++i)
            tiles[std::size_t(i)].paint(painter, QRectF(200 * (i % 10), 176 * (i / 10), 200, 176), ColorScheme::dark);
    };
    paintAll();
    for (auto _ : state)
        paintAll();
    state.SetItemsProcessed(state.iterations() * kDevices);
}

// The home grid's 100 tiles, laid out as the window lays them out.
struct TileGrid {
    QTemporaryDir settings;
    FileUserDefaultsDomains domains{
        settings.filePath(QStringLiteral("standard")), settings.filePath(QStringLiteral("group"))};
    NoSensoryFeedback feedback;
    MacHomeViewModel model{
        domains.standard(), feedback, {}, [](double, const std::function<void()>& change) { change(); }};
    DeviceGrid grid{model, false};
    QImage frame;

    TileGrid()
    {
        const HomeLook look{HomeLayout::tiles, kLook, ColorScheme::dark, {}, now()};
        grid.resize(10 * 200, 1);
        grid.setDevices(bench::sampleDevices(kDevices), look);
        grid.resize(grid.width(), grid.heightForWidth(grid.width()));
        frame = QImage(grid.size(), QImage::Format_ARGB32_Premultiplied);
    }
};

// One frame of the home grid's 100 tiles once each cell holds its card's picture: what scrolling
// and a redraw with unchanged readings cost (goal at most 2 ms).
void paintTilesFromCache(benchmark::State& state)
{
    TileGrid tiles;
    const auto paintAll = [&] {
        tiles.frame.fill(Qt::transparent);
        tiles.grid.render(&tiles.frame, {}, {}, QWidget::DrawChildren);
    };
    const auto renders = [&] {
        int count = 0;
        for (const QPointer<DeviceCell>& cell : tiles.grid.cells())
            count += cell ? cell->cardRenders() : 0;
        return count;
    };
    paintAll();
    const int warm = renders();
    for (auto _ : state)
        paintAll();
    if (warm < kDevices || renders() != warm)
        state.SkipWithError("the cards were not drawn once and then copied");
    state.SetItemsProcessed(state.iterations() * kDevices);
}

// What lies under the goal above, on the machine at hand: the same 100 pictures in the same places,
// drawn with one painter and no widgets, blended as the grid blends them (copy 0), or only copied
// without blending (copy 1), which is what writing those bytes costs here.
void tilePicturesAlone(benchmark::State& state)
{
    TileGrid tiles;
    struct Tile {
        DeviceSnapshot device;
        QRect rect;
        CardPicture picture;
    };
    std::vector<Tile> pictures;
    for (const QPointer<DeviceCell>& cell : tiles.grid.cells())
        pictures.push_back({cell->device(), cell->pictureRect(), {}});
    const bool copy = state.range(0) == 1;
    const auto paintAll = [&] {
        tiles.frame.fill(Qt::transparent);
        QPainter painter(&tiles.frame);
        if (copy)
            painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (Tile& tile : pictures) {
            tile.picture.draw(painter, tile.rect, 1, [&](QPainter& picture, const QRectF& room) {
                DeviceTileCard(tile.device, kLook, false, std::nullopt, now())
                    .paint(picture, room.marginsRemoved(VimoGlassCardFrame::room()), ColorScheme::dark);
            });
        }
    };
    paintAll();
    for (auto _ : state)
        paintAll();
    const bool copiedOnly
        = std::all_of(pictures.begin(), pictures.end(), [](const Tile& tile) { return tile.picture.renders() == 1; });
    if (pictures.size() != std::size_t(kDevices) || !copiedOnly)
        state.SkipWithError("the pictures were not drawn once and then copied");
    state.SetItemsProcessed(state.iterations() * kDevices);
}

class DarkAppearance final : public Appearance {
public:
    ColorScheme colorScheme() const override { return ColorScheme::dark; }
};

class SampleList final : public DeviceListSource {
public:
    DeviceList list = bench::sampleDevices(kDevices);
    DeviceList devices() const override { return list; }
    void removeDevice(const DeviceSnapshot&) override { }
};

// The details screen of a third-party accessory: looking it up again, and drawing it.
void detailsScreen(benchmark::State& state)
{
    QTemporaryDir settings;
    FileUserDefaultsDomains domains(
        settings.filePath(QStringLiteral("standard")), settings.filePath(QStringLiteral("group")));
    DarkAppearance appearance;
    SystemClock clock;
    SampleList store;
    store.list[50].name = QStringLiteral("Party Speaker");
    MacDeviceDetailsView screen(store, domains, appearance, clock, store.list[50].id, [] {});
    screen.resize(520, 1100);
    screen.widget()->resize(520, screen.widget()->heightForWidth(520));
    QImage image(screen.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            screen.model().refresh();
        } else {
            QPainter painter(&image);
            screen.render(&painter);
        }
    }
}

} // namespace

BENCHMARK(cardModels)->ArgName("row")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(paintTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(paintTilesFromCache)->Unit(benchmark::kMillisecond);
BENCHMARK(tilePicturesAlone)->ArgName("copy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(detailsScreen)->ArgName("paint")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char* argv[])
{
    return vimo::bench::runBenchmarks<QApplication>(argc, argv);
}
