#include "platform/keychain/file_keychain.h"
#include "platform/keychain/secret_service_keychain.h"
#include "tests/fakes/console_capture.h"
#include "tests/support/fake_secret_service.h"
#include "tests/support/private_bus.h"
#include "tests/support/required_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace vimo {
namespace {

QByteArray keyOf(char fill)
{
    return QByteArray(32, fill);
}

mode_t modeOf(const QString& path)
{
    struct stat info { };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

TEST(FileKeychain, KeepsKeysOwnerOnlyWhateverTheUmask)
{
    QTemporaryDir home;
    const QString directory = home.filePath(QStringLiteral("VimoLink/keychain"));
    FileKeychain keychain(directory);
    const mode_t previous = ::umask(0);
    const bool stored = keychain.addItem({QStringLiteral("svc"), QStringLiteral("peer.a")}, keyOf('k'));
    ::umask(previous);
    ASSERT_TRUE(stored);
    EXPECT_EQ(modeOf(directory), mode_t(0700));
    EXPECT_EQ(modeOf(keychain.filePath()), mode_t(0600));

    // Replacing the file keeps the modes, also when the folder was opened up meanwhile.
    ASSERT_TRUE(QFile::setPermissions(directory,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
            | QFileDevice::ExeOther));
    ASSERT_TRUE(keychain.addItem({QStringLiteral("svc"), QStringLiteral("peer.b")}, keyOf('l')));
    EXPECT_EQ(modeOf(directory), mode_t(0700));
    EXPECT_EQ(modeOf(keychain.filePath()), mode_t(0600));
}

TEST(FileKeychain, MovesAnUnreadableFileAsideInsteadOfOverwritingIt)
{
    QTemporaryDir home;
    FileKeychain keychain(home.path());
    const QByteArray damaged = "{\"svc\": {\"peer.a\": ";
    {
        QFile file(keychain.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    EXPECT_EQ(keychain.copyData({QStringLiteral("svc"), QStringLiteral("peer.a")}), std::nullopt);

    test::ConsoleCapture console;
    ASSERT_TRUE(keychain.addItem({QStringLiteral("svc"), QStringLiteral("peer.b")}, keyOf('b')));
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines().first().startsWith(QStringLiteral("🟡 [SYNC] ")));
    const QStringList aside = QDir(home.path()).entryList({QStringLiteral("keychain.json.unreadable-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QDir(home.path()).filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    EXPECT_EQ(keychain.copyData({QStringLiteral("svc"), QStringLiteral("peer.b")}), keyOf('b'));
}

// A locked collection is neither unlocked nor prompted for: its items count as absent and
// changes are refused.
TEST(SecretServiceKeychain, NeverPromptsForALockedCollection)
{
    test::PrivateBus bus;
    VIMO_REQUIRE_SERVICE(bus.isRunning(), "dbus-daemon");
    ASSERT_TRUE(bus.startService(QStringLiteral("/usr/bin/python3"),
        {test::kFakeSecretService, QStringLiteral("--locked")}, QStringLiteral("org.freedesktop.secrets")));
    SecretServiceKeychain keychain(bus.connection());
    const KeychainQuery seeded{QStringLiteral("org.vimolink.test"), QStringLiteral("peer.seeded")};
    EXPECT_EQ(keychain.copyData(seeded), std::nullopt);
    EXPECT_FALSE(keychain.addItem(seeded, keyOf('n')));
    EXPECT_FALSE(keychain.deleteItem(seeded));

    const QVariantList counts = test::fakeSecretServiceCounts(bus);
    ASSERT_EQ(counts.size(), 3);
    EXPECT_EQ(counts.at(0).toInt(), 0) << "prompts shown";
    EXPECT_EQ(counts.at(1).toInt(), 1) << "the refused change's prompt is dismissed";
    EXPECT_EQ(counts.at(2).toInt(), 1) << "the locked item is untouched";
}

} // namespace
} // namespace vimo
