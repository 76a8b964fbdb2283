#include "widget/widget_glass_background.h"

#include "ui_kit/device_styles.h"
#include "ui_kit/shapes.h"

#include <QPainter>
#include <QRadialGradient>

namespace vimo {

DynamicColor WidgetGlassBackground::paletteTint(VimoPalette palette)
{
    const auto scaled = [palette](quint32 dark) {
        return VimoTheme::dynamicColor(dark, VimoTheme::scaledHex(dark, lightFactor(palette).value_or(1)));
    };
    switch (palette) {
    case VimoPalette::vimo: return VimoTheme::dynamicColor(0x8F8CFF, 0x5B5BEA);
    case VimoPalette::sunset: return scaled(0xE07CFF);
    case VimoPalette::ocean: return scaled(0x7A8CFF);
    case VimoPalette::neon: return scaled(0xA35CFF);
    case VimoPalette::pastel: return scaled(0xBDC0FF);
    case VimoPalette::graphite: break;
    }
    return scaled(0xC6CFE0);
}

WidgetGlassBackground::WidgetGlassBackground(const WidgetScene& scene, const DeviceList& sortedDevices)
    : m_scene(scene), m_sorted(sortedDevices)
{
}

QColor WidgetGlassBackground::tint() const
{
    const VimoPalette palette = m_scene.entry.look.palette;
    if (m_scene.family == WidgetFamily::systemSmall && !m_sorted.isEmpty()) {
        const DeviceSnapshot& shown = m_sorted.first();
        return VimoTheme::deviceStyle(shown, palette, m_scene.accessoryChoice(shown)).base.resolved(m_scene.scheme);
    }
    return paletteTint(palette).resolved(m_scene.scheme);
}

bool WidgetGlassBackground::showsTopStrip() const
{
    return m_scene.family == WidgetFamily::systemSmall && m_scene.entry.look.cardStyle != CardStyle::soft;
}

void WidgetGlassBackground::paint(QPainter& painter, const QRectF& container, qreal cornerRadius) const
{
    const bool dark = m_scene.scheme == ColorScheme::dark;
    const QColor tinted = tint();
    const auto withOpacity = [&tinted, this](qreal opacity) {
        return DynamicColor::fixed(tinted).withOpacity(opacity).resolved(m_scene.scheme);
    };
    const QPainterPath shape = roundedRectPath(container, cornerRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(shape, Qt::IntersectClip);

    switch (m_scene.entry.look.cardStyle) {
    case CardStyle::glass: {
        QLinearGradient surface(container.topLeft(), container.bottomLeft());
        surface.setColorAt(0, dark ? QColor(23, 28, 69) : QColor(Qt::white));
        surface.setColorAt(1, dark ? QColor(15, 19, 48) : QColor(247, 245, 254));
        painter.fillPath(shape, surface);
        QRadialGradient glow(container.topRight(), kGlowRadius);
        glow.setColorAt(0, withOpacity(dark ? 0.24 : 0.12));
        glow.setColorAt(1, withOpacity(0));
        painter.fillPath(shape, glow);
        break;
    }
    case CardStyle::soft: {
        painter.fillPath(shape, dark ? QColor(18, 24, 56) : QColor(Qt::white));
        QLinearGradient wash(container.topLeft(), container.bottomRight());
        wash.setColorAt(0, withOpacity(dark ? 0.34 : 0.25));
        wash.setColorAt(1, withOpacity(0.08));
        painter.fillPath(shape, wash);
        break;
    }
    case CardStyle::outline:
        painter.fillPath(shape, dark ? QColor(13, 17, 41) : QColor(Qt::white));
        strokeInside(painter, container, cornerRadius, kBorderWidth, withOpacity(dark ? 0.85 : 0.65));
        break;
    }
    if (showsTopStrip())
        painter.fillRect(QRectF(container.left(), container.top(), container.width(), kStripHeight), tinted);
    painter.restore();
}

} // namespace vimo
