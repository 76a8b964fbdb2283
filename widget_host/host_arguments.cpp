#include "widget_host/host_arguments.h"

namespace vimo {

std::variant<HostArguments, QString> parseHostArguments(QStringList arguments)
{
    HostArguments parsed;
    // Before or after "render": the plug-in is the host's, whatever it is asked to do.
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--plugin")); at >= 0) {
        if (at + 1 >= arguments.size() || arguments[at + 1].isEmpty())
            return QStringLiteral("--plugin needs a path");
        parsed.pluginPath = arguments.takeAt(at + 1);
        arguments.removeAt(at);
    }
    if (!arguments.isEmpty() && arguments.first() == u"render") {
        auto request = parseRenderArguments(arguments.mid(1));
        if (auto* problem = std::get_if<QString>(&request))
            return *problem;
        parsed.render = std::get<RenderRequest>(std::move(request));
        return parsed;
    }
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (name == u"--gallery") {
            parsed.showGallery = true;
        } else if (name == u"--scheme") {
            if (i + 1 >= arguments.size())
                return QStringLiteral("--scheme needs a value: light or dark");
            const QString& value = arguments[++i];
            parsed.scheme = schemeNamed(value);
            if (!parsed.scheme)
                return QStringLiteral("Bad value for --scheme: %1 (accepted: light, dark)").arg(value);
        } else {
            return QStringLiteral("Unknown argument %1").arg(name);
        }
    }
    return parsed;
}

} // namespace vimo
