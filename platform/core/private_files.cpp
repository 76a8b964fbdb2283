#include "platform/core/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>

namespace vimo::private_files {
namespace {

std::optional<mode_t> modeOf(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info.st_mode;
}

QString parentOf(const QString& path)
{
    return QFileInfo(QDir::cleanPath(path)).absolutePath();
}

} // namespace

bool makeDirectory(const QString& path)
{
    if (const auto mode = modeOf(path))
        return S_ISDIR(*mode);
    const QString parent = parentOf(path);
    if (parent != QDir::cleanPath(path) && !makeDirectory(parent))
        return false;
    // Another process may make the same folder at the same moment.
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || (errno == EEXIST && QFileInfo(path).isDir());
}

bool canMakeDirectory(const QString& path)
{
    QString current = QDir::cleanPath(path);
    for (;;) {
        if (const auto mode = modeOf(current))
            return S_ISDIR(*mode);
        const QString parent = parentOf(current);
        if (parent == current)
            return false;
        current = parent;
    }
}

bool isOpenToOthers(const QString& directory)
{
    const auto mode = modeOf(directory);
    return mode && S_ISDIR(*mode) && (*mode & (S_IRWXG | S_IRWXO)) != 0;
}

} // namespace vimo::private_files
