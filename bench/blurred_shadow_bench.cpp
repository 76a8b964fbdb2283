// The kit's blurred shadow: a first draw (blurred afresh) and a repaint (from the cache), for the
// largest glow of the home background and for a card's glow, at pixel ratios 1 and 2.
#include "bench/bench_main.h"
#include "ui_kit/blurred_shadow.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

using namespace vimo;

struct Shadow {
    QPainterPath shape;
    qreal alpha;
    qreal blurRadius;
    bool outsideOnly;
};

Shadow homeGlow()
{
    QPainterPath shape;
    shape.addEllipse(QPointF(710, 410), 260, 260);
    return {shape, 0.14, 130, false};
}

Shadow cardGlow()
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(40, 40, 300, 248), 23, 23);
    return {shape, 0.2, 13, true};
}

// A new colour per draw (65,536 of them, more than the cache holds) so that every draw blurs.
void draw(benchmark::State& state, const Shadow& shadow, bool fresh)
{
    const qreal pixelRatio = qreal(state.range(0));
    QImage canvas(QSize(1000, 800) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(pixelRatio);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    const quint64 before = blurredShadowRenderCount();
    static int draws = 0; // across the library's repeated runs, whose caches are the same
    for (auto _ : state) {
        const int n = fresh ? draws : 0;
        QColor color(n & 0xff, (n >> 8) & 0xff, 200);
        color.setAlphaF(float(shadow.alpha));
        drawBlurredShadow(painter, shadow.shape, color, shadow.blurRadius, {}, shadow.outsideOnly);
        ++draws;
    }
    state.counters["blurs"] = double(blurredShadowRenderCount() - before);
}

void homeGlowFirstDraw(benchmark::State& state)
{
    draw(state, homeGlow(), true);
}
void homeGlowRepaint(benchmark::State& state)
{
    draw(state, homeGlow(), false);
}
void cardGlowFirstDraw(benchmark::State& state)
{
    draw(state, cardGlow(), true);
}
void cardGlowRepaint(benchmark::State& state)
{
    draw(state, cardGlow(), false);
}

} // namespace

BENCHMARK(homeGlowFirstDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(homeGlowRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(cardGlowFirstDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(cardGlowRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

int main(int argc, char* argv[])
{
    return vimo::bench::runBenchmarks<QGuiApplication>(argc, argv);
}
