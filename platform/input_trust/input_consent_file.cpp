#include "platform/input_trust/input_consent_file.h"

#include "platform/core/paths.h"
#include "platform/core/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vimo {

QString InputConsentFile::defaultPath()
{
    return QDir(paths::dataDirectory()).filePath(QStringLiteral("input-consent"));
}

bool InputConsentFile::isGranted() const
{
    return QFileInfo(m_path).isFile();
}

bool InputConsentFile::grant() const
{
    // Often the first thing written to the data folder, which also holds the cloud file.
    if (!private_files::makeDirectory(QFileInfo(m_path).path()))
        return false;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(private_files::kOwnerOnlyFile) || file.write("granted\n") < 0)
        return false;
    return file.commit();
}

} // namespace vimo
