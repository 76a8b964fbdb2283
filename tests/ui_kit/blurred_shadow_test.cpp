#include "tests/ui_kit/pixels.h"
#include "ui_kit/blurred_shadow.h"
#include "ui_kit/vimo_battery_indicator.h"
#include "ui_kit/vimo_glass_card.h"

#include <gtest/gtest.h>

#include <limits>

namespace vimo {
namespace {

TEST(BlurredShadow, RepaintingBlursNothingAgainWhereverTheViewStands)
{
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
}

// A card on a very large window: its glow is blurred once, like a small one's, and still shows.
TEST(BlurredShadow, AVeryLargeShapeIsBlurredOnceAndStillGlowsWhereItShould)
{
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
        return test::paintedImage(QSize(40, 40), [&](QPainter& painter) { drawBlurredShadow(painter, shape, Qt::red, radius, offset); });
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
