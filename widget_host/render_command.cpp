#include "widget_host/render_command.h"

#include "widget_host/entry_image.h"

#include <QDateTime>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace vimo {
namespace {

class FixedClock final : public Clock {
public:
    explicit FixedClock(TimePoint now) : m_now(now) { }
    TimePoint now() const override { return m_now; }
    double monotonicNow() const override { return m_steady.monotonicNow(); }

private:
    TimePoint m_now;
    SystemClock m_steady;
};

std::optional<RenderRequest::Kind> kindNamed(const QString& name)
{
    if (name == u"placeholder")
        return RenderRequest::Kind::placeholder;
    if (name == u"snapshot")
        return RenderRequest::Kind::snapshot;
    if (name == u"timeline")
        return RenderRequest::Kind::timeline;
    return std::nullopt;
}

// Seconds since 2001-01-01 UTC, as the device cache counts, or an ISO 8601 date and time.
std::optional<TimePoint> timeNamed(const QString& text)
{
    bool isNumber = false;
    const double seconds = text.toDouble(&isNumber);
    if (isNumber)
        return std::isfinite(seconds) ? std::optional(seconds) : std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    return date.isValid() ? std::optional(fromDateTime(date)) : std::nullopt;
}

} // namespace

std::optional<ColorScheme> schemeNamed(const QString& name)
{
    if (name == u"dark")
        return ColorScheme::dark;
    if (name == u"light")
        return ColorScheme::light;
    return std::nullopt;
}

std::variant<RenderRequest, QString> parseRenderArguments(const QStringList& arguments)
{
    RenderRequest request;
    bool hasFamily = false;
    bool hasScheme = false;
    bool hasKind = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (name == u"--preview") {
            request.isPreview = true;
            continue;
        }
        if (i + 1 >= arguments.size())
            return QStringLiteral("%1 needs a value").arg(name);
        const QString& value = arguments[++i];
        const auto bad = [&] { return QStringLiteral("Bad value for %1: %2").arg(name, value); };
        if (name == u"--family") {
            const auto family = enumFromString<WidgetFamily>(value);
            if (!family)
                return bad();
            request.family = *family;
            hasFamily = true;
        } else if (name == u"--scheme") {
            const auto scheme = schemeNamed(value);
            if (!scheme)
                return bad();
            request.scheme = *scheme;
            hasScheme = true;
        } else if (name == u"--request") {
            const auto kind = kindNamed(value);
            if (!kind)
                return bad();
            request.kind = *kind;
            hasKind = true;
        } else if (name == u"--entry") {
            bool ok = false;
            request.entryIndex = value.toInt(&ok);
            if (!ok || request.entryIndex < 0)
                return bad();
        } else if (name == u"--option") {
            const qsizetype equals = value.indexOf(u'=');
            if (equals <= 0)
                return bad();
            request.options.insert(value.left(equals), value.mid(equals + 1));
        } else if (name == u"--now") {
            request.now = timeNamed(value);
            if (!request.now)
                return bad();
        } else if (name == u"--scale") {
            bool ok = false;
            request.scale = value.toDouble(&ok);
            if (!ok || !(request.scale >= 0.25 && request.scale <= 8))
                return bad();
        } else if (name == u"-o") {
            if (value.isEmpty())
                return bad();
            request.output = value;
        } else {
            return QStringLiteral("Unknown argument %1").arg(name);
        }
    }
    if (!hasFamily || !hasScheme || !hasKind || request.output.isEmpty())
        return QStringLiteral("render needs --family, --scheme, --request and -o");
    if (request.kind != RenderRequest::Kind::timeline && request.entryIndex != 0)
        return QStringLiteral("Only a timeline has more than one entry");
    return request;
}

std::optional<QString> render(WidgetPlugin& plugin, const RenderRequest& request)
{
    const WidgetDeclaration declaration = plugin.declaration();
    for (auto it = request.options.cbegin(); it != request.options.cend(); ++it) {
        const auto parameter = std::find_if(declaration.parameters.begin(), declaration.parameters.end(),
            [&](const WidgetParameter& p) { return p.key == it.key(); });
        if (parameter == declaration.parameters.end())
            return QStringLiteral("The widget has no option %1").arg(it.key());
        QStringList accepted;
        for (const WidgetParameterCase& option : parameter->cases)
            accepted.append(option.rawValue);
        if (!accepted.contains(it.value()))
            return QStringLiteral("Bad value for option %1: %2 (accepted: %3)")
                .arg(it.key(), it.value(), accepted.join(QStringLiteral(", ")));
    }
    std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    if (request.now)
        clock = std::make_shared<FixedClock>(*request.now);
    plugin.useClock(clock);

    const WidgetContext context{request.family, request.isPreview};
    const WidgetOptions options = request.options;
    WidgetEntryPointer entry;
    // A command line tool with nothing else to do: waiting here for the worker is its whole job.
    switch (request.kind) {
    case RenderRequest::Kind::placeholder: entry = plugin.placeholder(context); break;
    case RenderRequest::Kind::snapshot:
        entry = QtConcurrent::run([&plugin, options, context] { return plugin.snapshot(options, context); }).result();
        break;
    case RenderRequest::Kind::timeline: {
        const WidgetTimeline timeline
            = QtConcurrent::run([&plugin, options, context] { return plugin.timeline(options, context); }).result();
        if (std::size_t(request.entryIndex) >= timeline.entries.size())
            return QStringLiteral("The timeline has %1 entries").arg(timeline.entries.size());
        entry = timeline.entries[std::size_t(request.entryIndex)];
        break;
    }
    }
    if (!entry)
        return QStringLiteral("The widget gave no entry");
    // Drawn as a placed widget shows it: at the moment the entry is for.
    const QImage image = entryImage(*entry, request.family, request.scheme, entry->date(), request.scale);
    if (!image.save(request.output, "PNG"))
        return QStringLiteral("Could not write %1").arg(request.output);
    return std::nullopt;
}

} // namespace vimo
