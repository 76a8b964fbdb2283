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
#include <QtMath>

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
void drawEqualWidthDigits(
    QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color)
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

// The speaker and its waves on the symbol font's 24-unit grid: the body at the left, each wave an
// arc about the same centre.
constexpr qreal kGrid = 24;
constexpr QPointF kWaveCentre{11, 12};
constexpr qreal kFirstWaveRadius = 4;
constexpr qreal kWaveStep = 3.3;
constexpr qreal kWaveSpanDegrees = 90;
constexpr qreal kStrokeWidth = 2;

QPainterPath speakerBody()
{
    QPainterPath body;
    body.moveTo(2, 9);
    body.lineTo(6, 9);
    body.lineTo(11, 4);
    body.lineTo(11, 20);
    body.lineTo(6, 15);
    body.lineTo(2, 15);
    body.closeSubpath();
    return body;
}

void drawSpeaker(QPainter& painter, const QRectF& box, int waves, const QColor& color)
{
    painter.save();
    const qreal scale = kSymbolSize / kGrid;
    painter.translate(box.center() - QPointF(kGrid, kGrid) * scale / 2);
    painter.scale(scale, scale);
    painter.fillPath(speakerBody(), color);
    painter.setPen(QPen(color, kStrokeWidth, Qt::SolidLine, Qt::RoundCap));
    for (int wave = 0; wave < waves; ++wave) {
        const qreal radius = kFirstWaveRadius + kWaveStep * wave;
        const QRectF circle(kWaveCentre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
        painter.drawArc(circle, int(-kWaveSpanDegrees / 2 * 16), int(kWaveSpanDegrees * 16));
    }
    painter.restore();
}

// The keyboard glyph, lowered a little; the bright end adds rays above it.
void drawKeyboardLight(QPainter& painter, const QRectF& box, QStringView symbol, const QColor& color)
{
    const qreal glyphSize = kSymbolSize - 2;
    const QRectF glyphBox = box.translated(0, 3);
    vimo::drawSymbol(painter, glyphBox, symbol, glyphSize, color);
    if (symbol != u"light.max")
        return;
    painter.save();
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF centre(box.center().x(), box.top() + 11);
    for (const qreal degrees : {-150.0, -120.0, -90.0, -60.0, -30.0}) {
        const qreal radians = qDegreesToRadians(degrees);
        const QPointF direction(std::cos(radians), std::sin(radians));
        painter.drawLine(centre + direction * 6, centre + direction * 9);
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
    case HUDKind::keyboard: return look.muted || level == 0 ? QStringLiteral("light.min") : QStringLiteral("light.max");
    }
    return {};
}

int speakerWaves(const VolumeHUDLook& look)
{
    const double level = clampedLevel(look.volume);
    if (look.kind != HUDKind::volume || look.muted || level == 0)
        return 0;
    return level < 0.34 ? 1 : level < 0.67 ? 2 : 3;
}

void drawSymbol(QPainter& painter, const QRectF& box, const VolumeHUDLook& look)
{
    const QColor color = symbolColor(look);
    if (speakerWaves(look) > 0)
        drawSpeaker(painter, box, speakerWaves(look), color);
    else if (look.kind == HUDKind::keyboard)
        drawKeyboardLight(painter, box, symbolName(look), color);
    else
        vimo::drawSymbol(painter, box, symbolName(look), kSymbolSize, color);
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
    case HUDKind::brightness: return {VimoTheme::orange().resolved(kScheme), VimoTheme::amber().resolved(kScheme)};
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

QPainterPath outline()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), kSize), kCornerRadius, kCornerRadius);
    return path;
}

void paint(QPainter& painter, const VolumeHUDLook& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(QPointF(0, 0), kSize);

    const QColor material = look.opaque ? QColor(kMaterial.red(), kMaterial.green(), kMaterial.blue()) : kMaterial;
    painter.fillPath(outline(), material);
    // The border lies inside the shape.
    painter.setPen(QPen(VimoTheme::hairline().resolved(kScheme), 1));
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5, kCornerRadius - 0.5);

    const qreal centreY = frame.center().y();
    const QRectF symbolBox(kPadding, centreY - kSymbolWidth / 2, kSymbolWidth, kSymbolWidth);
    drawSymbol(painter, symbolBox, look);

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
