#include "widget/vimo_link_widget_view.h"

#include "model/device_texts.h"
#include "platform/text/localized.h"
#include "ui_kit/device_styles.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/shapes.h"
#include "ui_kit/symbols.h"
#include "ui_kit/vimo_glass_card.h"
#include "widget/card_pictures.h"
#include "widget/short_labels.h"
#include "widget/widget_text.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace vimo {
namespace {

constexpr WidgetFont kTitleFont{13, QFont::Bold};
constexpr WidgetFont kLatestFont{10.5, QFont::DemiBold};
constexpr WidgetFont kOpenFont{15, QFont::Bold};
constexpr WidgetFont kHintFont{11, QFont::Medium};
constexpr WidgetFont kSmallNameFont{14, QFont::Bold};
constexpr WidgetFont kLevelFont{13, QFont::Bold};
constexpr WidgetFont kFooterFont{11, QFont::DemiBold};
constexpr qreal kHeaderSpacing = 6;
constexpr qreal kLevelBarWidth = 48;
constexpr qreal kLevelBarHeight = 4;

QRectF centeredSquare(const QPointF& center, qreal side)
{
    QRectF square(0, 0, side, side);
    square.moveCenter(center);
    return square;
}

QBrush color(const DynamicColor& token, ColorScheme scheme)
{
    return token.resolved(scheme);
}

// Equal shares of width for count items with spacing between them.
QList<QRectF> columns(const QRectF& area, qsizetype count, qreal spacing)
{
    QList<QRectF> result;
    if (count <= 0)
        return result;
    const qreal width = std::max(0.0, (area.width() - spacing * qreal(count - 1)) / qreal(count));
    for (qsizetype i = 0; i < count; ++i)
        result.append(QRectF(area.left() + qreal(i) * (width + spacing), area.top(), width, area.height()));
    return result;
}

} // namespace

VimoLinkWidgetView::VimoLinkWidgetView(const WidgetScene& scene, const DeviceList& sortedDevices)
    : m_scene(scene), m_sorted(sortedDevices)
{
}

QString VimoLinkWidgetView::latestUpdateText() const
{
    return m_sorted.isEmpty() ? QString() : relativeUpdatedText(m_sorted.first(), m_scene.now);
}

QStringList VimoLinkWidgetView::emptyPanelTexts()
{
    return {localized(u"Vimo %@", {localized(u"Link")}), localized(u"Open Vimo Link"),
        localized(u"Devices will appear here after the first sync")};
}

QString VimoLinkWidgetView::moreText(qint64 count)
{
    return localized(u"+%lld more in the app", {count});
}

VimoTheme::StatusStyle VimoLinkWidgetView::deviceStyle(const DeviceSnapshot& device) const
{
    return VimoTheme::deviceStyle(device, m_scene.entry.look.palette, m_scene.accessoryChoice(device));
}

VimoTheme::StatusStyle VimoLinkWidgetView::statusStyle(const DeviceSnapshot& device) const
{
    return VimoTheme::statusStyle(device, m_scene.entry.look.palette, m_scene.now, m_scene.accessoryChoice(device));
}

VimoBatteryIndicator VimoLinkWidgetView::indicator(const DeviceSnapshot& device, qreal size) const
{
    VimoBatteryIndicator result;
    result.kind = m_scene.entry.look.indicator;
    result.level = device.hasLevel() ? device.batteryLevel : -1;
    result.style = statusStyle(device);
    result.size = size;
    result.icon = symbolName(device, m_scene.accessoryChoice(device));
    result.showsPercent = true;
    return result;
}

void VimoLinkWidgetView::paint(QPainter& painter, const QRectF& content) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_sorted.isEmpty()) {
        paintEmptyState(painter, content);
    } else {
        switch (m_scene.family) {
        case WidgetFamily::systemSmall: paintSmall(painter, content); break;
        case WidgetFamily::systemLarge: paintLarge(painter, content); break;
        case WidgetFamily::systemExtraLarge: paintExtraLarge(painter, content); break;
        case WidgetFamily::systemMedium: paintMedium(painter, content); break;
        }
    }
    painter.restore();
}

qreal VimoLinkWidgetView::headerHeight() const
{
    return std::max(textLineHeight(kTitleFont), textLineHeight(kLatestFont));
}

void VimoLinkWidgetView::paintTitle(QPainter& painter, const QRectF& box, Qt::Alignment alignment) const
{
    // "Link" carries the brand gradient whatever the palette; the rest is the plain foreground.
    const QString link = localized(u"Link");
    const QString title = emptyPanelTexts().first();
    const qsizetype at = std::max<qsizetype>(0, title.indexOf(link));
    const QString before = title.left(at);
    const QString after = title.mid(at + link.size());
    const qreal linkWidth = textWidth(kTitleFont, link);
    const qreal total = textWidth(kTitleFont, before) + linkWidth + textWidth(kTitleFont, after);
    qreal x = alignment & Qt::AlignHCenter ? box.center().x() - total / 2 : box.left();

    const ColorScheme scheme = m_scene.scheme;
    const auto part = [&](const QString& text, const QBrush& brush) {
        const qreal width = textWidth(kTitleFont, text);
        drawWidgetLine(painter, QRectF(x, box.top(), width + 1, box.height()), text, kTitleFont, brush, 1,
            Qt::AlignLeft | Qt::AlignVCenter);
        x += width;
    };
    part(before, color(VimoTheme::foreground(), scheme));
    const VimoTheme::StatusStyle brand{
        VimoTheme::vimoAccentBase(), VimoTheme::vimoAccentMid(), VimoTheme::vimoAccentBright()};
    part(link, VimoTheme::gradient(brand, scheme, {x, box.center().y()}, {x + linkWidth, box.center().y()}));
    part(after, color(VimoTheme::foreground(), scheme));
}

void VimoLinkWidgetView::paintHeader(QPainter& painter, const QRectF& box) const
{
    paintTitle(painter, box, Qt::AlignLeft);
    const qreal titleWidth = textWidth(kTitleFont, emptyPanelTexts().first());
    const QRectF latest(box.left() + titleWidth + kHeaderSpacing, box.top(),
        std::max(0.0, box.width() - titleWidth - kHeaderSpacing), box.height());
    drawWidgetLine(painter, latest, latestUpdateText(), kLatestFont,
        color(VimoTheme::foregroundTertiary(), m_scene.scheme), 1, Qt::AlignRight | Qt::AlignVCenter);
}

void VimoLinkWidgetView::paintEmptyState(QPainter& painter, const QRectF& content) const
{
    const QStringList texts = emptyPanelTexts();
    const ColorScheme scheme = m_scene.scheme;
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    const QFont hintFont = textFont(kHintFont.size, kHintFont.weight);
    const QRectF hintBounds = QFontMetricsF(hintFont).boundingRect(QRectF(0, 0, content.width(), 1e4), flags, texts[2]);
    constexpr qreal kSpacing = 8;
    const qreal titleHeight = textLineHeight(kTitleFont);
    const qreal openHeight = textLineHeight(kOpenFont);
    const qreal total = titleHeight + kSpacing + openHeight + kSpacing + hintBounds.height();
    qreal y = content.center().y() - total / 2;

    paintTitle(painter, QRectF(content.left(), y, content.width(), titleHeight), Qt::AlignHCenter);
    y += titleHeight + kSpacing;
    drawWidgetLine(painter, QRectF(content.left(), y, content.width(), openHeight), texts[1], kOpenFont,
        color(VimoTheme::foreground(), scheme), 1, Qt::AlignCenter);
    y += openHeight + kSpacing;
    painter.save();
    painter.setFont(hintFont);
    painter.setPen(VimoTheme::foregroundTertiary().resolved(scheme));
    painter.drawText(QRectF(content.left(), y, content.width(), hintBounds.height()), flags, texts[2]);
    painter.restore();
}

void VimoLinkWidgetView::paintStatusLine(
    QPainter& painter, const QRectF& box, const DeviceSnapshot& device, qreal fontSize, Qt::Alignment alignment) const
{
    constexpr qreal kSpacing = 3;
    const ColorScheme scheme = m_scene.scheme;
    const bool mark = WidgetMetrics::showsChargingMark(device, m_scene.now);
    const QString text = widgetLine(statusText(device, m_scene.now));
    const WidgetFont font{fontSize, QFont::Medium};
    const qreal markSide = std::max(0.0, fontSize - 2);
    const qreal markWidth = mark ? markSide + kSpacing : 0;
    const qreal textSpace = std::max(0.0, box.width() - markWidth);
    const qreal shownWidth = std::min(textWidth(font, text), textSpace);
    qreal x = alignment & Qt::AlignHCenter ? box.center().x() - (markWidth + shownWidth) / 2 : box.left();

    const QBrush textColor = color(mark ? VimoTheme::chargingGreen() : VimoTheme::foregroundTertiary(), scheme);
    if (mark) {
        drawSymbol(painter, centeredSquare({x + markSide / 2, box.center().y()}, markSide), u"bolt.fill", markSide,
            color(VimoTheme::chargingGreen(), scheme));
        x += markWidth;
    }
    drawWidgetLine(painter, QRectF(x, box.top(), std::min(textSpace, box.right() - x), box.height()), text, font,
        textColor, 1, Qt::AlignLeft | Qt::AlignVCenter);
}

void VimoLinkWidgetView::paintSmall(QPainter& painter, const QRectF& content) const
{
    constexpr qreal kIndicatorSize = 84;
    constexpr qreal kStatusSize = 11;
    const DeviceSnapshot& device = m_sorted.first();
    const QRectF area = content.adjusted(0, 4, 0, 0);
    const qreal nameHeight = textLineHeight(kSmallNameFont);
    const qreal statusHeight = textLineHeight({kStatusSize, QFont::Medium});
    const qreal total = kIndicatorSize + 8 + nameHeight + 1 + statusHeight;
    qreal y = area.center().y() - total / 2;

    indicator(device, kIndicatorSize)
        .paint(painter, QRectF(area.left(), y, area.width(), kIndicatorSize), m_scene.scheme);
    y += kIndicatorSize + 8;
    drawWidgetLine(painter, QRectF(area.left(), y, area.width(), nameHeight), widgetLine(device.name), kSmallNameFont,
        color(VimoTheme::foreground(), m_scene.scheme), 0.8, Qt::AlignCenter);
    y += nameHeight + 1;
    paintStatusLine(painter, QRectF(area.left(), y, area.width(), statusHeight), device, kStatusSize, Qt::AlignHCenter);
}

void VimoLinkWidgetView::paintTileContent(
    QPainter& painter, const QRectF& tile, const DeviceSnapshot& device, qreal indicatorSize, qreal fontSize) const
{
    const WidgetFont font{fontSize, QFont::DemiBold};
    const qreal labelHeight = textLineHeight(font);
    const qreal top = tile.center().y() - (indicatorSize + 6 + labelHeight) / 2;
    indicator(device, indicatorSize)
        .paint(painter, QRectF(tile.left(), top, tile.width(), indicatorSize), m_scene.scheme);
    drawWidgetLine(painter, QRectF(tile.left(), top + indicatorSize + 6, tile.width(), labelHeight),
        shortLabel(device, m_scene.accessoryChoice(device)), font, color(VimoTheme::foreground(), m_scene.scheme), 0.7,
        Qt::AlignCenter);
}

void VimoLinkWidgetView::paintMedium(QPainter& painter, const QRectF& content) const
{
    const QRectF area = content.adjusted(4, 0, -4, 0);
    const qreal header = headerHeight();
    paintHeader(painter, QRectF(area.left(), area.top(), area.width(), header));
    const QRectF tiles(area.left(), area.top() + header + 10, area.width(), std::max(0.0, area.height() - header - 10));
    const DeviceList shown = WidgetMetrics::firstDevices(m_sorted, 4);
    const QList<QRectF> places = columns(tiles, shown.size(), 6);
    for (qsizetype i = 0; i < shown.size(); ++i)
        paintTileContent(painter, places[i], shown[i], 56, 11);
}

QList<QRectF> VimoLinkWidgetView::largeRowRects(const QRectF& content) const
{
    const qreal top = content.top() + headerHeight() + 8;
    const WidgetMetrics::LargeRows layout = WidgetMetrics::largeRows(m_sorted.size(), content.bottom() - top);
    QList<QRectF> rows;
    for (int i = 0; i < layout.rows; ++i)
        rows.append(QRectF(content.left(), top + i * (layout.rowHeight + 8), content.width(), layout.rowHeight));
    return rows;
}

void VimoLinkWidgetView::paintLarge(QPainter& painter, const QRectF& content) const
{
    const qreal header = headerHeight();
    paintHeader(painter, QRectF(content.left(), content.top(), content.width(), header));
    const qreal top = content.top() + header + 8;
    const WidgetMetrics::LargeRows layout = WidgetMetrics::largeRows(m_sorted.size(), content.bottom() - top);
    const QList<QRectF> rows = largeRowRects(content);
    for (qsizetype i = 0; i < rows.size(); ++i)
        paintDeviceRow(painter, rows[i], m_sorted[i]);
    if (layout.moreCount) {
        const qreal y = rows.isEmpty() ? top : rows.last().bottom() + 8;
        drawWidgetLine(painter, QRectF(content.left(), y, content.width(), 16), moreText(*layout.moreCount),
            kFooterFont, color(VimoTheme::foregroundTertiary(), m_scene.scheme), 1, Qt::AlignCenter);
    }
}

void VimoLinkWidgetView::paintDeviceRow(QPainter& painter, const QRectF& row, const DeviceSnapshot& device) const
{
    const ColorScheme scheme = m_scene.scheme;
    const WidgetMetrics::RowMetrics metrics = WidgetMetrics::rowMetrics(row.height());
    const DynamicColor accent = deviceStyle(device).base;
    const VimoGlassCard card{14, accent, 0.06, VimoCardEdge::leading, m_scene.entry.look.cardStyle};
    paintCardBackground(painter, card, row, m_scene.entry.look.cardStyle, scheme);

    painter.save();
    painter.setOpacity(painter.opacity() * WidgetMetrics::freshnessOpacity(device, m_scene.now));
    const qreal s = metrics.iconSide;
    const QRectF icon(row.left() + 12, row.center().y() - s / 2, s, s);
    painter.fillPath(roundedRectPath(icon, 0.3 * s), accent.withOpacity(0.22).resolved(scheme));
    drawSymbol(painter, icon, symbolName(device, m_scene.accessoryChoice(device)), 0.5 * s, accent.resolved(scheme));

    const bool levelColumn = WidgetMetrics::showsLevelColumn(m_scene.entry.look.indicator, device);
    const qreal trailingWidth = levelColumn ? std::max(kLevelBarWidth, textWidth(kLevelFont, levelText(device)))
                                            : std::max(0.0, metrics.indicatorSide);
    const QRectF trailing(row.right() - 8 - trailingWidth, row.top(), trailingWidth, row.height());
    if (levelColumn)
        paintLevelColumn(painter, trailing, device);
    else
        indicator(device, metrics.indicatorSide).paint(painter, trailing, scheme);

    const WidgetFont nameFont{metrics.nameSize, QFont::DemiBold};
    const qreal nameLeft = icon.right() + 10;
    const qreal nameWidth = std::max(0.0, trailing.left() - 10 - 4 - 10 - nameLeft);
    const qreal nameHeight = textLineHeight(nameFont);
    const qreal statusHeight = textLineHeight({10.5, QFont::Medium});
    const qreal block = nameHeight + (metrics.showsStatusLine ? 1 + statusHeight : 0);
    const qreal top = row.center().y() - block / 2;
    drawWidgetLine(painter, QRectF(nameLeft, top, nameWidth, nameHeight), widgetLine(device.name), nameFont,
        color(VimoTheme::foreground(), scheme), 0.8, Qt::AlignLeft | Qt::AlignVCenter);
    if (metrics.showsStatusLine)
        paintStatusLine(
            painter, QRectF(nameLeft, top + nameHeight + 1, nameWidth, statusHeight), device, 10.5, Qt::AlignLeft);
    painter.restore();

    paintCardOverlay(painter, card, row, m_scene.entry.look.cardStyle, scheme);
}

void VimoLinkWidgetView::paintLevelColumn(QPainter& painter, const QRectF& box, const DeviceSnapshot& device) const
{
    const ColorScheme scheme = m_scene.scheme;
    const VimoTheme::StatusStyle style = statusStyle(device);
    const qreal textHeight = textLineHeight(kLevelFont);
    const qreal top = box.center().y() - (textHeight + 4 + kLevelBarHeight) / 2;
    drawWidgetLine(painter, QRectF(box.left(), top, box.width(), textHeight), levelText(device), kLevelFont,
        style.base.resolved(scheme), 1, Qt::AlignRight | Qt::AlignVCenter);

    const QRectF bar(box.right() - kLevelBarWidth, top + textHeight + 4, kLevelBarWidth, kLevelBarHeight);
    painter.fillPath(roundedRectPath(bar, kLevelBarHeight / 2), VimoTheme::track().resolved(scheme));
    if (const auto fill = WidgetMetrics::levelBarFillWidth(device.batteryLevel, bar.width())) {
        const QRectF filled(bar.left(), bar.top(), *fill, kLevelBarHeight);
        painter.fillPath(roundedRectPath(filled, kLevelBarHeight / 2),
            VimoTheme::gradient(style, scheme, filled.topLeft(), filled.topRight()));
    }
}

void VimoLinkWidgetView::paintExtraLargeTile(QPainter& painter, const QRectF& tile, const DeviceSnapshot& device) const
{
    const CardStyle style = m_scene.entry.look.cardStyle;
    const VimoGlassCard card{18, deviceStyle(device).base, 0.06, VimoCardEdge::top, style};
    paintCardBackground(painter, card, tile, style, m_scene.scheme);
    painter.save();
    painter.setOpacity(painter.opacity() * WidgetMetrics::freshnessOpacity(device, m_scene.now));
    paintTileContent(painter, tile, device, 58, 12);
    painter.restore();
    paintCardOverlay(painter, card, tile, style, m_scene.scheme);
}

void VimoLinkWidgetView::paintExtraLarge(QPainter& painter, const QRectF& content) const
{
    const qreal header = headerHeight();
    paintHeader(painter, QRectF(content.left(), content.top(), content.width(), header));
    const QList<DeviceList> rows = WidgetMetrics::extraLargeRows(m_sorted);
    const qreal top = content.top() + header + 12;
    const qreal rowCount = qreal(rows.size());
    const qreal rowHeight = std::max(0.0, (content.bottom() - top - 10 * (rowCount - 1)) / rowCount);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QRectF band(content.left(), top + qreal(r) * (rowHeight + 10), content.width(), rowHeight);
        const QList<QRectF> tiles = columns(band, rows[r].size(), 10);
        for (qsizetype i = 0; i < tiles.size(); ++i)
            paintExtraLargeTile(painter, tiles[i], rows[r][i]);
    }
}

} // namespace vimo
