#include "platform/qr/qr_image.h"

#include "tests/support/qr_decoding.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

TEST(QRImage, DecodesToExactlyTheText)
{
    const QString texts[] = {
        "vimolink://pair?c=ab2cdefg", // lower case survives: the link is not upper-cased
        "vimolink://pair?c=XYZ23456",
        "Grüße · 漢字 🙂",
    };
    for (const QString& text : texts) {
        const std::optional<QImage> image = makeQRImage(text);
        ASSERT_TRUE(image) << text.toStdString();
        EXPECT_EQ(test::decodeQRCodes(*image), QStringList{text});
    }
}

TEST(QRImage, EightPixelModulesInsideAFourModuleQuietZone)
{
    const std::optional<QImage> image = makeQRImage("vimolink://pair?c=ABCD2345");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width(), image->height());
    ASSERT_EQ(image->width() % 8, 0);
    const int modules = image->width() / 8;
    // Version 2 (25 modules) carries 26 bytes at level M; 4 quiet modules each side.
    EXPECT_EQ(modules, 25 + 8);
    for (int i = 0; i < image->width(); ++i) {
        for (int edge : {0, 31, image->width() - 32, image->width() - 1}) {
            ASSERT_EQ(image->pixel(i, edge), qRgb(255, 255, 255)) << i << "," << edge;
            ASSERT_EQ(image->pixel(edge, i), qRgb(255, 255, 255)) << edge << "," << i;
        }
    }
    // The finder pattern's dark corner module starts right after the quiet zone, 8 pixels wide.
    EXPECT_EQ(image->pixel(32, 32), qRgb(0, 0, 0));
    EXPECT_EQ(image->pixel(39, 39), qRgb(0, 0, 0));
    EXPECT_EQ(image->pixel(40, 40), qRgb(255, 255, 255)); // the finder's white ring
}

TEST(QRImage, TextTooLongForAnyVersionGivesNothing)
{
    // Level M holds at most 2,331 bytes.
    EXPECT_FALSE(makeQRImage(QString(2332, QLatin1Char('x'))));
    EXPECT_TRUE(makeQRImage(QString(2331, QLatin1Char('x'))));
}

} // namespace
} // namespace vimo
