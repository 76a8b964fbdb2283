#include "platform/widget_center/stamp_file_widget_center.h"
#include "tests/fakes/fake_timers.h"
#include "widget_host/reload_watcher.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <functional>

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

    // The application's stamp is the time in milliseconds: its next one differs once that moved on.
    static bool nextStampDiffers()
    {
        const qint64 last = QDateTime::currentMSecsSinceEpoch();
        return QTest::qWaitFor([last] { return QDateTime::currentMSecsSinceEpoch() != last; }, 5'000);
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
        ASSERT_TRUE(nextStampDiffers());
        center.reloadAllTimelines();
        ASSERT_TRUE(QTest::qWaitFor([&] { return timers.pendingCount() > 0; }, 5'000));
        timers.advance(0.25);
        EXPECT_EQ(reloads.count(), round);
    }
}

// Whatever else sits at the stamp's path between two of the application's stamps is never waited on
// or read without bound and asks for no reload; the application's next stamp does.
TEST_F(ReloadWatcherTest, ANonRegularOrOversizedStampIsNeverReadAndTheNextRealOneStillReloads)
{
    const QString stamp = QDir(folder()).filePath(QStringLiteral("widget-reload.stamp"));
    const struct {
        const char* what;
        std::function<bool()> make;
    } cases[] = {
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(stamp).constData(), 0600) == 0; }},
        {"a link to an endless device", [&] { return QFile::link(QStringLiteral("/dev/zero"), stamp); }},
        {"a folder", [&] { return QDir().mkdir(stamp); }},
        {"a file larger than any stamp",
            [&] {
                QFile big(stamp);
                return big.open(QIODevice::WriteOnly) && big.resize(ReloadWatcher::kMaxStampBytes + 1);
            }},
    };
    StampFileWidgetCenter center(folder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        center.reloadAllTimelines();
        ReloadWatcher watcher(folder(), timers);
        QSignalSpy reloads(&watcher, &ReloadWatcher::reloadRequested);

        ASSERT_TRUE(QFile::remove(stamp));
        ASSERT_TRUE(c.make());
        watcher.folderChanged();
        timers.advance(ReloadWatcher::kDebounce);
        EXPECT_EQ(reloads.count(), 0);

        if (QFileInfo(stamp).isDir())
            ASSERT_TRUE(QDir(stamp).removeRecursively());
        else
            ASSERT_TRUE(QFile::remove(stamp));
        ASSERT_TRUE(nextStampDiffers());
        center.reloadAllTimelines();
        watcher.folderChanged();
        timers.advance(ReloadWatcher::kDebounce);
        EXPECT_EQ(reloads.count(), 1);
    }
}

} // namespace
} // namespace vimo
