#include "platform/input_trust/input_consent_file.h"

#include "platform/core/paths.h"
#include "platform/core/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSaveFile>

namespace vimo {

InputConsentFile::InputConsentFile(QString path)
    : m_path(QFileInfo(path).absoluteFilePath()), m_watcher(std::make_unique<QFileSystemWatcher>())
{
    // A folder's watch sees its entries made, removed and renamed, and the folder itself go.
    QObject::connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, m_watcher.get(), [this] { follow(); });
    follow();
}

InputConsentFile::~InputConsentFile() = default;

QString InputConsentFile::defaultPath()
{
    return QDir(paths::dataDirectory()).filePath(QStringLiteral("input-consent"));
}

bool InputConsentFile::isGranted() const
{
    return m_watched ? m_granted : QFileInfo(m_path).isFile();
}

bool InputConsentFile::grant()
{
    // Often the first thing written to the data folder, which also holds the cloud file.
    if (!private_files::makeDirectory(QFileInfo(m_path).path()))
        return false;
    QSaveFile file(m_path);
    const bool written = file.open(QIODevice::WriteOnly) && file.setPermissions(private_files::kOwnerOnlyFile)
        && file.write("granted\n") >= 0 && file.commit();
    follow();
    return written;
}

void InputConsentFile::follow()
{
    QString folder = QFileInfo(m_path).path();
    while (!QFileInfo(folder).isDir()) {
        const QString above = QFileInfo(folder).path();
        if (above == folder)
            break;
        folder = above;
    }
    const QStringList watched = m_watcher->directories();
    if (watched != QStringList{folder}) {
        if (!watched.isEmpty())
            m_watcher->removePaths(watched);
        m_watched = m_watcher->addPath(folder);
    }
    // Looked at after the watch is set, so that no change falls between the two.
    m_granted = QFileInfo(m_path).isFile();
}

} // namespace vimo
