#include "platform/notifications/attachment_folder.h"

#include "platform/core/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

namespace vimo {
namespace {

const QString kApplicationFolder = QStringLiteral("VimoLink");
const QString kFolderName = QStringLiteral("notifications");

// A real folder (no link to one) of this user that grants nothing to anybody else.
bool isPrivateFolder(const QString& path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

QString AttachmentFolder::defaultPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir(runtime).filePath(kApplicationFolder + u'/' + kFolderName);
    // The shared temporary folder: a name of this user's own, checked before any use.
    return QDir(QDir::tempPath())
        .filePath(kApplicationFolder + u'-' + QString::number(::geteuid()) + u'/' + kFolderName);
}

AttachmentFolder::AttachmentFolder(QString path) : m_path(QDir::cleanPath(path))
{
    const QString parent = QFileInfo(m_path).absolutePath();
    m_usable = private_files::makeDirectory(m_path) && isPrivateFolder(parent) && isPrivateFolder(m_path);
    if (!m_usable)
        return;
    const QDir folder(m_path);
    for (const QString& name : folder.entryList(QDir::Files | QDir::System | QDir::Hidden))
        QFile::remove(folder.filePath(name));
}

std::optional<QUrl> AttachmentFolder::write(const QByteArray& data, const QString& prefix, const QString& suffix) const
{
    if (!m_usable)
        return std::nullopt;
    const QString name = prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + suffix;
    const QString path = QDir(m_path).filePath(name);
    // A new file only: whatever already sits at that path, a link included, is left alone.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, private_files::kOwnerOnlyFile))
        return std::nullopt;
    if (file.write(data) != data.size() || !file.flush()) {
        file.remove();
        return std::nullopt;
    }
    return QUrl::fromLocalFile(path);
}

void AttachmentFolder::remove(const QUrl& url) const
{
    if (!url.isLocalFile())
        return;
    const QFileInfo file(url.toLocalFile());
    if (QDir::cleanPath(file.absolutePath()) != m_path || file.fileName().isEmpty())
        return;
    QFile::remove(file.absoluteFilePath());
}

} // namespace vimo
