#include "widget/vimo_link_widget.h"

#include "platform/console/console.h"
#include "platform/core/build_settings.h"
#include "platform/defaults/read_only_app_group.h"
#include "platform/text/localized.h"
#include "widget/card_pictures.h"
#include "widget/vimo_link_widget_view.h"
#include "widget/widget_glass_background.h"
#include "widget_host/widget_geometry.h"

#include <QImage>
#include <QPainter>

#include <exception>

namespace vimo {
namespace {

constexpr std::string_view kArea = "widget";

void reportFailure(const char* what)
{
    console::error(kArea, QStringLiteral("Widget request failed: ") + QString::fromUtf8(what));
}

using SharedOverrides = std::shared_ptr<const AccessoryTypeOverrideMap>;

// One entry with what its drawing needs besides: the user's accessory choices, read once by the
// request that made it, so that a paint reads no file.
class EntryView final : public WidgetEntryView {
public:
    EntryView(VimoLinkWidgetEntry entry, SharedOverrides accessoryChoices)
        : m_entry(std::move(entry)), m_accessoryChoices(std::move(accessoryChoices))
    {
    }

    TimePoint date() const override { return m_entry.date; }

    void paint(QPainter& painter, const WidgetDrawing& drawing) const override
    {
        try {
            paintWidgetEntry(painter, m_entry, *m_accessoryChoices, drawing);
        } catch (const std::exception& error) {
            reportFailure(error.what());
        }
    }

private:
    VimoLinkWidgetEntry m_entry;
    SharedOverrides m_accessoryChoices;
};

SharedOverrides accessoryChoices(UserDefaultsDomains& domains)
{
    return std::make_shared<const AccessoryTypeOverrideMap>(
        AccessoryTypeOverrides(domains).loadAccessoryTypeOverrides());
}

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

// Readings of every kind and state, so that every font, symbol and indicator is drawn once.
VimoLinkWidgetEntry warmUpEntry()
{
    VimoLinkWidgetEntry entry;
    const auto states = allCases<DeviceBatteryState>();
    int i = 0;
    for (const DeviceType type : allCases<DeviceType>()) {
        for (const DeviceBatteryState state : {states[1], states[2]}) {
            DeviceSnapshot device;
            device.id = QString::number(i);
            device.name = QStringLiteral("Device %1").arg(i);
            device.type = type;
            device.batteryLevel = 10 + 9 * i++;
            device.batteryState = state;
            entry.devices.append(device);
        }
    }
    return entry;
}

} // namespace

void paintWidgetEntry(QPainter& painter, const VimoLinkWidgetEntry& entry, const AccessoryTypeOverrideMap& choices,
    const WidgetDrawing& drawing)
{
    beginCardPicturesPaint();
    const WidgetScene scene{entry, drawing.family, drawing.scheme, drawing.now, choices};
    const DeviceList sorted = scene.sortedDevices();
    WidgetGlassBackground(scene, sorted).paint(painter, drawing.container, drawing.cornerRadius);
    VimoLinkWidgetView(scene, sorted).paint(painter, drawing.container.marginsRemoved(drawing.contentMargins));
}

void warmUpWidgetDrawing() noexcept
{
    try {
        const VimoLinkWidgetEntry entry = warmUpEntry();
        for (const WidgetFamily family : allCases<WidgetFamily>()) {
            const QSize size = widgetFamilySize(family);
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            paintWidgetEntry(painter, entry, {}, widgetDrawing(family, ColorScheme::dark, entry.date));
        }
    } catch (const std::exception& error) {
        reportFailure(error.what());
    }
}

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
    return {kind(), localized(u"Vimo Link"), localized(u"Battery of all your Apple devices, wherever they are."),
        {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge,
            WidgetFamily::systemExtraLarge},
        VimoWidgetIntent::title(), VimoWidgetIntent::parameters()};
}

WidgetEntryPointer VimoLinkWidget::placeholder(const WidgetContext& context)
{
    const auto clock = m_clock;
    const auto entry = [&] {
        ReadOnlyAppGroupDomains domains(m_appGroupDirectory);
        return VimoLinkWidgetProvider(domains, *clock).placeholder(context);
    };
    // The placeholder reads nothing, the accessory choices included.
    return std::make_shared<EntryView>(answered(entry,
                                           [&] {
                                               return VimoLinkWidgetEntry{clock->now(), {}, {}};
                                           }),
        std::make_shared<const AccessoryTypeOverrideMap>());
}

WidgetEntryPointer VimoLinkWidget::snapshot(const WidgetOptions& options, const WidgetContext& context)
{
    const auto clock = m_clock;
    const auto made = [&] {
        ReadOnlyAppGroupDomains domains(m_appGroupDirectory);
        auto entry = VimoLinkWidgetProvider(domains, *clock).snapshot(VimoWidgetIntent::fromOptions(options), context);
        return std::make_shared<EntryView>(std::move(entry), accessoryChoices(domains));
    };
    return answered(made, [&] {
        return std::make_shared<EntryView>(
            VimoLinkWidgetEntry{clock->now(), {}, {}}, std::make_shared<const AccessoryTypeOverrideMap>());
    });
}

WidgetTimeline VimoLinkWidget::timeline(const WidgetOptions& options, const WidgetContext& context)
{
    const auto clock = m_clock;
    const auto made = [&] {
        ReadOnlyAppGroupDomains domains(m_appGroupDirectory);
        auto answer = VimoLinkWidgetProvider(domains, *clock).timeline(VimoWidgetIntent::fromOptions(options), context);
        return std::pair(std::move(answer), accessoryChoices(domains));
    };
    const auto [answer, choices] = answered(made, [&] {
        const TimePoint now = clock->now();
        return std::pair(
            VimoLinkWidgetTimeline{{VimoLinkWidgetEntry{now, {}, {}}}, now + VimoLinkWidgetProvider::kEntrySpacing},
            std::make_shared<const AccessoryTypeOverrideMap>());
    });
    WidgetTimeline timeline;
    for (const VimoLinkWidgetEntry& entry : answer.entries)
        timeline.entries.push_back(std::make_shared<EntryView>(entry, choices));
    timeline.reloadAfter = answer.reloadAfter;
    return timeline;
}

void VimoLinkWidget::useClock(std::shared_ptr<const Clock> clock)
{
    if (clock)
        m_clock = std::move(clock);
}

} // namespace vimo
