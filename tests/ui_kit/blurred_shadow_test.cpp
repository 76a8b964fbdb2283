#include "tests/support/painted_pixels.h"
#include "ui_kit/blurred_shadow.h"
#include "ui_kit/vimo_battery_indicator.h"
#include "ui_kit/vimo_glass_card.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <cmath>
#include <limits>
#include <vector>

namespace vimo {
namespace {

// The shadow the plain way, in device pixels: the shape's coverage at full resolution convolved
// with a sampled Gaussian of deviation radius / 2 (as far as the kit reaches, 3 deviations),
// rows then columns, outside zero; alpha 0 to 1.
std::vector<double> referenceShadow(const QPainterPath& shape, QSize pixels, qreal pixelRatio, qreal blurRadius)
{
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pixelRatio, pixelRatio);
        painter.fillPath(shape, Qt::black);
    }
    const double sigma = blurRadius / 2 * pixelRatio;
    const int reach = int(std::ceil(3 * sigma));
    std::vector<double> kernel;
    double total = 0;
    for (int k = -reach; k <= reach; ++k)
        total += kernel.emplace_back(std::exp(-k * k / (2 * sigma * sigma)));
    const int width = pixels.width();
    const int height = pixels.height();
    std::vector<double> rows(std::size_t(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            for (int k = std::max(-reach, -x); k <= std::min(reach, width - 1 - x); ++k)
                sum += kernel[std::size_t(k + reach)] * mask.constScanLine(y)[x + k];
            rows[std::size_t(y * width + x)] = sum / total / 255;
        }
    std::vector<double> result(rows.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            for (int k = std::max(-reach, -y); k <= std::min(reach, height - 1 - y); ++k)
                sum += kernel[std::size_t(k + reach)] * rows[std::size_t((y + k) * width + x)];
            result[std::size_t(y * width + x)] = sum / total;
        }
    return result;
}

struct ShadowCase {
    const char* name;
    QPainterPath shape;
    qreal blurRadius;
    qreal pixelRatio;
    bool outsideOnly;
    double tolerance;
};

QPainterPath circle(qreal diameter)
{
    QPainterPath path;
    path.addEllipse(QPointF(0, 0), diameter / 2, diameter / 2);
    return path;
}

QPainterPath roundedRect(QSizeF size, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), radius, radius);
    return path;
}

// Glows as wide as the home background's (blurred on coarser samples, at pixel ratios 1 and 2),
// a card's glow outside the card and a small one, each against the plain Gaussian: at the centre,
// on the edge and along the falloff the alpha is within 2 % of full, the hue the colour's. Box
// passes of whole pixels only come near a Gaussian as narrow as the small glow's: 4.5 % there.
TEST(BlurredShadow, MatchesAPlainGaussianBlurOfTheSameShape)
{
    const ShadowCase cases[] = {
        {"wide glow", circle(200), 80, 1, false, 0.02},
        {"wide glow at pixel ratio 2", circle(80), 36, 2, false, 0.02},
        {"card glow outside the card", roundedRect({120, 80}, 16), 13, 1, true, 0.02},
        {"card glow at pixel ratio 2", roundedRect({120, 80}, 16), 13, 2, true, 0.02},
        {"small glow", circle(10), 4, 1, false, 0.045},
    };
    const QColor color(40, 200, 120);
    for (const ShadowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const qreal sigma = c.blurRadius / 2;
        const qreal half = c.shape.boundingRect().width() / 2;
        // Whole pixels: the kit places an image at whole pixels, which would move it by up to half a pixel.
        const qreal side = 2 * std::ceil(half + 3 * sigma + 6);
        const QPainterPath shape = c.shape.translated(side / 2, side / 2);
        const int pixels = int(std::ceil(side * c.pixelRatio));
        QImage canvas(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(c.pixelRatio);
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            drawBlurredShadow(painter, shape, color, c.blurRadius, {}, c.outsideOnly);
        }
        const std::vector<double> reference = referenceShadow(shape, canvas.size(), c.pixelRatio, c.blurRadius);

        const qreal centre = side / 2;
        struct Probe {
            const char* where;
            qreal x;
        };
        const Probe probes[]
            = {{"centre", centre}, {"edge", centre + half}, {"one deviation out", centre + half + sigma},
                {"two deviations out", centre + half + 2 * sigma}, {"beyond the reach", centre + half + 3 * sigma + 4}};
        for (const Probe& probe : probes) {
            SCOPED_TRACE(probe.where);
            const QPoint pixel = QPointF(probe.x * c.pixelRatio, centre * c.pixelRatio).toPoint();
            const QRgb actual = canvas.pixel(pixel);
            const bool inside = shape.contains(QPointF(pixel) / c.pixelRatio + QPointF(0.5, 0.5) / c.pixelRatio);
            const double expected
                = c.outsideOnly && inside ? 0 : reference[std::size_t(pixel.y() * canvas.width() + pixel.x())];
            EXPECT_NEAR(qAlpha(actual) / 255.0, expected, c.tolerance);
            if (qAlpha(actual) > 64) {
                EXPECT_TRUE(
                    test::pixelNear(canvas, pixel, QColor(color.red(), color.green(), color.blue(), qAlpha(actual))));
            }
        }
    }
}

TEST(BlurredShadow, RepaintingBlursNothingAgainWhereverTheViewStands)
{
    test::onFreshThread([] {
        VimoBatteryIndicator indicator;
        indicator.kind = IndicatorStyle::square;
        indicator.level = 37;
        indicator.style = VimoTheme::chargingStyle();
        indicator.size = 61;
        const VimoGlassCard card{23, VimoTheme::lowRed(), 0.1, VimoCardEdge::top, CardStyle::glass};
        QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
        const auto paint = [&](QPointF at, ColorScheme scheme) {
            QPainter painter(&canvas);
            card.paintBackground(painter, QRectF(at, QSizeF(130, 90)), CardStyle::glass, scheme);
            indicator.paint(painter, QRectF(at, QSizeF(61, 61)), scheme);
        };

        const quint64 before = blurredShadowRenderCount();
        paint({10, 10}, ColorScheme::dark);
        const quint64 first = blurredShadowRenderCount();
        EXPECT_EQ(first - before, 2u) << "the card's glow and the square's glow";
        paint({10, 10}, ColorScheme::dark);
        paint({200.5, 150.25}, ColorScheme::dark);
        EXPECT_EQ(blurredShadowRenderCount(), first);

        paint({10, 10}, ColorScheme::light); // other colours, offsets and a lift shadow
        EXPECT_GT(blurredShadowRenderCount(), first);
    });
}

// A repaint from the cache, in place or whole pixels away, gives the pixels of the first paint.
TEST(BlurredShadow, ACachedShadowPaintsTheSamePixelsAsAFreshOne)
{
    test::onFreshThread([] {
        const QPainterPath glow = circle(120).translated(100, 100);
        const auto paint = [&](QPointF at) {
            return test::paintedImage(QSize(300, 300), [&](QPainter& painter) {
                drawBlurredShadow(painter, glow.translated(at), QColor(90, 60, 250, 120), 50);
            });
        };
        const quint64 before = blurredShadowRenderCount();
        const QImage fresh = paint({});
        ASSERT_EQ(blurredShadowRenderCount() - before, 1u);
        const QImage again = paint({});
        const QImage moved = paint({37, 21});
        EXPECT_EQ(blurredShadowRenderCount() - before, 1u);
        EXPECT_EQ(again, fresh);
        EXPECT_EQ(moved.copy(37, 21, 263, 279), fresh.copy(0, 0, 263, 279));
        EXPECT_GT(qAlpha(fresh.pixel(100, 100)), 100);
    });
}

// A card on a very large window: its glow is blurred once, like a small one's, and still shows.
TEST(BlurredShadow, AVeryLargeShapeIsBlurredOnceAndStillGlowsWhereItShould)
{
    test::onFreshThread([] {
        QPainterPath card;
        card.addRoundedRect(QRectF(50, 50, 3800, 3800), 24, 24);
        QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        const auto paint = [&] {
            QPainter painter(&canvas);
            drawBlurredShadow(painter, card, QColor(0, 0, 255, 200), 30, {}, true);
        };
        const quint64 before = blurredShadowRenderCount();
        paint();
        EXPECT_EQ(blurredShadowRenderCount() - before, 1u);
        paint();
        EXPECT_EQ(blurredShadowRenderCount() - before, 1u) << "the second paint blurred again";

        EXPECT_GT(qAlpha(canvas.pixel(45, 150)), 20) << "a glow just outside the edge";
        EXPECT_EQ(qAlpha(canvas.pixel(2, 150)), 0) << "nothing beyond its reach";
        EXPECT_EQ(qAlpha(canvas.pixel(60, 150)), 0) << "nothing inside the card";
    });
}

TEST(BlurredShadow, ShapesAndRadiiThatAreNoNumbersDrawNothing)
{
    constexpr qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    QPainterPath broken;
    broken.addRect(QRectF(10, 10, nan, 20));
    QPainterPath square;
    square.addRect(QRectF(10, 10, 20, 20));
    QPainterPath huge;
    huge.addRect(QRectF(0, 0, 1e9, 10));

    const quint64 before = blurredShadowRenderCount();
    const QImage blank = test::paintedImage(QSize(40, 40), [](QPainter&) {});
    const auto shadowOf = [](const QPainterPath& shape, qreal radius, QPointF offset) {
        return test::paintedImage(
            QSize(40, 40), [&](QPainter& painter) { drawBlurredShadow(painter, shape, Qt::red, radius, offset); });
    };
    EXPECT_EQ(shadowOf(broken, 4, {}), blank);
    EXPECT_EQ(shadowOf(square, nan, {}), blank);
    EXPECT_EQ(shadowOf(square, std::numeric_limits<qreal>::infinity(), {}), blank);
    EXPECT_EQ(shadowOf(square, 4, {nan, 0}), blank);
    EXPECT_EQ(shadowOf(huge, 4, {}), blank);
    EXPECT_EQ(blurredShadowRenderCount(), before);
    EXPECT_NE(shadowOf(square, 4, {}), blank);
}

} // namespace
} // namespace vimo
