#include "widget/vimo_link_widget_provider.h"

#include "model/widget_cache_service.h"
#include "platform/text/localized.h"

namespace vimo {
namespace {

DeviceSnapshot sample(
    const char* id, QString name, DeviceType type, qint64 level, DeviceBatteryState state, TimePoint builtAt)
{
    DeviceSnapshot device;
    device.id = QString::fromLatin1(id);
    device.name = std::move(name);
    device.type = type;
    device.batteryLevel = level;
    device.batteryState = state;
    device.updatedAt = builtAt;
    return device;
}

} // namespace

VimoLinkWidgetProvider::VimoLinkWidgetProvider(UserDefaultsDomains& domains, const Clock& clock)
    : m_domains(domains), m_clock(clock)
{
}

const DeviceList& VimoLinkWidgetProvider::sampleDevices(const Clock& clock)
{
    static const DeviceList samples = [&clock] {
        const TimePoint builtAt = clock.now();
        return DeviceList{
            sample("s1", QStringLiteral("iPhone"), DeviceType::iPhone, 84, DeviceBatteryState::charging, builtAt),
            sample("s2", QStringLiteral("MacBook"), DeviceType::mac, 61, DeviceBatteryState::unplugged, builtAt),
            sample("s3", localized(u"Apple Watch"), DeviceType::appleWatch, 97, DeviceBatteryState::charging, builtAt),
            sample(
                "s4", QStringLiteral("AirPods Pro"), DeviceType::airPods, 88, DeviceBatteryState::unplugged, builtAt),
        };
    }();
    return samples;
}

VimoLinkWidgetEntry VimoLinkWidgetProvider::placeholder(const WidgetContext&) const
{
    return {m_clock.now(), sampleDevices(m_clock), WidgetLook{}};
}

VimoLinkWidgetEntry VimoLinkWidgetProvider::snapshot(const VimoWidgetIntent& intent, const WidgetContext& context) const
{
    const WidgetCacheService cache(m_domains);
    DeviceList devices = cache.load();
    if (devices.isEmpty() && context.isPreview)
        devices = sampleDevices(m_clock);
    const WidgetLook look = WidgetLook::resolve(intent, cache);
    return {m_clock.now(), std::move(devices), look};
}

VimoLinkWidgetTimeline VimoLinkWidgetProvider::timeline(const VimoWidgetIntent& intent, const WidgetContext&) const
{
    const WidgetCacheService cache(m_domains);
    const DeviceList devices = cache.load();
    const WidgetLook look = WidgetLook::resolve(intent, cache);
    VimoLinkWidgetTimeline timeline;
    const TimePoint base = m_clock.now();
    for (int k = 0; k < kEntryCount; ++k)
        timeline.entries.append({base + k * kEntrySpacing, devices, look});
    timeline.reloadAfter = m_clock.now() + kEntrySpacing;
    return timeline;
}

} // namespace vimo
