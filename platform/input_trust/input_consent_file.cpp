#include "platform/input_trust/input_consent_file.h"

#include "platform/core/paths.h"
#include "platform/core/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

namespace vimo {

InputConsentFile::InputConsentFile(QString path)
    : m_path(QFileInfo(path).absoluteFilePath()), m_encodedPath(QFile::encodeName(m_path))
{
}

QString InputConsentFile::defaultPath()
{
    return QDir(paths::dataDirectory()).filePath(QStringLiteral("input-consent"));
}

bool InputConsentFile::isGranted() const
{
    // A watch would follow a folder that moves away, not the path: the path is looked at instead.
    struct stat status { };
    return ::stat(m_encodedPath.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

bool InputConsentFile::grant()
{
    // Often the first thing written to the data folder, which also holds the cloud file.
    if (!private_files::makeDirectory(QFileInfo(m_path).path()))
        return false;
    QSaveFile file(m_path);
    const bool written = file.open(QIODevice::WriteOnly) && file.setPermissions(private_files::kOwnerOnlyFile)
        && file.write("granted\n") >= 0 && file.commit();
    return written;
}

} // namespace vimo
