#include "app/mac_device_details_model.h"

#include "app/device_list_source.h"
#include "model/accessory_type_overrides.h"
#include "model/device_age.h"
#include "platform/clock/clock.h"
#include "platform/defaults/user_defaults.h"
#include "platform/text/localized.h"
#include "ui_kit/device_styles.h"
#include "ui_kit/look_settings.h"

#include <algorithm>

namespace vimo {

namespace {

constexpr qreal kIndicatorSize = 160;

std::vector<DeviceDetailRow> detailRows(const DeviceSnapshot& device, TimePoint now)
{
    std::vector<DeviceDetailRow> rows{{localized(u"Type"), displayName(device.type)}};
    if (device.systemVersion)
        rows.push_back({localized(u"System"), *device.systemVersion});
    if (device.appVersion)
        rows.push_back({localized(u"App version"), *device.appVersion});
    rows.push_back({localized(u"Updated"), relativeUpdatedText(device, now)});
    return rows;
}

DeviceDetails detailsOf(const DeviceSnapshot& device, VimoPalette palette, IndicatorStyle indicator,
    std::optional<AccessoryType> userChoice, TimePoint now)
{
    const VimoTheme::StatusStyle statusStyle = VimoTheme::statusStyle(device, palette, now, userChoice);
    const DeviceFreshness tier = freshness(device, now);
    return {
        .device = device,
        .indicator =
            {
                .kind = indicator,
                .level = std::max<qint64>(device.batteryLevel, -1),
                .style = statusStyle,
                .size = kIndicatorSize,
                .icon = symbolName(device, userChoice),
                .showsPercent = true,
                .badge = std::nullopt,
                .centerIcon = std::nullopt,
            },
        .statusStyle = statusStyle,
        .accent = VimoTheme::deviceStyle(device, palette, userChoice).base,
        .stateSymbol = stateSymbolName(device.batteryState),
        .statusText = statusText(device, now),
        .freshnessSymbol = freshnessSymbol(tier),
        .freshnessText = localized(u"%@ • updated %@", {title(tier), relativeUpdatedText(device, now)}),
        .showsPicker = device.isThirdPartyAccessory(),
        .rows = detailRows(device, now),
    };
}

} // namespace

QString freshnessSymbol(DeviceFreshness freshness)
{
    switch (freshness) {
    case DeviceFreshness::live: return QStringLiteral("dot.radiowaves.left.and.right");
    case DeviceFreshness::fresh: return QStringLiteral("checkmark.circle.fill");
    case DeviceFreshness::stale: return QStringLiteral("clock.fill");
    case DeviceFreshness::offline: break;
    }
    return QStringLiteral("moon.zzz.fill");
}

MacDeviceDetailsModel::MacDeviceDetailsModel(DeviceListSource& store, UserDefaultsDomains& domains, const Clock& clock,
    QString deviceID, std::function<void()> onClose, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_domains(domains),
      m_clock(clock),
      m_deviceID(std::move(deviceID)),
      m_onClose(std::move(onClose))
{
    connect(&m_store, &DeviceListSource::devicesChanged, this, &MacDeviceDetailsModel::scheduleRefresh);
    connect(&m_domains.standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(kPaletteKey) || key == QLatin1String(kIndicatorKey))
            scheduleRefresh();
    });
    if (UserDefaults* shared = m_domains.appGroup()) {
        connect(shared, &UserDefaults::valueChanged, this, [this](const QString& key) {
            if (key == QLatin1String(AccessoryTypeOverrides::kKey))
                scheduleRefresh();
        });
    }
    refresh();
}

QString MacDeviceDetailsModel::title() const
{
    return m_details ? m_details->device.name : localized(u"Device");
}

void MacDeviceDetailsModel::scheduleRefresh()
{
    if (m_refreshPending || m_closed)
        return;
    m_refreshPending = true;
    // Queued on this object: a screen closed in the meantime never refreshes.
    QMetaObject::invokeMethod(this, &MacDeviceDetailsModel::refresh, Qt::QueuedConnection);
}

void MacDeviceDetailsModel::refresh()
{
    m_refreshPending = false;
    if (m_closed)
        return;
    const DeviceList devices = m_store.devices();
    const auto found = std::find_if(
        devices.begin(), devices.end(), [this](const DeviceSnapshot& device) { return device.id == m_deviceID; });
    if (found == devices.end()) {
        m_details.reset();
    } else {
        const std::optional<AccessoryType> userChoice = found->type == DeviceType::airPods
            ? AccessoryTypeOverrides(m_domains).accessoryTypeOverride(found->id)
            : std::nullopt;
        m_details
            = detailsOf(*found, currentPalette(m_domains), currentIndicatorStyle(m_domains), userChoice, m_clock.now());
    }
    Q_EMIT changed();
}

void MacDeviceDetailsModel::remove()
{
    if (m_details)
        m_store.removeDevice(m_details->device);
    close();
}

void MacDeviceDetailsModel::close()
{
    m_closed = true;
    if (m_onClose)
        m_onClose();
}

} // namespace vimo
