#include "widget/card_pictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QThread>

#include <cstdlib>
#include <memory>
#include <vector>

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
                    SCOPED_TRACE(testing::Message()
                        << ratio << " " << toString(style).toStdString() << " " << rect.x() << "," << rect.y());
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

// A card in a colour of its own in each paint, as after look after look, and one card that every
// paint shows: the pictures kept stay those of the latest paints, and the one shown stays kept.
TEST(CardPictures, PicturesThatNoRecentPaintUsedAreDropped)
{
    std::vector<qsizetype> kilobytes;
    bool shownKept = true;
    // Pictures are kept per thread: counted on one of the test's own, from nothing.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        const VimoGlassCard shown{18, {QColor(0x4F8BFF), QColor(0x2563EB)}, 0.06, VimoCardEdge::top, CardStyle::glass};
        const QRectF rect(30, 30, 120, 150);
        for (int look = 0; look < 48; ++look) {
            beginCardPicturesPaint();
            QImage image = canvas(1);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            const QColor colour = QColor::fromHsv(look * 7, 200, 230);
            const VimoGlassCard card{18, {colour, colour.darker()}, 0.06, VimoCardEdge::top, CardStyle::glass};
            paintCardBackground(painter, card, rect, CardStyle::glass, ColorScheme::dark);
            const qsizetype before = cardPictureKilobytes();
            paintCardBackground(painter, shown, rect.translated(40, 10), CardStyle::glass, ColorScheme::dark);
            shownKept = shownKept && (look == 0 || cardPictureKilobytes() == before);
            kilobytes.push_back(cardPictureKilobytes());
        }
    }));
    thread->start();
    ASSERT_TRUE(thread->wait(120'000));
    ASSERT_EQ(kilobytes.size(), 48u);
    EXPECT_GT(kilobytes[15], 0);
    EXPECT_EQ(kilobytes.back(), kilobytes[15]) << "pictures of earlier looks kept";
    EXPECT_TRUE(shownKept) << "the picture every paint shows was drawn again";
}

} // namespace
} // namespace vimo
