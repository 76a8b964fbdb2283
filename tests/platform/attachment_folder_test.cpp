#include "platform/notifications/attachment_folder.h"
#include "tests/support/scoped_environment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace vimo {
namespace {

mode_t modeOf(const QString& path)
{
    struct stat info { };
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

bool writeFile(const QString& path, const QByteArray& data = "left over")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

TEST(AttachmentFolder, LivesInTheRuntimeFolderElseInTheUsersOwnTemporaryFolder)
{
    {
        const test::ScopedEnvironment runtime({{"XDG_RUNTIME_DIR", QByteArray("/run/user/1234")}});
        EXPECT_EQ(AttachmentFolder::defaultPath(), QStringLiteral("/run/user/1234/VimoLink/notifications"));
    }
    const QTemporaryDir temporary;
    const test::ScopedEnvironment tmp({{"TMPDIR", temporary.path().toLocal8Bit()}});
    for (const QByteArray& runtime : {QByteArray(), QByteArray(""), QByteArray("relative/run")}) {
        const test::ScopedEnvironment unset({{"XDG_RUNTIME_DIR", runtime}});
        const QString path = AttachmentFolder::defaultPath();
        EXPECT_TRUE(path.startsWith(temporary.path() + QStringLiteral("/VimoLink-"))) << path.toStdString();
        EXPECT_TRUE(path.endsWith(QStringLiteral("/notifications")));
    }
}

TEST(AttachmentFolder, FilesArePrivateNewAndRandomlyNamedAndAnEarlierRunsAreSwept)
{
    const QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("run/VimoLink/notifications"));
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_TRUE(writeFile(path + QStringLiteral("/vimo-low-OLD.png")));
    ASSERT_EQ(::chmod(QFile::encodeName(home.filePath(QStringLiteral("run/VimoLink"))).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0700), 0);

    const AttachmentFolder folder(path);
    EXPECT_TRUE(QDir(path).isEmpty()) << "swept when opened";

    QSet<QString> names;
    for (int i = 0; i < 3; ++i) {
        const std::optional<QUrl> url = folder.write("png bytes", QStringLiteral("vimo-low-"), QStringLiteral(".png"));
        ASSERT_TRUE(url && url->isLocalFile());
        const QFileInfo file(url->toLocalFile());
        EXPECT_EQ(file.absolutePath(), path);
        EXPECT_TRUE(file.fileName().startsWith(u"vimo-low-") && file.fileName().endsWith(u".png"));
        EXPECT_EQ(modeOf(file.filePath()), mode_t(0600));
        QFile read(file.filePath());
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_EQ(read.readAll(), QByteArray("png bytes"));
        names.insert(file.fileName());
    }
    EXPECT_EQ(names.size(), 3);

    const QUrl kept = *folder.write("x", QStringLiteral("a-"), QStringLiteral(".png"));
    const QUrl gone = *folder.write("y", QStringLiteral("b-"), QStringLiteral(".png"));
    folder.remove(gone);
    EXPECT_FALSE(QFileInfo::exists(gone.toLocalFile()));
    EXPECT_TRUE(QFileInfo::exists(kept.toLocalFile()));
    // Only files of the folder itself are ever deleted.
    const QString outside = home.filePath(QStringLiteral("outside.png"));
    ASSERT_TRUE(writeFile(outside));
    for (const QUrl& url :
        QList<QUrl>{QUrl::fromLocalFile(outside), QUrl::fromLocalFile(path + QStringLiteral("/../../outside.png")),
            QUrl(QStringLiteral("https://example.invalid/outside.png"))})
        folder.remove(url);
    EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST(AttachmentFolder, AFolderItMakesIsPrivateAndOneOthersCanReachIsNotUsed)
{
    const QTemporaryDir home;
    const QString made = home.filePath(QStringLiteral("fresh/VimoLink/notifications"));
    const AttachmentFolder fresh(made);
    EXPECT_EQ(modeOf(made), mode_t(0700));
    EXPECT_EQ(modeOf(home.filePath(QStringLiteral("fresh/VimoLink"))), mode_t(0700));
    EXPECT_TRUE(fresh.write("x", QStringLiteral("a-"), QString()));

    // Loosened by somebody, or a link planted in its place: no file is written there, nothing swept.
    const QString open = home.filePath(QStringLiteral("open/VimoLink/notifications"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    ASSERT_TRUE(writeFile(open + QStringLiteral("/theirs")));
    const QString target = home.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0700), 0);
    ASSERT_TRUE(writeFile(target + QStringLiteral("/theirs")));
    const QString linked = home.filePath(QStringLiteral("linked/VimoLink"));
    ASSERT_TRUE(QDir().mkpath(linked));
    ASSERT_EQ(::chmod(QFile::encodeName(linked).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(target, linked + QStringLiteral("/notifications")));
    for (const QString& path : QStringList{open, linked + QStringLiteral("/notifications")}) {
        SCOPED_TRACE(path.toStdString());
        const AttachmentFolder refused(path);
        EXPECT_FALSE(refused.write("x", QStringLiteral("a-"), QString()));
    }
    EXPECT_TRUE(QFileInfo::exists(open + QStringLiteral("/theirs")));
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/theirs")));
}

} // namespace
} // namespace vimo
