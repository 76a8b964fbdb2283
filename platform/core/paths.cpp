#include "platform/core/paths.h"

#include "platform/core/build_settings.h"

#include <QDir>
#include <QStandardPaths>

namespace vimo::paths {

QString configDirectory(const QString& domainId)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(domainId);
}

QString dataDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("VimoLink"));
}

QString appGroupDirectory()
{
    return configDirectory(QString::fromLatin1(build::appGroupId));
}

} // namespace vimo::paths
