#pragma once

#include "widget_host/widget_plugin.h"

#include <QStringList>

#include <optional>
#include <variant>

namespace vimo {

// `render`: one entry drawn offscreen to a PNG, read from the App Group as a placed widget reads it.
struct RenderRequest {
    enum class Kind { placeholder, snapshot, timeline };

    WidgetFamily family = WidgetFamily::systemSmall;
    ColorScheme scheme = ColorScheme::dark;
    Kind kind = Kind::timeline;
    bool isPreview = false;
    int entryIndex = 0;
    WidgetOptions options;
    std::optional<TimePoint> now;
    qreal scale = 1;
    QString output;
};

// "dark" or "light", as the host's arguments name a scheme.
std::optional<ColorScheme> schemeNamed(const QString& name);

// The arguments after "render"; a refusal says which argument is wrong.
std::variant<RenderRequest, QString> parseRenderArguments(const QStringList& arguments);

// Runs the request and writes the image; an error text when it could not.
std::optional<QString> render(WidgetPlugin& plugin, const RenderRequest& request);

} // namespace vimo
