#include "platform/input_trust/input_consent_file.h"

#include "platform/core/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vimo {
namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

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
    if (!QDir().mkpath(QFileInfo(m_path).path()))
        return false;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly) || file.write("granted\n") < 0)
        return false;
    return file.commit();
}

} // namespace vimo
