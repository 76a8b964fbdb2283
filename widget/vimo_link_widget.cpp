#include "widget/vimo_link_widget.h"

#include "platform/console/console.h"
#include "platform/core/build_settings.h"
#include "platform/defaults/read_only_app_group.h"
#include "platform/text/localized.h"
#include "widget/vimo_link_widget_view.h"
#include "widget/widget_glass_background.h"

#include <QPainter>

#include <exception>

namespace vimo {
namespace {

constexpr std::string_view kArea = "widget";

void reportFailure(const char* what)
{
    console::error(kArea, QStringLiteral("Widget request failed: ") + QString::fromUtf8(what));
}

class EntryView final : public WidgetEntryView {
public:
    EntryView(VimoLinkWidgetEntry entry, QString appGroupDirectory)
        : m_entry(std::move(entry)), m_appGroupDirectory(std::move(appGroupDirectory))
    {
    }

    TimePoint date() const override { return m_entry.date; }

    void paint(QPainter& painter, const WidgetDrawing& drawing) const override
    {
        try {
            ReadOnlyAppGroupDomains domains(m_appGroupDirectory);
            const WidgetScene scene{m_entry, drawing.family, drawing.scheme, drawing.now,
                                    AccessoryTypeOverrides(domains).loadAccessoryTypeOverrides()};
            const DeviceList sorted = scene.sortedDevices();
            WidgetGlassBackground(scene, sorted).paint(painter, drawing.container, drawing.cornerRadius);
            VimoLinkWidgetView(scene, sorted).paint(painter, drawing.container.marginsRemoved(drawing.contentMargins));
        } catch (const std::exception& error) {
            reportFailure(error.what());
        }
    }

private:
    VimoLinkWidgetEntry m_entry;
    QString m_appGroupDirectory;
};

// Runs one request; a failure still answers, with an entry that shows the empty state.
template <typename Request, typename Fallback>
auto answered(Request request, Fallback fallback) noexcept -> decltype(request())
{
    try {
        return request();
    } catch (const std::exception& error) {
        reportFailure(error.what());
    } catch (...) {
        reportFailure("unknown error");
    }
    return fallback();
}

} // namespace

VimoLinkWidget::VimoLinkWidget(QString appGroupDirectory)
    : m_appGroupDirectory(std::move(appGroupDirectory)), m_clock(std::make_shared<SystemClock>())
{
}

QString VimoLinkWidget::kind()
{
    return QString::fromLatin1(build::widgetKind);
}

WidgetDeclaration VimoLinkWidget::declaration() const
{
    return {kind(),
            localized(u"Vimo Link"),
            localized(u"Battery of all your Apple devices, wherever they are."),
            {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge,
             WidgetFamily::systemExtraLarge},
            VimoWidgetIntent::title(),
            VimoWidgetIntent::parameters()};
}

WidgetEntryPointer VimoLinkWidget::placeholder(const WidgetContext& context)
{
    const auto clock = m_clock;
    const auto entry = [&] {
        ReadOnlyAppGroupDomains domains(m_appGroupDirectory);
        return VimoLinkWidgetProvider(domains, *clock).placeholder(context);
    };
    return std::make_shared<EntryView>(answered(entry, [&] { return VimoLinkWidgetEntry{clock->now(), {}, {}}; }),
                                       m_appGroupDirectory);
}

WidgetEntryPointer VimoLinkWidget::snapshot(const WidgetOptions& options, const WidgetContext& context)
{
    const auto clock = m_clock;
    const auto entry = [&] {
        ReadOnlyAppGroupDomains domains(m_appGroupDirectory);
        return VimoLinkWidgetProvider(domains, *clock).snapshot(VimoWidgetIntent::fromOptions(options), context);
    };
    return std::make_shared<EntryView>(answered(entry, [&] { return VimoLinkWidgetEntry{clock->now(), {}, {}}; }),
                                       m_appGroupDirectory);
}

WidgetTimeline VimoLinkWidget::timeline(const WidgetOptions& options, const WidgetContext& context)
{
    const auto clock = m_clock;
    const auto made = [&] {
        ReadOnlyAppGroupDomains domains(m_appGroupDirectory);
        return VimoLinkWidgetProvider(domains, *clock).timeline(VimoWidgetIntent::fromOptions(options), context);
    };
    const VimoLinkWidgetTimeline answer = answered(made, [&] {
        const TimePoint now = clock->now();
        return VimoLinkWidgetTimeline{{VimoLinkWidgetEntry{now, {}, {}}}, now + VimoLinkWidgetProvider::kEntrySpacing};
    });
    WidgetTimeline timeline;
    for (const VimoLinkWidgetEntry& entry : answer.entries)
        timeline.entries.push_back(std::make_shared<EntryView>(entry, m_appGroupDirectory));
    timeline.reloadAfter = answer.reloadAfter;
    return timeline;
}

void VimoLinkWidget::useClock(std::shared_ptr<const Clock> clock)
{
    if (clock)
        m_clock = std::move(clock);
}

} // namespace vimo
