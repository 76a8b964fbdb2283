#pragma once

#include "widget_host/render_command.h"

#include <QStringList>

#include <optional>
#include <variant>

namespace vimo {

// What the host program was started to do:
//   VimoWidgetHost [--plugin PATH] [--scheme light|dark] [--gallery]
//   VimoWidgetHost [--plugin PATH] render --family F --scheme S --request R [...] -o out.png
struct HostArguments {
    QString pluginPath; // empty: the plug-in beside the program
    bool showGallery = false;
    std::optional<ColorScheme> scheme;
    std::optional<RenderRequest> render;
};

// The arguments after the program's name; a refusal says which argument is wrong, in one line.
std::variant<HostArguments, QString> parseHostArguments(QStringList arguments);

} // namespace vimo
