#include "widget_host/reload_watcher.h"

#include "platform/files/regular_file.h"
#include "platform/timer/timers.h"

#include <QDir>
#include <QFileInfo>

namespace vimo {

ReloadWatcher::ReloadWatcher(QString appGroupDirectory, Timers& timers, QObject* parent)
    : QObject(parent), m_directory(std::move(appGroupDirectory)), m_timers(timers)
{
    m_lastStamp = readStamp();
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &ReloadWatcher::folderChanged);
    watch();
}

ReloadWatcher::~ReloadWatcher() = default;

void ReloadWatcher::folderChanged()
{
    watch();
    m_debounce = m_timers.after(kDebounce, [this] { settle(); });
}

void ReloadWatcher::watch()
{
    // The folder once it exists; until then the nearest parent that does.
    QString target = m_directory;
    while (!QFileInfo(target).isDir()) {
        const QString parent = QFileInfo(target).absolutePath();
        if (parent == target)
            return;
        target = parent;
    }
    const QStringList watched = m_watcher.directories();
    if (watched == QStringList{target})
        return;
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    m_watcher.addPath(target);
}

void ReloadWatcher::settle()
{
    const std::optional<QByteArray> stamp = readStamp();
    if (stamp == m_lastStamp)
        return;
    m_lastStamp = stamp;
    if (stamp)
        Q_EMIT reloadRequested();
}

std::optional<QByteArray> ReloadWatcher::readStamp() const
{
    // Anything but a small regular file is no stamp of the application's: not read, never waited on.
    auto stamp
        = files::readRegularFile(QDir(m_directory).filePath(QString::fromLatin1(kStampFileName)), kMaxStampBytes);
    if (auto* bytes = std::get_if<QByteArray>(&stamp))
        return std::move(*bytes);
    return std::nullopt;
}

} // namespace vimo
