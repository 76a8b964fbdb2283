#include "widget/card_pictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace vimo {
namespace {

QImage canvas(qreal ratio)
{
    QImage image(int(220 * ratio), int(220 * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(30, 40, 90));
    return image;
}

int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

// A card copied from its picture looks as drawn directly, wherever it lies on the pixel grid and
// whatever pixel ratio the painter applies (none below 1), and a second copy (from the cache) is
// the first one again.
TEST(CardPictures, ACopiedCardLooksAsOneDrawnDirectly)
{
    const DynamicColor accent{QColor(0x4F8BFF), QColor(0x2563EB)};
    for (const qreal ratio : {1.0, 2.0, 1.5, 0.55}) {
        for (const CardStyle style : allCases<CardStyle>()) {
            for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
                for (const QRectF rect : {QRectF(30, 30, 120.5, 150), QRectF(40.3, 35.7, 90.25, 100.6)}) {
                    SCOPED_TRACE(testing::Message() << ratio << " " << toString(style).toStdString() << " "
                                                    << rect.x() << "," << rect.y());
                    const VimoGlassCard card{18, accent, 0.06, VimoCardEdge::top, style};
                    QImage direct = canvas(ratio);
                    QImage copied = canvas(ratio);
                    QImage again = canvas(ratio);
                    {
                        QPainter painter(&direct);
                        painter.setRenderHint(QPainter::Antialiasing);
                        card.paintBackground(painter, rect, style, scheme);
                        card.paintOverlay(painter, rect, style, scheme);
                    }
                    for (QImage* image : {&copied, &again}) {
                        QPainter painter(image);
                        painter.setRenderHint(QPainter::Antialiasing);
                        paintCardBackground(painter, card, rect, style, scheme);
                        paintCardOverlay(painter, card, rect, style, scheme);
                    }
                    EXPECT_LE(largestDifference(direct, copied), 2);
                    EXPECT_EQ(copied, again);
                }
            }
        }
    }
}

} // namespace
} // namespace vimo
