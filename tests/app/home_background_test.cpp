#include "app/home/home_painting.h"
#include "tests/app/home_view_fixture.h"
#include "tests/support/painted_pixels.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace vimo {
namespace {

QImage canvas(QSize size, qreal ratio)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The background as it was painted before the picture: afresh, over the whole window.
QImage freshBackground(QSize size, qreal ratio, VimoPalette palette, ColorScheme scheme)
{
    QImage image = canvas(size, ratio);
    QPainter painter(&image);
    paintHomeBackground(painter, QRectF(QPointF(), QSizeF(size)), palette, scheme);
    return image;
}

TEST(HomeBackgroundPicture, CopiesTheBackgroundPixelForPixelWhereverItIsExposed)
{
    const QSize size(720, 820);
    for (const qreal ratio : {1.0, 1.25, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage fresh = freshBackground(size, ratio, VimoPalette::vimo, ColorScheme::dark);
        HomeBackgroundPicture picture;
        // The whole window first, then a strip as a scroll step exposes it, over a stale frame.
        QImage copied = canvas(size, ratio);
        {
            QPainter painter(&copied);
            picture.paint(painter, QRect(QPoint(), size), size, ratio, VimoPalette::vimo, ColorScheme::dark);
        }
        EXPECT_EQ(copied, fresh);
        const QRect strip(0, 701, 720, 60);
        QImage stale = canvas(size, ratio);
        stale.fill(Qt::red);
        {
            QPainter painter(&stale);
            picture.paint(painter, strip, size, ratio, VimoPalette::vimo, ColorScheme::dark);
        }
        // The pixels wholly inside the strip; at a fractional ratio its edges share pixels with their neighbours.
        const QRect pixels = QRect(QPoint(0, int(std::ceil(strip.top() * ratio))),
            QPoint(int(size.width() * ratio) - 1, int(std::floor((strip.bottom() + 1) * ratio)) - 1));
        EXPECT_EQ(stale.copy(pixels), fresh.copy(pixels));
        EXPECT_EQ(stale.pixelColor(5, 5), QColor(Qt::red)) << "painted beyond what was exposed";
        EXPECT_EQ(picture.renders(), 1);
    }
}

TEST(HomeBackgroundPicture, IsDrawnAgainOnlyWhenSizeRatioPaletteOrSchemeChange)
{
    struct Case {
        const char* what;
        QSize size;
        qreal ratio;
        VimoPalette palette;
        ColorScheme scheme;
        int renders;
    };
    const QSize size(600, 520);
    const Case cases[] = {
        {"the same again", size, 1, VimoPalette::vimo, ColorScheme::dark, 1},
        {"another size", QSize(601, 520), 1, VimoPalette::vimo, ColorScheme::dark, 2},
        {"another pixel ratio", size, 2, VimoPalette::vimo, ColorScheme::dark, 2},
        {"another palette", size, 1, VimoPalette::ocean, ColorScheme::dark, 2},
        {"another scheme", size, 1, VimoPalette::vimo, ColorScheme::light, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HomeBackgroundPicture picture;
        QImage first = canvas(size, 1);
        QPainter firstPainter(&first);
        picture.paint(firstPainter, QRect(QPoint(), size), size, 1, VimoPalette::vimo, ColorScheme::dark);
        QImage second = canvas(c.size, c.ratio);
        QPainter secondPainter(&second);
        picture.paint(secondPainter, QRect(QPoint(), c.size), c.size, c.ratio, c.palette, c.scheme);
        secondPainter.end();
        EXPECT_EQ(picture.renders(), c.renders);
        EXPECT_EQ(second, freshBackground(c.size, c.ratio, c.palette, c.scheme));
    }
}

TEST(HomeBackgroundPicture, AReleasedPictureIsDrawnAgainWhenNextPainted)
{
    const QSize size(520, 520);
    HomeBackgroundPicture picture;
    QImage image = canvas(size, 1);
    QPainter painter(&image);
    picture.paint(painter, QRect(QPoint(), size), size, 1, VimoPalette::vimo, ColorScheme::light);
    picture.release();
    picture.paint(painter, QRect(QPoint(), size), size, 1, VimoPalette::vimo, ColorScheme::light);
    painter.end();
    EXPECT_EQ(picture.renders(), 2);
    EXPECT_EQ(image, freshBackground(size, 1, VimoPalette::vimo, ColorScheme::light));
}

using HomeViewBackgroundTest = HomeViewTest;

// Scrolling copies the background; once the window rests its picture is given back, and the
// next repaint draws it again.
TEST_F(HomeViewBackgroundTest, ScrollingCopiesTheBackgroundAndAWindowAtRestGivesItsPictureBack)
{
    for (int i = 0; i < 12; ++i)
        data.mainDevices.push_back(
            reading(QStringLiteral("d%1").arg(i), DeviceType::iPhone, QStringLiteral("Phone %1").arg(i)));
    auto view = makeView(QSize(720, 820));
    view->show();
    const QImage first = view->grab().toImage();
    ASSERT_EQ(view->backgroundPicture().renders(), 1);
    EXPECT_TRUE(view->backgroundRelease().isActive());

    QScrollBar* bar = view->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(bar->maximum(), 180) << "the content does not scroll";
    for (int step = 1; step <= 3; ++step) {
        bar->setValue(bar->value() + 60);
        view->grab();
    }
    EXPECT_EQ(view->backgroundPicture().renders(), 1) << "a scroll step drew the background afresh";

    QMetaObject::invokeMethod(&view->backgroundRelease(), "timeout");
    EXPECT_FALSE(view->backgroundPicture().isHeld());
    bar->setValue(0);
    EXPECT_EQ(view->grab().toImage(), first);
    EXPECT_EQ(view->backgroundPicture().renders(), 2);
}

} // namespace
} // namespace vimo
