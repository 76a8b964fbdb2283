#pragma once

#include "widget_host/widget_plugin.h"

#include <QPluginLoader>

#include <memory>
#include <variant>

namespace vimo {

// A loaded widget plug-in; unloaded when this goes.
struct LoadedWidgetPlugin {
    std::unique_ptr<QPluginLoader> loader;
    WidgetPlugin* plugin = nullptr;
};

// The plug-in beside the host program, the only place it is looked for without --plugin.
QString defaultWidgetPluginPath();

// Loads the plug-in at path, refusing a file that is missing, no Qt plug-in, or built for another
// interface version; the refusal says why, in one line.
std::variant<LoadedWidgetPlugin, QString> loadWidgetPlugin(const QString& path);

} // namespace vimo
