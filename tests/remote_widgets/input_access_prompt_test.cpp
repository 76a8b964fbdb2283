#include "platform/input_trust/input_consent_file.h"
#include "remote/widgets/input_access_prompt.h"
#include "tests/fakes/fake_appearance.h"
#include "tests/support/pixel_probes.h"
#include "ui_kit/vimo_theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace vimo {
namespace {

class InputAccessPromptTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    InputConsentFile consent{folder.filePath(QStringLiteral("consent"))};
    test::FakeAppearance appearance{ColorScheme::light};
    InputAccessPrompt prompt{consent, appearance};
};

TEST_F(InputAccessPromptTest, OneNonModalDialogThatOnlyAClickOnAllowGrants)
{
    prompt.open();
    QDialog* dialog = prompt.dialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    prompt.open();
    EXPECT_EQ(prompt.dialog(), dialog);

    // Return and Space on the dialog itself press nothing: there is no default button.
    QTest::keyClick(dialog, Qt::Key_Return);
    QTest::keyClick(dialog, Qt::Key_Enter);
    EXPECT_FALSE(consent.isGranted());
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->text().toStdString();

    QPushButton* deny = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        deny = button == prompt.allowButton() ? deny : button;
    ASSERT_TRUE(deny);
    QTest::mouseClick(deny, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(consent.isGranted());

    prompt.open();
    ASSERT_TRUE(prompt.allowButton());
    QTest::mouseClick(prompt.allowButton(), Qt::LeftButton);
    EXPECT_TRUE(consent.isGranted());
}

// The dialog in the window's colours of the appearance: opened dark it is dark, its message and
// buttons legible on it; a switch while it is shown redraws it at once.
TEST_F(InputAccessPromptTest, TheDialogIsDrawnInTheAppearanceItOpensInAndFollowsAChange)
{
    const auto looksLike = [&](ColorScheme scheme) -> ::testing::AssertionResult {
        QDialog& dialog = *prompt.dialog();
        const QImage shot = dialog.grab().toImage();
        const QColor background = VimoTheme::backgroundMiddle().resolved(scheme);
        const QColor corner = shot.pixelColor(2, 2);
        if (!test::colorsNear(corner, background, 4))
            return ::testing::AssertionFailure() << "background " << corner.name().toStdString();
        // The message: the foreground's own colour in many of its pixels.
        const QColor text = VimoTheme::foreground().resolved(scheme);
        if (test::pixelsNear(shot, text, 40) < 50)
            return ::testing::AssertionFailure() << "no legible text";
        // The buttons' faces are near the background, never a light face on a dark window.
        QPushButton& allow = *prompt.allowButton();
        const QImage face = allow.grab().toImage();
        const QColor middle = face.pixelColor(4, face.height() / 2);
        const int lightness = middle.lightness();
        if ((scheme == ColorScheme::dark) != (lightness < 128))
            return ::testing::AssertionFailure() << "a button's face of lightness " << lightness;
        return ::testing::AssertionSuccess();
    };
    appearance.set(ColorScheme::dark);
    prompt.open();
    ASSERT_TRUE(prompt.dialog());
    EXPECT_TRUE(looksLike(ColorScheme::dark));
    appearance.set(ColorScheme::light);
    EXPECT_TRUE(looksLike(ColorScheme::light));
    appearance.set(ColorScheme::dark);
    EXPECT_TRUE(looksLike(ColorScheme::dark));
    prompt.dialog()->close();
}

} // namespace
} // namespace vimo
