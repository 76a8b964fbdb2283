#include "remote/volume_hud_view.h"

#include "platform/text/localized.h"
#include "remote/unit_level.h"
#include "ui_kit/device_styles.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/symbols.h"
#include "ui_kit/vimo_theme.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vimo::VolumeHUDView {
namespace {

// The display is always drawn in the dark look, whatever the desktop's.
constexpr ColorScheme kScheme = ColorScheme::dark;

constexpr qreal kCornerRadius = 32;
constexpr qreal kPadding = 20;
constexpr qreal kSpacing = 14;
constexpr qreal kSymbolWidth = 28;
constexpr qreal kSymbolSize = 20;
constexpr qreal kBarHeight = 8;
constexpr qreal kPercentWidth = 30;
constexpr qreal kPercentSize = 14;
// The glass behind the row: a dark, see-through fill stands in for the blurred material.
const QColor kMaterial(24, 24, 28, 196);

QRectF capsule(qreal x, qreal centreY, qreal width, qreal height)
{
    return QRectF(x, centreY - height / 2, width, height);
}

void fillCapsule(QPainter& painter, const QRectF& rect, const QBrush& brush)
{
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(path, brush);
}

// Digits of equal width: each digit is centred in a cell as wide as the widest digit, the text
// set against the box's trailing edge.
void drawEqualWidthDigits(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color)
{
    const QFontMetricsF metrics(font);
    qreal cell = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        cell = std::max(cell, metrics.horizontalAdvance(QChar::fromLatin1(digit)));
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    qreal right = box.right();
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const qreal width = text.at(i).isDigit() ? cell : metrics.horizontalAdvance(text.at(i));
        painter.drawText(QRectF(right - width, box.top(), width, box.height()), Qt::AlignCenter, QString(text.at(i)));
        right -= width;
    }
    painter.restore();
}

} // namespace

double clampedLevel(double volume)
{
    return unitLevel(volume);
}

double shownLevel(const VolumeHUDLook& look)
{
    return look.muted ? 0.0 : clampedLevel(look.volume);
}

QString symbolName(const VolumeHUDLook& look)
{
    const double level = clampedLevel(look.volume);
    switch (look.kind) {
    case HUDKind::volume:
        if (look.muted || level == 0)
            return QStringLiteral("speaker.slash.fill");
        if (level < 0.34)
            return QStringLiteral("speaker.wave.1.fill");
        return level < 0.67 ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("speaker.wave.3.fill");
    case HUDKind::brightness:
        return look.muted || level < 0.5 ? QStringLiteral("sun.min.fill") : QStringLiteral("sun.max.fill");
    case HUDKind::keyboard:
        return look.muted || level == 0 ? QStringLiteral("light.min") : QStringLiteral("light.max");
    }
    return {};
}

QString percentText(const VolumeHUDLook& look)
{
    return localized(u"%lld", {qint64(std::lround(shownLevel(look) * 100))});
}

std::vector<QColor> barColors(const VolumeHUDLook& look)
{
    switch (look.kind) {
    case HUDKind::volume: {
        const VimoTheme::StatusStyle accent = VimoTheme::accent(look.palette);
        return {accent.base.resolved(kScheme), accent.mid.resolved(kScheme), accent.bright.resolved(kScheme)};
    }
    case HUDKind::brightness:
        return {VimoTheme::orange().resolved(kScheme), VimoTheme::amber().resolved(kScheme)};
    case HUDKind::keyboard: {
        const VimoTheme::StatusStyle style = VimoTheme::defaultStyle(DeviceType::unknown, look.palette);
        return {style.base.resolved(kScheme), style.bright.resolved(kScheme)};
    }
    }
    return {};
}

QColor symbolColor(const VolumeHUDLook& look)
{
    return (look.muted ? VimoTheme::orange() : VimoTheme::foreground()).resolved(kScheme);
}

void paint(QPainter& painter, const VolumeHUDLook& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(QPointF(0, 0), kSize);

    QPainterPath background;
    background.addRoundedRect(frame, kCornerRadius, kCornerRadius);
    painter.fillPath(background, kMaterial);
    // The border lies inside the shape.
    painter.setPen(QPen(VimoTheme::hairline().resolved(kScheme), 1));
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5, kCornerRadius - 0.5);

    const qreal centreY = frame.center().y();
    const QRectF symbolBox(kPadding, centreY - kSymbolWidth / 2, kSymbolWidth, kSymbolWidth);
    drawSymbol(painter, symbolBox, symbolName(look), kSymbolSize, symbolColor(look));

    const qreal barLeft = symbolBox.right() + kSpacing;
    const qreal barWidth = frame.width() - kPadding - kPercentWidth - kSpacing - barLeft;
    fillCapsule(painter, capsule(barLeft, centreY, barWidth, kBarHeight),
                withOpacity(VimoTheme::foregroundStrong().resolved(kScheme), 0.16));
    const QRectF fill = capsule(barLeft, centreY, std::max(kBarHeight, barWidth * shownLevel(look)), kBarHeight);
    QLinearGradient gradient(fill.topLeft(), fill.topRight());
    const std::vector<QColor> colors = barColors(look);
    for (std::size_t i = 0; i < colors.size(); ++i)
        gradient.setColorAt(colors.size() == 1 ? 0 : qreal(i) / qreal(colors.size() - 1), colors[i]);
    fillCapsule(painter, fill, gradient);

    const QRectF percentBox(barLeft + barWidth + kSpacing, 0, kPercentWidth, frame.height());
    drawEqualWidthDigits(painter, percentBox, percentText(look), textFont(kPercentSize, QFont::DemiBold),
                         VimoTheme::foregroundSecondary().resolved(kScheme));
    painter.restore();
}

} // namespace vimo::VolumeHUDView
