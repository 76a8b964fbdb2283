#include "tests/fakes/fake_appearance.h"
#include "tests/support/painted_pixels.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/vimo_soft_button_style.h"
#include "ui_kit/widgets/vimo_soft_button.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QSignalSpy>
#include <QTest>

namespace vimo {
namespace {

using test::pixelNear;

const DynamicColor kRed = DynamicColor::fixed(Qt::red);

VimoLabel label()
{
    return VimoLabel{QStringLiteral("Change order"), QStringLiteral("hand.draw"), textFont(12, QFont::DemiBold)};
}

TEST(SoftButton, PressingFadesAndShrinksADisabledButtonIsFaint)
{
    const struct {
        bool enabled;
        double press;
        double opacity;
        double scale;
    } cases[] = {{true, 0, 1, 1}, {true, 1, 0.7, 0.98}, {true, 0.5, 0.85, 0.99}, {false, 0, 0.45, 1}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(VimoSoftButtonStyle::opacity(c.enabled, c.press), c.opacity) << c.enabled << " " << c.press;
        EXPECT_DOUBLE_EQ(VimoSoftButtonStyle::scale(c.press), c.scale) << c.press;
    }
    EXPECT_EQ(VimoSoftButtonStyle::size(QSizeF(80, 16)), QSizeF(104, 28))
        << "padding 12 at the sides, 6 above and below";
}

TEST(SoftButton, CapsuleIsTintedByTheLookAndTheState)
{
    const QRectF rect(0, 0, 160, 32);
    const auto draw = [&](ColorScheme scheme, bool enabled, double press) {
        return test::paintedImage(QSize(160, 32), [&](QPainter& painter) {
            VimoSoftButtonStyle{kRed}.paint(painter, rect, label(), scheme, enabled, press);
        });
    };
    const QPoint fill(8, 16);   // inside the capsule, clear of the label and the border
    const QPoint border(80, 0); // the top of the capsule
    const struct {
        const char* what;
        QImage image;
        double fillOpacity;
        double borderOpacity;
        int borderTolerance; // a shrunk border only partly covers its row
    } cases[] = {
        {"dark", draw(ColorScheme::dark, true, 0), 0.16, 0.24, 3},
        {"light", draw(ColorScheme::light, true, 0), 0.12, 0.2, 3},
        {"disabled", draw(ColorScheme::dark, false, 0), 0.16 * 0.45, 0.24 * 0.45, 3},
        {"pressed", draw(ColorScheme::dark, true, 1), 0.16 * 0.7, 0.24 * 0.7, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(pixelNear(c.image, fill, QColor(255, 0, 0, int(std::lround(c.fillOpacity * 255))), 2));
        // The border is drawn over the fill.
        const double borderAlpha = c.borderOpacity + c.fillOpacity * (1 - c.borderOpacity);
        EXPECT_NEAR(c.image.pixelColor(border).alpha(), borderAlpha * 255, c.borderTolerance);
    }
    // Pressed, the capsule shrinks about its centre, off the first column.
    EXPECT_GT(draw(ColorScheme::dark, true, 0).pixelColor(0, 16).alpha(), 20);
    EXPECT_EQ(draw(ColorScheme::dark, true, 1).pixelColor(0, 16).alpha(), 0);
    // The label is drawn in the tint at full strength.
    const QImage plain = draw(ColorScheme::dark, true, 0);
    bool labelled = false;
    for (int x = 20; x < 140 && !labelled; ++x)
        labelled = plain.pixelColor(x, 16).alpha() > 200 && plain.pixelColor(x, 16).red() == 255;
    EXPECT_TRUE(labelled);
}

TEST(SoftButton, ThePressAnimatesOverATenthOfASecondAndBack)
{
    test::FakeAppearance appearance(ColorScheme::dark);
    VimoSoftButton button(label(), kRed, appearance);
    button.resize(button.sizeHint());
    const QSizeF needed = VimoSoftButtonStyle::size(label().size());
    EXPECT_EQ(button.sizeHint(), QSize(int(std::ceil(needed.width())), int(std::ceil(needed.height()))));
    QSignalSpy clicks(&button, &QAbstractButton::clicked);

    QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
    QVariantAnimation& press = button.pressAnimation();
    EXPECT_EQ(press.state(), QAbstractAnimation::Running);
    EXPECT_EQ(press.duration(), 120);
    press.setCurrentTime(60);
    EXPECT_GT(button.pressProgress(), 0.5) << "an ease-out curve is past half way at half time";
    EXPECT_LT(button.pressProgress(), 1);
    press.setCurrentTime(120);
    EXPECT_DOUBLE_EQ(button.pressProgress(), 1);

    QTest::mouseRelease(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(press.state(), QAbstractAnimation::Running);
    press.setCurrentTime(120);
    EXPECT_DOUBLE_EQ(button.pressProgress(), 0);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(SoftButton, OnlyTheCapsuleTakesClicksAndADisabledButtonNone)
{
    test::FakeAppearance appearance;
    VimoSoftButton button(label(), kRed, appearance);
    button.resize(button.sizeHint());
    QSignalSpy clicks(&button, &QAbstractButton::clicked);

    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1)); // outside the rounded end
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(clicks.count(), 1);

    button.pressAnimation().setCurrentTime(120);
    button.setEnabled(false);
    QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(button.pressAnimation().state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(button.pressProgress(), 0);
}

} // namespace
} // namespace vimo
