#include "platform/widget_center/stamp_file_widget_center.h"

#include "platform/console/console.h"
#include "platform/core/private_files.h"
#include "platform/files/atomic_save.h"

#include <QDateTime>
#include <QDir>

namespace vimo {

StampFileWidgetCenter::StampFileWidgetCenter(QString appGroupDirectory) : m_directory(std::move(appGroupDirectory))
{
}

void StampFileWidgetCenter::reloadAllTimelines()
{
    const QString path = QDir(m_directory).filePath(QString::fromLatin1(kStampFileName));
    const QByteArray stamp = QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '\n';
    if (!private_files::makeDirectory(m_directory)) {
        console::warning("widget", QStringLiteral("Could not ask the widget to reload: its folder cannot be made"));
        return;
    }
    if (const auto saved = files::saveAtomically(path, stamp); !saved)
        console::warning("widget", QStringLiteral("Could not ask the widget to reload: ") + saved.error());
}

} // namespace vimo
