#include "remote/peer_keys.h"

#include "platform/keychain/file_keychain.h"
#include "platform/keychain/secret_service_keychain.h"
#include "tests/fakes/console_capture.h"
#include "tests/fakes/in_memory_keychain.h"
#include "tests/support/fake_secret_service.h"
#include "tests/support/private_bus.h"
#include "tests/support/required_service.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>

namespace vimo {
namespace {

QByteArray keyOf(char fill)
{
    return QByteArray(32, fill);
}

TEST(PeerKeys, AccountIsThePlainConcatenation)
{
    EXPECT_EQ(peerKeyAccount(QStringLiteral("phone-1")), QStringLiteral("peer.phone-1"));
    EXPECT_EQ(peerKeyAccount(QStringLiteral("../x y/\"z\"")), QStringLiteral("peer.../x y/\"z\""));
    const KeychainQuery query = keychainQuery(QStringLiteral("peer.a"));
    EXPECT_TRUE(query.service.endsWith(QStringLiteral(".remote"))) << query.service.toStdString();
    EXPECT_EQ(query.account, QStringLiteral("peer.a"));
}

TEST(PeerKeys, StoreReplacesInOneStepSoAFailedStoreKeepsTheOlderKey)
{
    test::InMemoryKeychain keychain;
    const QString account = QStringLiteral("peer.phone");
    EXPECT_TRUE(storePeerKey(keychain, keyOf('1'), account));
    EXPECT_TRUE(storePeerKey(keychain, keyOf('2'), account));
    EXPECT_EQ(keychain.itemCount(), 1);
    EXPECT_EQ(loadPeerKey(keychain, account), keyOf('2'));

    keychain.failAdds = true;
    EXPECT_FALSE(storePeerKey(keychain, keyOf('3'), account));
    EXPECT_EQ(loadPeerKey(keychain, account), keyOf('2')) << "the phone keeps its working key";

    keychain.failAdds = false;
    storePeerKey(keychain, keyOf('4'), account);
    keychain.failReads = true;
    EXPECT_EQ(loadPeerKey(keychain, account), std::nullopt);
}

TEST(PeerKeys, AStoredKeyOfAnyOtherLengthThan32BytesIsNoKey)
{
    const struct {
        qsizetype size;
        bool loads;
    } cases[] = {{0, false}, {1, false}, {31, false}, {32, true}, {33, false}, {64, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        test::InMemoryKeychain keychain;
        const QByteArray stored(c.size, 'k');
        ASSERT_TRUE(keychain.addItem(keychainQuery(QStringLiteral("peer.phone")), stored));
        EXPECT_EQ(loadPeerKey(keychain, QStringLiteral("peer.phone")), c.loads ? std::optional(stored) : std::nullopt);
    }
}

// The same behaviour from both stores that can hold the keys on this system.
struct KeychainBackend {
    const char* name;
    std::function<std::unique_ptr<Keychain>(QTemporaryDir&, test::PrivateBus&)> open;
    // How many items the store holds, read behind the adapter's back.
    std::function<int(QTemporaryDir&, test::PrivateBus&)> itemCount;
};

QJsonObject keyFileContents(QTemporaryDir& directory)
{
    QFile file(QDir(directory.filePath(QStringLiteral("keys"))).filePath(QString::fromLatin1(FileKeychain::kFileName)));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

class KeychainContract : public ::testing::TestWithParam<KeychainBackend> {
protected:
    void SetUp() override
    {
        VIMO_REQUIRE_SERVICE(bus.isRunning(), "dbus-daemon");
        ASSERT_TRUE(directory.isValid());
        keychain = GetParam().open(directory, bus);
        ASSERT_TRUE(keychain);
    }

    QTemporaryDir directory;
    test::PrivateBus bus;
    std::unique_ptr<Keychain> keychain;
};

TEST_P(KeychainContract, StoresLoadsReplacesAndDeletes)
{
    const QString account = peerKeyAccount(QStringLiteral("phone-1"));
    EXPECT_EQ(loadPeerKey(*keychain, account), std::nullopt);
    ASSERT_TRUE(storePeerKey(*keychain, keyOf('a'), account));
    ASSERT_TRUE(storePeerKey(*keychain, keyOf('b'), account));
    EXPECT_EQ(loadPeerKey(*keychain, account), keyOf('b'));
    EXPECT_EQ(GetParam().itemCount(directory, bus), 1);

    EXPECT_TRUE(keychain->deleteItem(keychainQuery(account)));
    EXPECT_EQ(loadPeerKey(*keychain, account), std::nullopt);
    EXPECT_FALSE(keychain->deleteItem(keychainQuery(account)));
    deletePeerKey(*keychain, account);
}

TEST_P(KeychainContract, KeepsHostileAccountNamesApart)
{
    const QStringList ids = {
        QStringLiteral("../../../etc/passwd"),
        QStringLiteral("/absolute/path"),
        QStringLiteral("a/../b"),
        QStringLiteral("*"),
        QStringLiteral("\"},{\"service\":\"x\""),
        QStringLiteral("line\nbreak"),
        QStringLiteral("PHONE"),
        QStringLiteral("phone"),
        QStringLiteral("☃ 电话"),
        QString(4'000, u'x'),
        QString(),
    };
    for (qsizetype i = 0; i < ids.size(); ++i)
        ASSERT_TRUE(storePeerKey(*keychain, keyOf(char('A' + i)), peerKeyAccount(ids[i]))) << i;
    for (qsizetype i = 0; i < ids.size(); ++i)
        EXPECT_EQ(loadPeerKey(*keychain, peerKeyAccount(ids[i])), keyOf(char('A' + i))) << i;
    EXPECT_EQ(loadPeerKey(*keychain, QStringLiteral("peer.")), keyOf(char('A' + ids.size() - 1)));
    EXPECT_EQ(loadPeerKey(*keychain, QStringLiteral("peer")), std::nullopt);
    EXPECT_EQ(loadPeerKey(*keychain, QStringLiteral("peer.etc/passwd")), std::nullopt);

    // No account became a file: at most the store's one file appeared on disk.
    QStringList files;
    for (QDirIterator it(directory.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files.append(it.next());
    EXPECT_LE(files.size(), 1) << files.join(u',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, KeychainContract,
    ::testing::Values(KeychainBackend{"File",
                          [](QTemporaryDir& directory, test::PrivateBus&) -> std::unique_ptr<Keychain> {
                              return std::make_unique<FileKeychain>(directory.filePath(QStringLiteral("keys")));
                          },
                          [](QTemporaryDir& directory, test::PrivateBus&) {
                              int count = 0;
                              for (const QJsonValue accounts : keyFileContents(directory))
                                  count += int(accounts.toObject().size());
                              return count;
                          }},
        KeychainBackend{"SecretService",
            [](QTemporaryDir&, test::PrivateBus& bus) -> std::unique_ptr<Keychain> {
                if (!bus.startService(QStringLiteral("/usr/bin/python3"), {test::kFakeSecretService},
                        QStringLiteral("org.freedesktop.secrets")))
                    return nullptr;
                return std::make_unique<SecretServiceKeychain>(bus.connection());
            },
            [](QTemporaryDir&, test::PrivateBus& bus) {
                const QVariantList counts = test::fakeSecretServiceCounts(bus);
                return counts.size() == 3 ? counts.at(2).toInt() : -1;
            }}),
    [](const ::testing::TestParamInfo<KeychainBackend>& backend) { return std::string(backend.param.name); });

TEST(OpenKeychain, FallsBackToTheFileWithOneWarningWhenNoServiceAnswers)
{
    QTemporaryDir home;
    const QString fallback = home.filePath(QStringLiteral("keys"));
    {
        test::PrivateBus bus;
        VIMO_REQUIRE_SERVICE(bus.isRunning(), "dbus-daemon");
        ASSERT_TRUE(bus.startService(
            QStringLiteral("/usr/bin/python3"), {test::kFakeSecretService}, QStringLiteral("org.freedesktop.secrets")));
        test::ConsoleCapture console;
        const std::unique_ptr<Keychain> keychain = openKeychain(bus.connection(), fallback);
        EXPECT_TRUE(console.lines().isEmpty());
        ASSERT_TRUE(storePeerKey(*keychain, keyOf('s'), QStringLiteral("peer.p")));
        EXPECT_FALSE(QFileInfo::exists(fallback)) << "the key went to the service";
    }

    test::PrivateBus emptyBus;
    for (const QDBusConnection& bus : {emptyBus.connection(), QDBusConnection(QStringLiteral("not connected"))}) {
        test::ConsoleCapture console;
        const std::unique_ptr<Keychain> keychain = openKeychain(bus, fallback);
        ASSERT_EQ(console.lines().size(), 1);
        EXPECT_TRUE(console.lines().first().startsWith(QStringLiteral("🟡 [SYNC] ")));
        EXPECT_TRUE(console.lines().first().contains(QStringLiteral("unencrypted")));
        ASSERT_TRUE(storePeerKey(*keychain, keyOf('f'), QStringLiteral("peer.p")));
        EXPECT_TRUE(QFileInfo::exists(QDir(fallback).filePath(QString::fromLatin1(FileKeychain::kFileName))));
        EXPECT_FALSE(console.lines().join(u'\n').contains(QString::fromLatin1(keyOf('f').toBase64())));
    }
}

TEST(OpenKeychain, KeysLeftInTheFileByALaunchWithoutTheServiceMoveIntoIt)
{
    QTemporaryDir home;
    const QString fallback = home.filePath(QStringLiteral("keys"));
    const QString account = peerKeyAccount(QStringLiteral("phone-1"));
    test::PrivateBus bus;
    VIMO_REQUIRE_SERVICE(bus.isRunning(), "dbus-daemon");
    {
        // The first launch: no Secret Service answers, the phone's key goes to the file.
        const std::unique_ptr<Keychain> keychain = openKeychain(bus.connection(), fallback);
        ASSERT_TRUE(storePeerKey(*keychain, keyOf('f'), account));
    }
    ASSERT_TRUE(bus.startService(
        QStringLiteral("/usr/bin/python3"), {test::kFakeSecretService}, QStringLiteral("org.freedesktop.secrets")));
    {
        // The next launch has one: the key is found there, and only there.
        test::ConsoleCapture console;
        const std::unique_ptr<Keychain> keychain = openKeychain(bus.connection(), fallback);
        EXPECT_EQ(loadPeerKey(*keychain, account), keyOf('f'));
        FileKeychain file(fallback);
        EXPECT_EQ(loadPeerKey(file, account), std::nullopt) << "the key left the file";
        EXPECT_EQ(test::fakeSecretServiceCounts(bus).value(2).toInt(), 1);
        EXPECT_TRUE(console.lines().isEmpty());
    }
    {
        // A launch after that finds it too, and the file stays empty.
        const std::unique_ptr<Keychain> keychain = openKeychain(bus.connection(), fallback);
        EXPECT_EQ(loadPeerKey(*keychain, account), keyOf('f'));
    }
}

} // namespace
} // namespace vimo
