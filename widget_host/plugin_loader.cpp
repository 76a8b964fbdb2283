#include "widget_host/plugin_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

namespace vimo {
namespace {

bool isElfFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
        && file.read(4)
        == QByteArrayLiteral("\x7f"
                             "ELF");
}

} // namespace

QString defaultWidgetPluginPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("VimoLinkMacWidgetExtension.so"));
}

std::variant<LoadedWidgetPlugin, QString> loadWidgetPlugin(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return QStringLiteral("No widget plug-in at %1").arg(path);
    // Qt would print a line of its own about an empty file before it refuses it.
    if (file.size() == 0)
        return QStringLiteral("%1 is damaged or is no library: the file is empty").arg(path);
    // An absolute path: QPluginLoader would otherwise search the library paths for the name.
    auto loader = std::make_unique<QPluginLoader>(file.absoluteFilePath());
    const QJsonObject metaData = loader->metaData();
    if (metaData.isEmpty()) {
        // A library file cut short, for one: never opened as a library, which would crash.
        const QString reason = loader->errorString();
        if (!isElfFile(file.absoluteFilePath()))
            return QStringLiteral("%1 is no widget plug-in: %2").arg(path, reason);
        if (!reason.contains(u"metadata not found"))
            return QStringLiteral("%1 is damaged or is no library: %2").arg(path, reason);
        // A complete library that lacks the entry point: name what is missing.
        return QStringLiteral("%1 is a library without the widget plug-in entry point "
                              "(no Qt plug-in metadata; it must be built with Q_PLUGIN_METADATA(IID \"%2\"))")
            .arg(path, QLatin1StringView(VIMO_WIDGET_PLUGIN_IID));
    }
    const QString iid = metaData.value(QStringLiteral("IID")).toString();
    if (iid != QLatin1StringView(VIMO_WIDGET_PLUGIN_IID))
        return QStringLiteral("%1 was built for another widget interface (%2)").arg(path, iid);
    QObject* instance = loader->instance();
    auto* plugin = qobject_cast<WidgetPlugin*>(instance);
    if (!plugin)
        return QStringLiteral("%1 could not be loaded: %2").arg(path, loader->errorString());
    return LoadedWidgetPlugin{std::move(loader), plugin};
}

} // namespace vimo
