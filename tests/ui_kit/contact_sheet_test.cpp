#include "tests/support/painted_pixels.h"
#include "tests/ui_kit_contact_sheet/contact_sheet.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>

namespace vimo {
namespace {

using test::ContactSheet;
using test::pixelNear;
using Reading = ContactSheet::Reading;

constexpr TimePoint kNow = 800'000'000;

const QImage& sheet()
{
    static const QImage image = ContactSheet::render(kNow);
    return image;
}

ContactSheet::Cell cell(ColorScheme scheme, CardStyle card, IndicatorStyle indicator, Reading reading,
    VimoPalette palette = VimoPalette::vimo)
{
    return {scheme, palette, card, indicator, reading};
}

// The pixel on the middle line of a cell's ring, clockwise from the top.
QPoint onRing(const ContactSheet::Cell& where, double degrees)
{
    const QPointF center = ContactSheet::indicatorRect(where).center();
    const double radius = ContactSheet::indicatorRect(where).width() / 2;
    const double radians = degrees * std::numbers::pi / 180;
    return {int(std::floor(center.x() + radius * std::sin(radians))),
        int(std::floor(center.y() - radius * std::cos(radians)))};
}

// Inside the cap at the start of a ring: the look's base colour, unmixed.
QPoint ringStart(const ContactSheet::Cell& where)
{
    const QPointF center = ContactSheet::indicatorRect(where).center();
    return {int(center.x()) - 2, int(center.y() - ContactSheet::indicatorRect(where).width() / 2)};
}

QPoint fillProbe(const ContactSheet::Cell& where)
{
    const QRectF card = ContactSheet::cardRect(where);
    return {int(card.left()) + 5, int(card.top()) + 20};
}

int brightness(const QColor& color)
{
    return color.red() + color.green() + color.blue();
}

TEST(ContactSheet, CardFillsAndBordersInBothLooks)
{
    ASSERT_EQ(sheet().size(), ContactSheet::size());
    const auto outlineLight = cell(ColorScheme::light, CardStyle::outline, IndicatorStyle::ring, Reading::normal);
    EXPECT_TRUE(pixelNear(sheet(), fillProbe(outlineLight), Qt::white, 1));

    const auto glassDark = cell(ColorScheme::dark, CardStyle::glass, IndicatorStyle::ring, Reading::normal);
    const QColor glass = sheet().pixelColor(fillProbe(glassDark));
    EXPECT_TRUE(pixelNear(sheet(), fillProbe(glassDark), QColor(20, 26, 61), 30)) << "the dark glass ground";
    EXPECT_GT(glass.blue(), glass.red() + 30);

    // The outline's border in the phone's base colour, #4F8BFF | #2563EB.
    const auto outlineDark = cell(ColorScheme::dark, CardStyle::outline, IndicatorStyle::bar, Reading::normal);
    const QRectF darkCard = ContactSheet::cardRect(outlineDark);
    EXPECT_TRUE(
        pixelNear(sheet(), QPoint(int(darkCard.left()), int(darkCard.center().y())), QColor(0x4F, 0x8B, 0xFF), 16));
    const QRectF lightCard = ContactSheet::cardRect(outlineLight);
    EXPECT_TRUE(pixelNear(sheet(), QPoint(int(lightCard.left()), int(lightCard.center().y())),
        test::over(QColor(0x25, 0x63, 0xEB, 191), Qt::white), 4));
}

TEST(ContactSheet, RingsEndAtTheirLevel)
{
    // 64 % ends at 230°.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const auto ring = cell(scheme, CardStyle::glass, IndicatorStyle::ring, Reading::normal);
        const QColor before = sheet().pixelColor(onRing(ring, 215));
        const QColor after = sheet().pixelColor(onRing(ring, 265));
        EXPECT_GT(std::abs(brightness(before) - brightness(after)), 120) << "the arc stops between 215° and 265°";
        EXPECT_NE(before, after);
    }
    const auto dark = cell(ColorScheme::dark, CardStyle::glass, IndicatorStyle::ring, Reading::normal);
    EXPECT_GT(brightness(sheet().pixelColor(onRing(dark, 215))), 400);
    EXPECT_LT(brightness(sheet().pixelColor(onRing(dark, 265))), 260) << "the track on the dark card";
}

TEST(ContactSheet, LowAndChargingReadingsWearTheirLooks)
{
    const struct {
        Reading reading;
        ColorScheme scheme;
        QColor base;
    } cases[] = {
        {Reading::low, ColorScheme::dark, QColor(0xFF, 0x45, 0x45)},
        {Reading::low, ColorScheme::light, QColor(0xDC, 0x26, 0x26)},
        {Reading::charging, ColorScheme::dark, QColor(0x3E, 0xDC, 0x7A)},
        {Reading::charging, ColorScheme::light, QColor(0x16, 0xA3, 0x4A)},
    };
    for (const auto& c : cases) {
        for (const VimoPalette palette : {VimoPalette::vimo, VimoPalette::graphite}) {
            const auto where = cell(c.scheme, CardStyle::soft, IndicatorStyle::ring, c.reading, palette);
            EXPECT_TRUE(pixelNear(sheet(), ringStart(where), c.base, 12))
                << int(c.reading) << (c.scheme == ColorScheme::dark ? " dark " : " light ")
                << toString(palette).toStdString();
        }
    }
    // A full ring closes at the top, its end over its start: the base shows just after the top.
    const auto full
        = cell(ColorScheme::dark, CardStyle::outline, IndicatorStyle::ring, Reading::full, VimoPalette::neon);
    EXPECT_TRUE(pixelNear(sheet(), onRing(full, 6), QColor(0x3E, 0xDC, 0x7A), 20));
}

// Run as a person would on a machine without a display, and without naming a platform.
TEST(ContactSheet, TheProgramWritesTheSheetAsAPictureWithoutADisplay)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("sheet.png"));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VIMO_CONTACT_SHEET_PROGRAM), {path});
    ASSERT_TRUE(program.waitForFinished(120'000)) << program.errorString().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    const QImage written(path);
    ASSERT_EQ(written.size(), ContactSheet::size());
    const auto low = cell(ColorScheme::dark, CardStyle::glass, IndicatorStyle::ring, Reading::low);
    EXPECT_TRUE(pixelNear(written, ringStart(low), QColor(0xFF, 0x45, 0x45), 12));
}

} // namespace
} // namespace vimo
