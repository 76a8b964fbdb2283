#include "platform/widget_center/stamp_file_widget_center.h"
#include "tests/fakes/console_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace vimo {
namespace {

ino_t inodeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

TEST(StampFileWidgetCenter, EveryReloadReplacesTheStampInTheSharedFolder)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("group"));
    const QString stamp = QDir(folder).filePath(QString::fromLatin1(StampFileWidgetCenter::kStampFileName));
    StampFileWidgetCenter widgets(folder);

    widgets.reloadAllTimelines();
    ASSERT_TRUE(QFile::exists(stamp));
    const ino_t firstInode = inodeOf(stamp);
    widgets.reloadAllTimelines();
    EXPECT_NE(inodeOf(stamp), firstInode); // a watcher of the folder sees a new file each time
    EXPECT_EQ(
        QDir(folder).entryList(QDir::Files), QStringList{QString::fromLatin1(StampFileWidgetCenter::kStampFileName)});
}

TEST(StampFileWidgetCenter, AnUnwritableFolderIsOneWarning)
{
    QTemporaryDir root;
    const QString blocker = root.filePath(QStringLiteral("plain-file"));
    QFile(blocker).open(QIODevice::WriteOnly);
    test::ConsoleCapture capture;
    StampFileWidgetCenter(QDir(blocker).filePath(QStringLiteral("group"))).reloadAllTimelines();
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_TRUE(capture.lines().first().startsWith(QStringLiteral("🟡 [WIDGET] Could not ask the widget to reload")));
}

} // namespace
} // namespace vimo
