#include "platform/files/atomic_save.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vimo::files {
namespace {

// The reason for a failed write or flush: the system's (Qt often says only "Unknown error" after a
// failed flush), else the device's own.
QString writeError(const QSaveFile& file, int systemError)
{
    if (systemError != 0)
        return QString::fromLocal8Bit(std::strerror(systemError));
    if (file.error() != QFileDevice::NoError && !file.errorString().isEmpty())
        return file.errorString();
    return QStringLiteral("not every byte could be written");
}

// A file system that allocates late (ext4, XFS, NFS) may report a full disk only here.
int syncToDisk(const QSaveFile& file)
{
    int result = 0;
    do
        result = ::fsync(file.handle());
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// Why the save may not replace what is at path, or nothing. A save replaces the file a link points
// to: a device, a FIFO or a folder there (a link to /dev/zero, made by anyone who may write the
// folder) would be swapped for a regular file under every program that uses it.
std::optional<QString> refusedTarget(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? std::nullopt : std::optional(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("not a regular file");
    return std::nullopt;
}

} // namespace

SaveResult SaveResult::failed(QString reason)
{
    return SaveResult(reason.isEmpty() ? QStringLiteral("unknown error") : std::move(reason));
}

SaveResult saveAtomically(
    const QString& path, const QByteArray& contents, std::optional<QFileDevice::Permissions> permissions)
{
    if (const auto refused = refusedTarget(path))
        return SaveResult::failed(*refused);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return SaveResult::failed(file.errorString());
    // The destructor discards the temporary file of every save that returns before commit().
    if (permissions && !file.setPermissions(*permissions))
        return SaveResult::failed(file.errorString());
    // QSaveFile buffers: write() reports the whole length when the disk took none of it, and
    // commit() puts a cut file in place when only its own closing flush fails. So every byte is
    // handed over, flushed and synced before the file may take the old one's place.
    errno = 0;
    if (file.write(contents) != contents.size() || !file.flush())
        return SaveResult::failed(writeError(file, errno));
    if (const int syncError = syncToDisk(file); syncError != 0)
        return SaveResult::failed(QString::fromLocal8Bit(std::strerror(syncError)));
    // Once more, for what was put in its place while the bytes were written.
    if (const auto refused = refusedTarget(path))
        return SaveResult::failed(*refused);
    if (!file.commit())
        return SaveResult::failed(file.errorString());
    return SaveResult::saved();
}

} // namespace vimo::files
