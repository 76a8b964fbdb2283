#include "platform/input_trust/consent_input_trust.h"
#include "platform/input_trust/input_consent_file.h"
#include "tests/fakes/fake_synthetic_input.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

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
    // The data folder has a folder of its own above it, as in a home folder.
    const QString home = folder.filePath(QStringLiteral("home"));
    const QString data = home + QStringLiteral("/data");
    const QString path = data + QStringLiteral("/input-consent");
    InputConsentFile consent{path};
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
    EXPECT_EQ(QFileInfo(path).permissions()
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
        QFileDevice::Permissions());
    // The data folder it makes also holds the cloud file.
    struct stat folderStatus { };
    ASSERT_EQ(::stat(QFile::encodeName(data).constData(), &folderStatus), 0);
    EXPECT_EQ(folderStatus.st_mode & 0777, 0700u);
    EXPECT_TRUE(InputConsentFile(path).isGranted());
}

// Consent is there exactly while a regular file is at its path, whoever changes the file or a
// folder on its way (a second instance's dialog, the user's shell, the file manager's trash), and
// the answer is right at once.
TEST_F(InputTrustTest, ConsentIsThereExactlyWhileARegularFileIsAtItsPath)
{
    const QString aside = data + QStringLiteral("/aside");
    const QString trash = folder.filePath(QStringLiteral("trash"));
    const QString elsewhere = folder.filePath(QStringLiteral("elsewhere"));
    const QString grantedFolder = elsewhere + QStringLiteral("/granted");
    const QString emptyFolder = elsewhere + QStringLiteral("/empty");
    const QString linkedGrant = elsewhere + QStringLiteral("/grant");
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
        {"its folder moved to the trash",
            [&] { return QDir().mkpath(trash) && QDir().rename(data, trash + QStringLiteral("/data")); }, false},
        {"its folder restored from the trash", [&] { return QDir().rename(trash + QStringLiteral("/data"), data); },
            true},
        {"a folder above it renamed", [&] { return QDir().rename(home, home + QStringLiteral("-old")); }, false},
        {"that folder's name given back", [&] { return QDir().rename(home + QStringLiteral("-old"), home); }, true},
        {"its folder a link to a folder that holds the file",
            [&] {
                return QDir().mkpath(elsewhere) && QDir().rename(data, grantedFolder)
                    && QFile::link(grantedFolder, data);
            },
            true},
        {"the link repointed to a folder without it",
            [&] { return QDir().mkpath(emptyFolder) && QFile::remove(data) && QFile::link(emptyFolder, data); }, false},
        {"the link pointed back", [&] { return QFile::remove(data) && QFile::link(grantedFolder, data); }, true},
        {"the file a link to a file elsewhere",
            [&] {
                return QFile::remove(data) && QDir().mkpath(data) && write(linkedGrant)
                    && QFile::link(linkedGrant, path);
            },
            true},
        {"the linked file deleted", [&] { return QFile::remove(linkedGrant); }, false},
        {"a folder in its place", [&] { return QFile::remove(path) && QDir().mkpath(path); }, false},
    };
    ASSERT_FALSE(consent.isGranted());
    for (const Step& step : steps) {
        ASSERT_TRUE(step.make()) << step.change;
        EXPECT_EQ(consent.isGranted(), step.granted) << step.change;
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
        ConsentInputTrust trust(
            caseConsent, input, [] {}, c.environment);
        EXPECT_EQ(trust.isTrusted(), c.trusted) << c.name;
    }
}

TEST_F(InputTrustTest, TheRequestOpensThePromptOnlyWhileConsentIsMissing)
{
    ConsentInputTrust trust(
        consent, input, [this] { ++prompts; }, environmentWith({}));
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
