#include "platform/files/regular_file.h"

#include "platform/files/file_descriptor.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace vimo::files {
namespace {

UnreadFile systemFailure()
{
    return {errno == ENOENT, QString::fromLocal8Bit(std::strerror(errno))};
}

UnreadFile tooLarge(qint64 maxBytes)
{
    return {false, QStringLiteral("larger than %1 bytes").arg(maxBytes)};
}

UnreadFile refused(const struct stat& info, qint64 maxBytes)
{
    return S_ISREG(info.st_mode) ? tooLarge(maxBytes) : UnreadFile{false, QStringLiteral("not a regular file")};
}

bool isReadable(const struct stat& info, qint64 maxBytes)
{
    return S_ISREG(info.st_mode) && info.st_size <= maxBytes;
}

} // namespace

std::variant<QByteArray, UnreadFile> readRegularFile(const QString& path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened, so that no device is opened at all (opening some has effects
    // of its own), and again after, for what was put in its place between the two.
    struct stat info { };
    if (::stat(name.constData(), &info) != 0)
        return systemFailure();
    if (!isReadable(info, maxBytes))
        return refused(info, maxBytes);
    const FileDescriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return systemFailure();
    if (::fstat(file.get(), &info) != 0)
        return systemFailure();
    if (!isReadable(info, maxBytes))
        return refused(info, maxBytes);
    QFile reader;
    // Unbuffered: Qt's buffer would read ahead of the bound.
    if (!reader.open(file.get(), QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return UnreadFile{false, reader.errorString()};
    // Sized by the file as fstat saw it, one byte more to notice one that grew since: a read of
    // the whole bound would make and clear a buffer of that size for every small file.
    QByteArray bytes = reader.read(info.st_size + 1);
    if (bytes.size() > info.st_size)
        bytes += reader.read(maxBytes + 1 - bytes.size());
    if (reader.error() != QFileDevice::NoError)
        return UnreadFile{false, reader.errorString()};
    if (bytes.size() > maxBytes)
        return tooLarge(maxBytes);
    return bytes;
}

} // namespace vimo::files
