#include "app/device_tile_card.h"

#include "app/symbol_line.h"
#include "platform/text/localized.h"
#include "platform/text/plain_text.h"
#include "ui_kit/kit_fonts.h"

#include <QPainter>

#include <algorithm>

namespace vimo {

namespace {

// Each size as in tiles, then as in mini.
struct TileMetrics {
    qreal height;
    qreal indicatorSize;
    qreal stackSpacing;
    qreal nameSymbolSize;
    qreal nameSize;
    qreal cornerRadius;
};

constexpr TileMetrics kTiles{176, 72, 10, 12, 14, 24};
constexpr TileMetrics kMini{128, 52, 6, 10, 12, 20};

constexpr qreal kSidePadding = 10;
constexpr qreal kTopPadding = 4;
constexpr qreal kTextSpacing = 2;
constexpr qreal kNameMinimumScale = 0.75;

const TileMetrics& metrics(bool mini)
{
    return mini ? kMini : kTiles;
}

} // namespace

DeviceTileCard::DeviceTileCard(const DeviceSnapshot& device, const DeviceCardLook& look, bool mini,
    std::optional<AccessoryType> userChoice, TimePoint now)
    : m_content(DeviceCardContent::make(device, look.palette, userChoice, now)), m_look(look), m_mini(mini)
{
}

qreal DeviceTileCard::height(bool mini)
{
    return metrics(mini).height;
}

VimoBatteryIndicator DeviceTileCard::batteryIndicator() const
{
    return {
        .kind = m_look.indicator,
        .level = std::max<qint64>(m_content.device.batteryLevel, -1),
        .style = m_content.statusStyle,
        .size = metrics(m_mini).indicatorSize,
        .icon = m_content.symbolName,
        .showsPercent = true,
        .badge = std::nullopt,
        .centerIcon = std::nullopt,
    };
}

VimoGlassCard DeviceTileCard::glassCard() const
{
    return {
        .cornerRadius = metrics(m_mini).cornerRadius,
        .accent = m_content.deviceStyle.base,
        .glowOpacity = 0.1,
        .edge = VimoCardEdge::top,
        .style = m_look.cardStyle,
    };
}

QString DeviceTileCard::accessibleLabel() const
{
    return localized(
        u"%@, %@, %@", {displayLine(m_content.device.name), m_content.levelText, displayLine(m_content.statusText)});
}

void DeviceTileCard::paint(QPainter& painter, const QRectF& rect, ColorScheme scheme) const
{
    m_content.paintOnCard(
        painter, rect, glassCard(), m_look.cardStyle, scheme, [&] { paintContent(painter, rect, scheme); });
}

void DeviceTileCard::paintContent(QPainter& painter, const QRectF& rect, ColorScheme scheme) const
{
    const TileMetrics& m = metrics(m_mini);
    const SymbolLine name{
        .symbol = m_content.symbolName,
        .symbolSize = m.nameSymbolSize,
        .symbolBrush = m_content.deviceStyle.base.resolved(scheme),
        .spacing = 4,
        .text = m_content.device.name,
        .font = textFont(m.nameSize, QFont::DemiBold),
        .textBrush = VimoTheme::foreground().resolved(scheme),
        .minimumScale = kNameMinimumScale,
    };
    std::optional<SymbolLine> status;
    if (!m_mini) {
        status = SymbolLine{
            .symbol = m_content.pluggedAndFresh ? std::optional<QString>(QStringLiteral("bolt.fill")) : std::nullopt,
            .symbolSize = 9,
            .symbolBrush = VimoTheme::chargingBright().resolved(scheme),
            .spacing = 3,
            .text = m_content.statusText,
            .font = textFont(11, QFont::Medium),
            .textBrush = VimoTheme::foregroundTertiary().resolved(scheme),
            .minimumScale = 1,
        };
    }

    const QRectF area = rect.adjusted(kSidePadding, kTopPadding, -kSidePadding, 0);
    qreal stackHeight = m.indicatorSize + m.stackSpacing + name.height();
    if (status)
        stackHeight += kTextSpacing + status->height();
    qreal top = area.top() + (area.height() - stackHeight) / 2;

    batteryIndicator().paint(painter, QRectF(area.left(), top, area.width(), m.indicatorSize), scheme);
    top += m.indicatorSize + m.stackSpacing;
    name.paint(painter, QRectF(area.left(), top, area.width(), name.height()), Qt::AlignHCenter);
    if (status) {
        top += name.height() + kTextSpacing;
        status->paint(painter, QRectF(area.left(), top, area.width(), status->height()), Qt::AlignHCenter);
    }
}

} // namespace vimo
