#include "app/home/home_painting.h"

#include "app/home/home_derivations.h"
#include "model/device_texts.h"
#include "platform/text/localized.h"
#include "platform/text/plain_text.h"
#include "ui_kit/blurred_shadow.h"
#include "ui_kit/device_styles.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/kit_text.h"
#include "ui_kit/shapes.h"
#include "ui_kit/symbols.h"
#include "ui_kit/vimo_battery_indicator.h"
#include "ui_kit/vimo_glass_card.h"
#include "ui_kit/vimo_theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vimo {
namespace {

struct GlowCircle {
    DynamicColor (*color)(VimoPalette);
    double opacity;
    qreal diameter;
    qreal blur;
    QPointF offset;
};

constexpr qreal kStatusLineWidth = 240;
constexpr qreal kDot = 8;
constexpr qreal kPillFont = 12;
constexpr qreal kSwitchTrackWidth = 32;
constexpr qreal kSwitchTrackHeight = 18;

QFont titleFont()
{
    return textFont(26, QFont::Bold);
}

QString titleFirstWord()
{
    return QStringLiteral("Vimo ");
}

QString titleSecondWord()
{
    return QStringLiteral("Link");
}

} // namespace

void paintWindowGradient(QPainter& painter, const QRectF& rect, ColorScheme scheme)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, VimoTheme::backgroundTop().resolved(scheme));
    gradient.setColorAt(0.5, VimoTheme::backgroundMiddle().resolved(scheme));
    gradient.setColorAt(1, VimoTheme::backgroundBottom().resolved(scheme));
    painter.fillRect(rect, gradient);
}

void paintHomeBackground(QPainter& painter, const QRectF& rect, VimoPalette palette, ColorScheme scheme)
{
    paintWindowGradient(painter, rect, scheme);
    const GlowCircle circles[] = {
        {&VimoTheme::homeGlowPrimary, 0.18, 460, 110, {-220, -260}},
        {&VimoTheme::homeGlowSecondary, 0.14, 520, 130, {260, 60}},
        {&VimoTheme::homeGlowTertiary, 0.10, 380, 110, {-140, 380}},
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const GlowCircle& circle : circles) {
        const QPointF centre = rect.center() + circle.offset;
        QPainterPath shape;
        shape.addEllipse(centre, circle.diameter / 2, circle.diameter / 2);
        // The blur is cached by shape and colour, so a repaint of a window of the same size blurs nothing.
        drawBlurredShadow(
            painter, shape, circle.color(palette).withOpacity(circle.opacity).resolved(scheme), circle.blur);
    }
    painter.restore();
}

void HomeBackgroundPicture::paint(
    QPainter& painter, const QRect& exposed, QSize size, qreal pixelRatio, VimoPalette palette, ColorScheme scheme)
{
    const QSize pixels = (QSizeF(size) * pixelRatio).toSize();
    if (m_picture.size() != pixels || m_picture.devicePixelRatio() != pixelRatio || m_palette != palette
        || m_scheme != scheme) {
        // Opaque, so that copying it is a plain copy with nothing to blend.
        m_picture = QImage(pixels, QImage::Format_RGB32);
        m_picture.setDevicePixelRatio(pixelRatio);
        QPainter picturePainter(&m_picture);
        paintHomeBackground(picturePainter, QRectF(QPointF(), QSizeF(size)), palette, scheme);
        m_palette = palette;
        m_scheme = scheme;
        ++m_renders;
    }
    // Whole pixels of the picture, drawn where they belong: at a fractional ratio a target of the
    // exposed rectangle itself would scale them by a hair and shift the copy against its neighbours.
    const QRectF area = QRectF(exposed & QRect(QPoint(), size));
    const QRect source
        = QRectF(area.topLeft() * pixelRatio, area.size() * pixelRatio).toAlignedRect() & m_picture.rect();
    painter.drawImage(
        QRectF(QPointF(source.topLeft()) / pixelRatio, QSizeF(source.size()) / pixelRatio), m_picture, QRectF(source));
}

qreal homeTitleWidth()
{
    return QFontMetricsF(titleFont()).horizontalAdvance(titleFirstWord() + titleSecondWord());
}

qreal paintHomeTitle(QPainter& painter, const QPointF& baselineLeft, ColorScheme scheme)
{
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    const QString first = titleFirstWord();
    const qreal firstWidth = metrics.horizontalAdvance(first);
    const qreal secondWidth = metrics.horizontalAdvance(titleSecondWord());
    painter.save();
    painter.setFont(font);
    painter.setPen(VimoTheme::foreground().resolved(scheme));
    painter.drawText(baselineLeft, first);
    const QRectF secondBox(
        baselineLeft.x() + firstWidth, baselineLeft.y() - metrics.ascent(), secondWidth, metrics.height());
    // The vimo accent whatever the chosen palette.
    painter.setPen(QPen(QBrush(VimoTheme::accentGradient(VimoPalette::vimo, scheme, secondBox)), 0));
    painter.drawText(QPointF(secondBox.left(), baselineLeft.y()), titleSecondWord());
    painter.restore();
    return firstWidth + secondWidth;
}

void paintSyncStatusLine(
    QPainter& painter, const QRectF& box, const QString& statusText, const QColor& dotColor, ColorScheme scheme)
{
    const QFont font = textFont(11, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const qreal width = std::min(box.width(), kStatusLineWidth);
    const qreal textRoom = std::max<qreal>(0, width - kDot - 6);
    const QString shown = metrics.elidedText(displayLine(statusText), Qt::ElideRight, textRoom);
    const qreal textWidth = metrics.horizontalAdvance(shown);
    const qreal right = box.right();
    const QRectF textBox(right - textWidth, box.top(), textWidth, box.height());
    const QRectF dot(textBox.left() - 6 - kDot, box.center().y() - kDot / 2, kDot, kDot);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath dotShape;
    dotShape.addEllipse(dot);
    drawBlurredShadow(painter, dotShape, withOpacity(dotColor, 0.8), 4);
    painter.fillPath(dotShape, dotColor);
    painter.setFont(font);
    painter.setPen(VimoTheme::foregroundTertiary().resolved(scheme));
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    painter.restore();
}

void paintRoundIcon(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(rect.center() - QPointF(16, 16), QSizeF(32, 32));
    painter.setBrush(withOpacity(color, 0.12));
    painter.setPen(QPen(withOpacity(color, 0.28), 1));
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    drawSymbol(painter, circle, symbol, 13, color);
    painter.restore();
}

QSizeF pillSize(const QString& title)
{
    const QFontMetricsF metrics(textFont(kPillFont, QFont::DemiBold));
    return {12 + kPillFont + 6 + metrics.horizontalAdvance(title) + 12, 6 + metrics.height() + 6};
}

void paintPill(QPainter& painter, const QRectF& rect, const QString& title, const QString& symbol, const QColor& accent,
    qreal backgroundOpacity)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRectPath(rect, rect.height() / 2), withOpacity(accent, backgroundOpacity));
    const QRectF symbolBox(rect.left() + 12, rect.top(), kPillFont, rect.height());
    drawSymbol(painter, symbolBox, symbol, kPillFont, accent);
    painter.setFont(textFont(kPillFont, QFont::DemiBold));
    painter.setPen(accent);
    painter.drawText(
        QRectF(symbolBox.right() + 6, rect.top(), rect.right() - 12 - symbolBox.right() - 6, rect.height()),
        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);
    painter.restore();
}

QSizeF launchSwitchSize(const QString& label)
{
    const QFontMetricsF metrics(textFont(12, QFont::Medium));
    return {kSwitchTrackWidth + 8 + metrics.horizontalAdvance(label), std::max(kSwitchTrackHeight, metrics.height())};
}

void paintLaunchSwitch(
    QPainter& painter, const QRectF& rect, const QString& label, bool on, const QColor& accent, ColorScheme scheme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect.left(), rect.center().y() - kSwitchTrackHeight / 2, kSwitchTrackWidth, kSwitchTrackHeight);
    painter.fillPath(roundedRectPath(track, kSwitchTrackHeight / 2),
        on ? accent : VimoTheme::foregroundStrong().withOpacity(0.18).resolved(scheme));
    const qreal knob = kSwitchTrackHeight - 4;
    const QRectF knobRect(on ? track.right() - 2 - knob : track.left() + 2, track.top() + 2, knob, knob);
    painter.setBrush(Qt::white);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(knobRect);
    painter.setFont(textFont(12, QFont::Medium));
    painter.setPen(VimoTheme::foregroundSecondary().resolved(scheme));
    painter.drawText(QRectF(track.right() + 8, rect.top(), rect.right() - track.right() - 8, rect.height()),
        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, label);
    painter.restore();
}

qreal otherAccessoriesHeaderHeight()
{
    return 12 + std::max<qreal>(QFontMetricsF(textFont(13, QFont::DemiBold)).height(), 14) + 12;
}

void paintOtherAccessoriesHeader(QPainter& painter, const QRectF& rect, qsizetype count, bool open, ColorScheme scheme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRectPath(rect, 14), VimoTheme::foregroundStrong().withOpacity(0.05).resolved(scheme));
    const QRectF content = rect.adjusted(14, 12, -14, -12);
    const QColor tertiary = VimoTheme::foregroundTertiary().resolved(scheme);
    const QRectF symbolBox(content.left(), content.top(), 16, content.height());
    drawSymbol(painter, symbolBox, u"dot.radiowaves.left.and.right", 14, tertiary);
    const QRectF chevronBox(content.right() - 12, content.top(), 12, content.height());
    drawSymbol(painter, chevronBox, open ? u"chevron.up" : u"chevron.down", 11, tertiary);
    painter.setFont(textFont(13, QFont::DemiBold));
    painter.setPen(VimoTheme::foregroundSecondary().resolved(scheme));
    const QRectF textBox(
        symbolBox.right() + 10, content.top(), chevronBox.left() - 10 - symbolBox.right() - 10, content.height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
        localized(u"Other accessories (%lld)", {qint64(count)}));
    painter.restore();
}

void ThisMacCard::paint(QPainter& painter, const QRectF& rect, ColorScheme scheme) const
{
    const auto deviceLook = VimoTheme::deviceStyle(device, palette, std::nullopt);
    const auto statusLook = VimoTheme::statusStyle(device, palette, now, std::nullopt);
    VimoGlassCard card;
    card.cornerRadius = 26;
    card.accent = deviceLook.base;
    card.glowOpacity = 0.16;
    card.edge = VimoCardEdge::top;
    card.style = cardStyle;
    card.paintBackground(painter, rect, cardStyle, scheme);

    const QRectF content = rect.adjusted(18, 18, -18, -18);
    VimoBatteryIndicator indicatorValue;
    indicatorValue.kind = indicator;
    indicatorValue.level = device.batteryLevel < 0 ? -1 : device.batteryLevel;
    indicatorValue.style = statusLook;
    indicatorValue.size = 112;
    indicatorValue.icon = symbolName(device, std::nullopt);
    indicatorValue.showsPercent = true;

    const QFont nameFont = textFont(15, QFont::DemiBold);
    const QFont stateFont = textFont(12, QFont::DemiBold);
    const qreal nameHeight = lineHeight(nameFont);
    const qreal stateHeight = std::max<qreal>(lineHeight(stateFont), 11);
    const qreal stackHeight = 112 + 10 + nameHeight + 10 + stateHeight;
    qreal y = content.center().y() - stackHeight / 2;

    indicatorValue.paint(painter, QRectF(content.center().x() - 56, y, 112, 112), scheme);
    y += 112 + 10;
    drawFittedLine(painter, QRectF(content.left(), y, content.width(), nameHeight), displayLine(device.name), nameFont,
        VimoTheme::foreground().resolved(scheme), 0.8);
    y += nameHeight + 10;

    const QColor stateColor = statusLook.base.resolved(scheme);
    const QString text = displayLine(stateRowText(device));
    const QFontMetricsF stateMetrics(stateFont);
    const qreal textWidth = std::min(stateMetrics.horizontalAdvance(text), content.width() - 16);
    const qreal rowWidth = 11 + 5 + textWidth;
    const QRectF symbolBox(content.center().x() - rowWidth / 2, y, 11, stateHeight);
    painter.save();
    drawSymbol(painter, symbolBox, stateSymbolName(device.batteryState), 11, stateColor);
    painter.setFont(stateFont);
    painter.setPen(stateColor);
    painter.drawText(QRectF(symbolBox.right() + 5, y, textWidth, stateHeight),
        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
        stateMetrics.elidedText(text, Qt::ElideRight, textWidth));
    painter.restore();

    card.paintOverlay(painter, rect, cardStyle, scheme);
}

} // namespace vimo
