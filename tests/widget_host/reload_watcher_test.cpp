#include "platform/widget_center/stamp_file_widget_center.h"
#include "tests/fakes/fake_timers.h"
#include "widget_host/reload_watcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace vimo {
namespace {

class ReloadWatcherTest : public ::testing::Test {
protected:
    QString folder() const { return root.filePath(QStringLiteral("group")); }

    void writeStamp(const QByteArray& stamp) const
    {
        QDir().mkpath(folder());
        QFile file(QDir(folder()).filePath(QStringLiteral("widget-reload.stamp")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stamp);
    }

    QTemporaryDir root;
    test::FakeClock clock;
    test::FakeTimers timers{clock};
};

TEST_F(ReloadWatcherTest, GathersChangesFor250MillisecondsAndReloadsOnlyForANewStamp)
{
    writeStamp("1");
    ReloadWatcher watcher(folder(), timers);
    QSignalSpy reloads(&watcher, &ReloadWatcher::reloadRequested);

    writeStamp("2");
    watcher.folderChanged();
    timers.advance(0.2);
    watcher.folderChanged(); // the second write of one sync
    timers.advance(0.2);
    EXPECT_EQ(reloads.count(), 0);
    timers.advance(0.05);
    EXPECT_EQ(reloads.count(), 1);

    watcher.folderChanged(); // something else changed in the folder
    timers.advance(1);
    EXPECT_EQ(reloads.count(), 1);
}

TEST_F(ReloadWatcherTest, WaitsForAMissingFolderWithoutMakingIt)
{
    ReloadWatcher watcher(folder(), timers);
    QSignalSpy reloads(&watcher, &ReloadWatcher::reloadRequested);
    EXPECT_FALSE(QFileInfo::exists(folder()));

    StampFileWidgetCenter(folder()).reloadAllTimelines();
    ASSERT_TRUE(QTest::qWaitFor([&] { return timers.pendingCount() > 0; }, 5'000)) << "the parent is watched";
    timers.advance(0.25);
    EXPECT_EQ(reloads.count(), 1);
}

TEST_F(ReloadWatcherTest, SeesAStampReplacedByTheApplication)
{
    StampFileWidgetCenter center(folder());
    center.reloadAllTimelines();
    ReloadWatcher watcher(folder(), timers);
    QSignalSpy reloads(&watcher, &ReloadWatcher::reloadRequested);

    for (int round = 1; round <= 2; ++round) {
        QTest::qWait(2); // the stamp is the time in milliseconds
        center.reloadAllTimelines();
        ASSERT_TRUE(QTest::qWaitFor([&] { return timers.pendingCount() > 0; }, 5'000));
        timers.advance(0.25);
        EXPECT_EQ(reloads.count(), round);
    }
}

} // namespace
} // namespace vimo
