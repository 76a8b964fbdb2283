#include "platform/input_trust/consent_input_trust.h"
#include "platform/input_trust/input_consent_file.h"
#include "tests/fakes/fake_synthetic_input.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sys/stat.h>

namespace vimo {
namespace {

QProcessEnvironment environmentWith(std::initializer_list<std::pair<const char*, const char*>> variables)
{
    QProcessEnvironment environment;
    for (const auto& [name, value] : variables)
        environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return environment;
}

class InputTrustTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    InputConsentFile consent{folder.filePath(QStringLiteral("data/input-consent"))};
    test::FakeSyntheticInput input;
    int prompts = 0;
};

TEST_F(InputTrustTest, ConsentIsAFileOnlyTheUserCanReadInAFolderOnlyTheUserCanEnter)
{
    const mode_t previousMask = ::umask(022);
    EXPECT_FALSE(consent.isGranted());
    ASSERT_TRUE(consent.grant());
    ::umask(previousMask);
    EXPECT_TRUE(consent.isGranted());
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("data/input-consent"))).permissions()
                  & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // The data folder it makes also holds the cloud file.
    struct stat data {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.filePath(QStringLiteral("data"))).constData(), &data), 0);
    EXPECT_EQ(data.st_mode & 0777, 0700u);
    EXPECT_TRUE(InputConsentFile(folder.filePath(QStringLiteral("data/input-consent"))).isGranted());
}

// Another writer: a second instance's dialog, or the user's own shell.
TEST_F(InputTrustTest, ConsentFollowsTheFileAsOthersChangeIt)
{
    const QString data = folder.filePath(QStringLiteral("data"));
    const QString path = folder.filePath(QStringLiteral("data/input-consent"));
    const QString aside = folder.filePath(QStringLiteral("data/aside"));
    const auto write = [](const QString& file) {
        QFile made(file);
        return made.open(QIODevice::WriteOnly) && made.write("granted\n") > 0;
    };
    struct Step {
        const char* change;
        std::function<bool()> make;
        bool granted;
    };
    const Step steps[] = {
        {"made with its folder", [&] { return QDir().mkpath(data) && write(path); }, true},
        {"removed", [&] { return QFile::remove(path); }, false},
        {"renamed into place", [&] { return write(aside) && QFile::rename(aside, path); }, true},
        {"renamed away", [&] { return QFile::rename(path, aside); }, false},
        {"granted by another instance", [&] { return InputConsentFile(path).grant(); }, true},
        {"its folder removed", [&] { return QDir(data).removeRecursively(); }, false},
        {"its folder made again, with the file", [&] { return QDir().mkpath(data) && write(path); }, true},
    };
    ASSERT_FALSE(consent.isGranted());
    for (const Step& step : steps) {
        ASSERT_TRUE(step.make()) << step.change;
        EXPECT_TRUE(QTest::qWaitFor([&] { return consent.isGranted() == step.granted; }, 5'000)) << step.change;
    }
}

TEST_F(InputTrustTest, TrustedOnlyWithConsentAnXServerAndNoWayland)
{
    struct Case {
        const char* name;
        bool granted;
        bool available;
        QProcessEnvironment environment;
        bool trusted;
    };
    const Case cases[] = {
        {"all there", true, true, environmentWith({{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}), true},
        {"no consent", false, true, environmentWith({{"XDG_SESSION_TYPE", "x11"}}), false},
        {"no X server", true, false, environmentWith({}), false},
        {"wayland session", true, true, environmentWith({{"XDG_SESSION_TYPE", "wayland"}}), false},
        {"wayland display", true, true, environmentWith({{"WAYLAND_DISPLAY", "wayland-0"}}), false},
    };
    for (const Case& c : cases) {
        QTemporaryDir caseFolder;
        InputConsentFile caseConsent(caseFolder.filePath(QStringLiteral("consent")));
        ASSERT_TRUE(!c.granted || caseConsent.grant());
        input.available = c.available;
        ConsentInputTrust trust(caseConsent, input, [] {}, c.environment);
        EXPECT_EQ(trust.isTrusted(), c.trusted) << c.name;
    }
}

TEST_F(InputTrustTest, TheRequestOpensThePromptOnlyWhileConsentIsMissing)
{
    ConsentInputTrust trust(consent, input, [this] { ++prompts; }, environmentWith({}));
    trust.requestTrust();
    EXPECT_EQ(prompts, 1);
    EXPECT_FALSE(trust.isTrusted()); // asking grants nothing

    ASSERT_TRUE(consent.grant());
    trust.requestTrust();
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(trust.isTrusted());
}

} // namespace
} // namespace vimo
