#include "app/device_row_compact.h"

#include "app/symbol_line.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/kit_text.h"
#include "ui_kit/shapes.h"
#include "ui_kit/symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace vimo {

namespace {

constexpr qreal kSidePadding = 13;
constexpr qreal kVerticalPadding = 11;
constexpr qreal kMinimumHeight = 44;
constexpr qreal kStackSpacing = 12;
constexpr qreal kMinimumGap = 8;
constexpr qreal kPlateSize = 40;
constexpr qreal kPlateRadius = 11;
constexpr qreal kPlateSymbolSize = 17;
constexpr qreal kTextSpacing = 3;
constexpr qreal kIndicatorSize = 44;
constexpr qreal kLevelSpacing = 5;

QFont nameFont()
{
    return textFont(15, QFont::DemiBold);
}

QFont statusFont()
{
    return textFont(11, QFont::Medium);
}

QFont levelFont()
{
    return textFont(15, QFont::Bold);
}

} // namespace

DeviceRowCompact::DeviceRowCompact(
    const DeviceSnapshot& device, const DeviceCardLook& look, std::optional<AccessoryType> userChoice, TimePoint now)
    : m_content(DeviceCardContent::make(device, look.palette, userChoice, now)), m_look(look)
{
}

bool DeviceRowCompact::usesBarLayout() const
{
    return m_look.indicator == IndicatorStyle::bar || !m_content.device.hasLevel();
}

std::optional<qreal> DeviceRowCompact::barFillWidth() const
{
    if (!m_content.device.hasLevel())
        return std::nullopt;
    const qint64 level = std::clamp<qint64>(m_content.device.batteryLevel, 0, 100);
    return std::max(5.0, qreal(level) * kBarWidth / 100);
}

VimoBatteryIndicator DeviceRowCompact::batteryIndicator() const
{
    return {
        .kind = m_look.indicator,
        .level = m_content.device.batteryLevel,
        .style = m_content.statusStyle,
        .size = kIndicatorSize,
        .icon = std::nullopt,
        .showsPercent = true,
        .badge = std::nullopt,
        .centerIcon = std::nullopt,
    };
}

VimoGlassCard DeviceRowCompact::glassCard() const
{
    return {
        .cornerRadius = 17,
        .accent = m_content.deviceStyle.base,
        .glowOpacity = 0.07,
        .edge = VimoCardEdge::leading,
        .style = m_look.cardStyle,
    };
}

qreal DeviceRowCompact::textColumnHeight() const
{
    return lineHeight(nameFont()) + kTextSpacing + lineHeight(statusFont());
}

qreal DeviceRowCompact::levelPartWidth() const
{
    if (!usesBarLayout())
        return kIndicatorSize;
    return std::max(kBarWidth, QFontMetricsF(levelFont()).horizontalAdvance(m_content.levelText));
}

qreal DeviceRowCompact::levelPartHeight() const
{
    return usesBarLayout() ? lineHeight(levelFont()) + kLevelSpacing + kBarHeight : kIndicatorSize;
}

QRectF DeviceRowCompact::levelPartRect(const QRectF& rect) const
{
    const qreal width = levelPartWidth();
    const qreal height = levelPartHeight();
    return {rect.right() - kSidePadding - width, rect.center().y() - height / 2, width, height};
}

QRectF DeviceRowCompact::levelBarRect(const QRectF& rect) const
{
    const QRectF part = levelPartRect(rect);
    return {part.right() - kBarWidth, part.bottom() - kBarHeight, kBarWidth, kBarHeight};
}

qreal DeviceRowCompact::height() const
{
    const qreal content = std::max({kPlateSize, textColumnHeight(), levelPartHeight()});
    return std::max(kMinimumHeight, content + 2 * kVerticalPadding);
}

void DeviceRowCompact::paint(QPainter& painter, const QRectF& rect, ColorScheme scheme) const
{
    m_content.paintOnCard(
        painter, rect, glassCard(), m_look.cardStyle, scheme, [&] { paintContent(painter, rect, scheme); });
}

void DeviceRowCompact::paintContent(QPainter& painter, const QRectF& rect, ColorScheme scheme) const
{
    const QRectF inner = rect.adjusted(kSidePadding, kVerticalPadding, -kSidePadding, -kVerticalPadding);
    const qreal middle = inner.center().y();

    const QRectF plate(inner.left(), middle - kPlateSize / 2, kPlateSize, kPlateSize);
    paintIconPlate(painter, plate, scheme);

    const QRectF part = levelPartRect(rect);
    if (usesBarLayout())
        paintLevelBar(painter, rect, scheme);
    else
        batteryIndicator().paint(painter, part, scheme);

    const qreal columnLeft = plate.right() + kStackSpacing;
    const qreal columnRight = part.left() - kStackSpacing - kMinimumGap;
    const qreal columnHeight = textColumnHeight();
    paintTextColumn(painter,
        QRectF(columnLeft, middle - columnHeight / 2, std::max<qreal>(0, columnRight - columnLeft), columnHeight),
        scheme);
}

void DeviceRowCompact::paintIconPlate(QPainter& painter, const QRectF& plate, ColorScheme scheme) const
{
    const DynamicColor& base = m_content.deviceStyle.base;
    QLinearGradient fill(plate.topLeft(), plate.bottomRight());
    fill.setColorAt(0, base.withOpacity(0.28).resolved(scheme));
    fill.setColorAt(1, base.withOpacity(0.06).resolved(scheme));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRectPath(plate, kPlateRadius), fill);
    strokeInside(painter, plate, kPlateRadius, 1, VimoTheme::foregroundStrong().withOpacity(0.14).resolved(scheme));
    painter.restore();

    const QRectF symbolBox(plate.center().x() - kPlateSymbolSize / 2, plate.center().y() - kPlateSymbolSize / 2,
        kPlateSymbolSize, kPlateSymbolSize);
    QLinearGradient symbolFill(symbolBox.topLeft(), symbolBox.bottomLeft());
    symbolFill.setColorAt(0, VimoTheme::foregroundEmphasis().resolved(scheme));
    symbolFill.setColorAt(1, m_content.deviceStyle.bright.resolved(scheme));
    drawSymbol(painter, symbolBox, m_content.symbolName, kPlateSymbolSize, symbolFill);
}

void DeviceRowCompact::paintTextColumn(QPainter& painter, const QRectF& column, ColorScheme scheme) const
{
    const qreal nameHeight = lineHeight(nameFont());
    drawFittedLine(painter, QRectF(column.left(), column.top(), column.width(), nameHeight), m_content.device.name,
        nameFont(), VimoTheme::foreground().resolved(scheme), 1, Qt::AlignLeft | Qt::AlignVCenter);
    const SymbolLine status{
        .symbol = m_content.pluggedAndFresh ? std::optional<QString>(QStringLiteral("bolt.fill")) : std::nullopt,
        .symbolSize = 9,
        .symbolBrush = VimoTheme::chargingBright().resolved(scheme),
        .spacing = 4,
        .text = m_content.statusText,
        .font = statusFont(),
        .textBrush = VimoTheme::foregroundTertiary().resolved(scheme),
        .minimumScale = 1,
    };
    const qreal top = column.top() + nameHeight + kTextSpacing;
    status.paint(painter, QRectF(column.left(), top, column.width(), column.bottom() - top), Qt::AlignLeft);
}

void DeviceRowCompact::paintLevelBar(QPainter& painter, const QRectF& rect, ColorScheme scheme) const
{
    const QRectF part = levelPartRect(rect);
    const qreal textHeight = lineHeight(levelFont());
    drawFittedLine(painter, QRectF(part.left(), part.top(), part.width(), textHeight), m_content.levelText, levelFont(),
        m_content.statusStyle.base.resolved(scheme), 1, Qt::AlignRight | Qt::AlignVCenter);

    const QRectF bar = levelBarRect(rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(
        roundedRectPath(bar, kBarHeight / 2), VimoTheme::foregroundStrong().withOpacity(0.1).resolved(scheme));
    if (const std::optional<qreal> fillWidth = barFillWidth()) {
        const QRectF fill(bar.left(), bar.top(), *fillWidth, kBarHeight);
        painter.fillPath(roundedRectPath(fill, kBarHeight / 2),
            VimoTheme::gradient(m_content.statusStyle, scheme, fill.topLeft(), fill.topRight()));
    }
    painter.restore();
}

} // namespace vimo
