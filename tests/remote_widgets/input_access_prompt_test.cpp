#include "platform/input_trust/input_consent_file.h"
#include "remote/widgets/input_access_prompt.h"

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
    InputAccessPrompt prompt{consent};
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

} // namespace
} // namespace vimo
