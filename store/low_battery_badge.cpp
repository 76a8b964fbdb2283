#include "store/low_battery_badge.h"

#include "model/device_texts.h"
#include "ui_kit/device_styles.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/kit_text.h"
#include "ui_kit/shapes.h"
#include "ui_kit/symbols.h"
#include "ui_kit/vimo_theme.h"

#include <QConicalGradient>
#include <QPainter>

#include <algorithm>

namespace vimo {
namespace {

constexpr qreal kCornerRadius = 28;
constexpr qreal kRingInset = 18;
constexpr qreal kLineWidth = 12;
constexpr qreal kSymbolSize = 26;
constexpr qreal kLevelTextSize = 20;
constexpr qreal kLabelSpacing = 2;

// base, base, bright, base, evenly spaced once round the whole circle clockwise from the top, however
// much of it the arc covers. Qt's conical gradient runs counter-clockwise from its start angle, so
// the positions are mirrored.
QConicalGradient arcGradient(const QPointF& center, const QColor& base, const QColor& bright)
{
    QConicalGradient gradient(center, 90);
    gradient.setColorAt(0, base);
    gradient.setColorAt(1.0 / 3, bright);
    gradient.setColorAt(2.0 / 3, base);
    gradient.setColorAt(1, base);
    return gradient;
}

} // namespace

QString badgeSymbolName(const DeviceSnapshot& device)
{
    return device.type == DeviceType::airPods ? QStringLiteral("airpods") : symbolName(device, std::nullopt);
}

double badgeFraction(qint64 level)
{
    return double(std::clamp<qint64>(level, 4, 100)) / 100;
}

void LowBatteryBadge::paint(
    QPainter& painter, ColorScheme scheme, TimePoint now, std::optional<AccessoryType> userChoice) const
{
    const VimoTheme::StatusStyle style = VimoTheme::statusStyle(device, palette, now, userChoice);
    const QColor base = style.base.resolved(scheme);
    const QColor bright = style.bright.resolved(scheme);
    const QColor foreground = VimoTheme::foreground().resolved(scheme);
    const QRectF frame(0, 0, kSize, kSize);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient background(frame.topLeft(), frame.bottomLeft());
    background.setColorAt(0, VimoTheme::backgroundTop().resolved(scheme));
    background.setColorAt(0.5, VimoTheme::backgroundMiddle().resolved(scheme));
    background.setColorAt(1, VimoTheme::backgroundBottom().resolved(scheme));
    painter.fillPath(roundedRectPath(frame, kCornerRadius), background);

    const QRectF circle = frame.adjusted(kRingInset, kRingInset, -kRingInset, -kRingInset);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(foreground, 0.12), kLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawEllipse(circle);

    const double fraction = badgeFraction(device.batteryLevel);
    QPainterPath arc;
    arc.arcMoveTo(circle, 90);
    arc.arcTo(circle, 90, -360 * fraction);
    painter.strokePath(
        arc, QPen(arcGradient(circle.center(), base, bright), kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));

    const QFont levelFont = textFont(kLevelTextSize, QFont::Bold);
    const qreal levelHeight = lineHeight(levelFont);
    const qreal labelHeight = kSymbolSize + kLabelSpacing + levelHeight;
    const qreal top = frame.center().y() - labelHeight / 2;
    drawSymbol(
        painter, QRectF(circle.left(), top, circle.width(), kSymbolSize), badgeSymbolName(device), kSymbolSize, base);
    drawFittedLine(painter, QRectF(circle.left(), top + kSymbolSize + kLabelSpacing, circle.width(), levelHeight),
        QString::number(device.batteryLevel) + u'%', levelFont, foreground);
    painter.restore();
}

QImage LowBatteryBadge::render(ColorScheme scheme, TimePoint now, std::optional<AccessoryType> userChoice) const
{
    const int pixels = int(kSize * kScale);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kScale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, scheme, now, userChoice);
    painter.end();
    return image;
}

} // namespace vimo
