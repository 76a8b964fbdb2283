#include "tests/support/painted_pixels.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/kit_text.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

namespace vimo {
namespace {

constexpr QSize kCanvas(240, 30);

QImage drawnLine(const QString& text, qreal minimumScale = 1, Qt::Alignment alignment = Qt::AlignLeft)
{
    return test::paintedImage(kCanvas, [&](QPainter& painter) {
        drawFittedLine(painter, QRectF(QPoint(), kCanvas), text, textFont(14, QFont::DemiBold), Qt::white, minimumScale,
            alignment);
    });
}

TEST(FittedLine, OutsideTextIsShapedForOneLineBeforeItIsDrawn)
{
    EXPECT_EQ(drawnLine(QStringLiteral("left\nright")), drawnLine(QStringLiteral("left right")));
    EXPECT_EQ(drawnLine(QStringLiteral("left\tright")), drawnLine(QStringLiteral("left right")));
    EXPECT_EQ(drawnLine(QStringLiteral("\u202Eleft\u2066right\u0007")), drawnLine(QStringLiteral("leftright")));
    EXPECT_EQ(drawnLine(QString(100'000, u'W')), drawnLine(QString(600, u'W')))
        << "a very long text is cut like any other";
}

TEST(FittedLine, WidthIsWhatTheLineTakesShrinkingBeforeItIsCut)
{
    const QFont font = textFont(14, QFont::DemiBold);
    const QString text = QStringLiteral("Living room speaker");
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    EXPECT_DOUBLE_EQ(fittedLineWidth(text, font, 1'000, 0.75), natural);
    // Room for 80 %: shrinks and fits whole; room for half: stops at 75 % and is cut to the box.
    const qreal shrunk = fittedLineWidth(text, font, 0.8 * natural, 0.75);
    EXPECT_LE(shrunk, 0.8 * natural);
    EXPECT_GT(shrunk, 0.7 * natural);
    EXPECT_LE(fittedLineWidth(text, font, 0.5 * natural, 0.75), 0.5 * natural);
    EXPECT_EQ(fittedLineWidth(QString(), font, 100), 0);
    EXPECT_EQ(fittedLineWidth(text, font, 0), 0);
}

} // namespace
} // namespace vimo
