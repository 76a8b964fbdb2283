#include "platform/input_trust/input_consent_file.h"

#include "platform/console/console.h"
#include "platform/core/paths.h"
#include "platform/core/private_files.h"
#include "platform/files/atomic_save.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    if (!private_files::makeDirectory(QFileInfo(m_path).path())) {
        console::error(
            "sync", QStringLiteral("Could not keep the consent to control this computer: its folder cannot be made"));
        return false;
    }
    const auto saved = files::saveAtomically(m_path, "granted\n", private_files::kOwnerOnlyFile);
    if (!saved)
        console::error("sync", QStringLiteral("Could not keep the consent to control this computer: ") + saved.error());
    return bool(saved);
}

} // namespace vimo
