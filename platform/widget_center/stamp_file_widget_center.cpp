#include "platform/widget_center/stamp_file_widget_center.h"

#include "platform/console/console.h"
#include "platform/core/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>

namespace vimo {

StampFileWidgetCenter::StampFileWidgetCenter(QString appGroupDirectory) : m_directory(std::move(appGroupDirectory))
{
}

void StampFileWidgetCenter::reloadAllTimelines()
{
    QSaveFile file(QDir(m_directory).filePath(QString::fromLatin1(kStampFileName)));
    const QByteArray stamp = QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '\n';
    if (!private_files::makeDirectory(m_directory) || !file.open(QIODevice::WriteOnly) || file.write(stamp) < 0 || !file.commit())
        console::warning("widget", QStringLiteral("Could not ask the widget to reload: ") + file.errorString());
}

} // namespace vimo
