// The preferences file of a running store, replaced whole by a broken copy (a hand edit missing one
// comma, a dotfiles merge behind a link), met by the store's next save: the id and every setting
// survive, the user is told as at a start with unreadable preferences, and all clears by itself.
#include "platform/defaults/file_user_defaults_domains.h"
#include "platform/launch/launch_arguments.h"
#include "tests/fakes/console_capture.h"
#include "tests/store/store_fixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace vimo {
namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// As an editor or a merge does it: a new file renamed over the old one.
void replaceWhole(const QString& path, const QByteArray& bytes)
{
    const QString next = path + QStringLiteral(".next");
    QFile file(next);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    ASSERT_EQ(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()), 0);
}

class SettingsBrokenMidRun : public testing::Test {
protected:
    SettingsBrokenMidRun() { overrideScreenshotModeForTesting(false); }
    ~SettingsBrokenMidRun() override { overrideScreenshotModeForTesting(std::nullopt); }

    std::unique_ptr<UserDefaultsDomains> files() const
    {
        return std::make_unique<FileUserDefaultsDomains>(m_standardFolder, m_groupFolder);
    }
    QString preferences() const
    {
        return QDir(m_standardFolder).filePath(QString::fromLatin1(JsonFileUserDefaults::kFileName));
    }

    static void turn(test::StoreRig& rig, double seconds)
    {
        rig.timers.advance(seconds);
        rig.waitForSaves();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

private:
    QTemporaryDir m_root;
    QString m_standardFolder = m_root.filePath(QStringLiteral("standard"));
    QString m_groupFolder = m_root.filePath(QStringLiteral("group"));
};

TEST_F(SettingsBrokenMidRun, TheIdAndEverySettingSurviveAndTheStatusSaysSoUntilTheFileReadsAgain)
{
    const QString order = QStringLiteral("vimo_device_order");
    const auto cloud = std::make_shared<test::FakeCloudDatabase>();
    QString id;
    {
        test::StoreRig rig(cloud, files());
        MacDeviceStore& store = rig.makeStore();
        id = store.deviceID();
        ASSERT_EQ(id.size(), 36);
        UserDefaults& standard = rig.domains().standard();
        ASSERT_TRUE(standard.setValue(order, QStringLiteral("PHONE,") + id));
        store.start();
        turn(rig, 0);
        ASSERT_EQ(store.statusText(), QStringLiteral("Synced • 1 devices"));

        const QByteArray good = contents(preferences());
        QByteArray broken = good;
        broken.remove(broken.indexOf(",\n"), 1);
        replaceWhole(preferences(), broken);

        test::ConsoleCapture capture;
        const int uploads = int(cloud->modifyCalls.size());
        turn(rig, MacDeviceStore::kHeartbeatInterval); // the sync's save meets the broken file
        EXPECT_EQ(store.statusText(), QStringLiteral("Settings can’t be read — sync paused"));
        EXPECT_TRUE(store.problem().contains(preferences())) << store.problem().toStdString();
        // A settings click is refused, and the file stays as the user left it.
        EXPECT_FALSE(standard.setValue(QStringLiteral("vimo_palette"), QStringLiteral("neon")));
        turn(rig, MacDeviceStore::kHeartbeatInterval);
        EXPECT_EQ(contents(preferences()), broken);
        EXPECT_EQ(QDir(QFileInfo(preferences()).path()).entryList({QStringLiteral("*.corrupt-*")}), QStringList());
        EXPECT_EQ(int(cloud->modifyCalls.size()), uploads) << "the sync is paused";
        EXPECT_EQ(store.statusText(), QStringLiteral("Settings can’t be read — sync paused"));

        // Mended: found at the next look, without a word from the user.
        replaceWhole(preferences(), good);
        turn(rig, MacDeviceStore::kIdentityRetryInterval);
        EXPECT_EQ(store.problem(), QString());
        EXPECT_EQ(store.statusText(), QStringLiteral("Synced • 1 devices"));
        EXPECT_GT(int(cloud->modifyCalls.size()), uploads);
        EXPECT_EQ(capture.lines().filter(QStringLiteral("[IDENTITY]")).size(), 1)
            << capture.lines().join(u'\n').toStdString();
        rig.store.reset();
    }

    // The next start knows this computer by the same id, and the settings are where they were.
    test::StoreRig restarted(cloud, files());
    MacDeviceStore& store = restarted.makeStore();
    EXPECT_EQ(store.deviceID(), id);
    EXPECT_EQ(restarted.domains().standard().string(order), QStringLiteral("PHONE,") + id);
    EXPECT_EQ(test::StoreRig::idsOf(store.devices()), QStringList{id});
}

} // namespace
} // namespace vimo
