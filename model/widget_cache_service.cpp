#include "model/widget_cache_service.h"

#include "model/device_snapshot_json.h"
#include "model/look_keys.h"
#include "platform/console/console.h"
#include "platform/core/error.h"
#include "platform/defaults/user_defaults.h"
#include "platform/widget_center/widget_center.h"

namespace vimo {
namespace {

constexpr std::string_view kArea = "widget";

const QString& unavailableMessage()
{
    static const QString message = QStringLiteral("App Group UserDefaults unavailable");
    return message;
}

} // namespace

const QStringList& WidgetCacheService::lookKeys()
{
    static const QStringList keys{
        QString::fromLatin1(kCardStyleKey), QString::fromLatin1(kIndicatorKey), QString::fromLatin1(kPaletteKey)};
    return keys;
}

WidgetCacheService::WidgetCacheService(UserDefaultsDomains& domains, WidgetCenter& widgets)
    : m_domains(domains), m_widgets(&widgets)
{
}

WidgetCacheService::WidgetCacheService(UserDefaultsDomains& domains) : m_domains(domains)
{
}

void WidgetCacheService::save(const DeviceList& devices)
{
    UserDefaults* shared = openForSaving();
    if (!shared)
        return;
    QByteArray encoded;
    try {
        encoded = encodeDeviceList(devices);
    } catch (const Error& error) {
        logSaveFailure(error);
        return;
    }
    store(*shared, encoded);
}

bool WidgetCacheService::saveEncoded(const QByteArray& encoded)
{
    UserDefaults* shared = openForSaving();
    return shared && store(*shared, encoded);
}

void WidgetCacheService::logSaveFailure(const Error& error)
{
    console::error(kArea, QStringLiteral("Failed to save widget cache: ") + error.description());
}

UserDefaults* WidgetCacheService::openForSaving()
{
    UserDefaults* shared = m_domains.appGroup();
    if (!shared)
        console::error(kArea, unavailableMessage());
    return shared;
}

bool WidgetCacheService::store(UserDefaults& shared, const QByteArray& encoded)
{
    if (!shared.setValue(storageKey(), encoded))
        return false;
    if (m_widgets)
        m_widgets->reloadAllTimelines();
    return true;
}

void WidgetCacheService::syncLook()
{
    UserDefaults* shared = m_domains.appGroup();
    if (!shared)
        return;
    UserDefaults& standard = m_domains.standard();
    bool changed = false;
    for (const QString& key : lookKeys()) {
        const auto own = standard.string(key);
        const auto mirrored = shared->string(key);
        if (own == mirrored)
            continue;
        changed |= own ? shared->setValue(key, *own) : shared->removeValue(key);
    }
    if (changed && m_widgets)
        m_widgets->reloadAllTimelines();
}

DeviceList WidgetCacheService::load() const
{
    const UserDefaults* shared = m_domains.appGroup();
    if (!shared) {
        console::error(kArea, unavailableMessage());
        return {};
    }
    const auto data = shared->data(storageKey());
    if (!data)
        return {};
    try {
        return decodeDeviceList(*data);
    } catch (const Error& error) {
        console::error(kArea, QStringLiteral("Failed to load widget cache: ") + error.description());
        return {};
    }
}

std::optional<QString> WidgetCacheService::lookText(const QString& key) const
{
    const UserDefaults* shared = m_domains.appGroup();
    return shared ? shared->string(key) : std::nullopt;
}

} // namespace vimo
