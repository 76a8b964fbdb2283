#pragma once

#include "ui_kit/look_settings.h"
#include "ui_kit/vimo_theme.h"

#include <QString>

#include <optional>

class QPainter;
class QPainterPath;

namespace vimo {

// One battery level in the shape the user chose, in a look's colours, with the percentage, an
// optional badge symbol beside it and an optional symbol in its place. A reading without a level
// is always a ring. It draws into a size × size square centred in the rectangle it is given.
struct VimoBatteryIndicator {
    IndicatorStyle kind = IndicatorStyle::ring;
    qint64 level = -1; // negative: no level
    VimoTheme::StatusStyle style;
    qreal size = 72;
    // Shown inside the ring when no percentage is.
    std::optional<QString> icon;
    bool showsPercent = true;
    // A small symbol shown with the percentage.
    std::optional<QString> badge;
    // A symbol shown in place of the percentage.
    std::optional<QString> centerIcon;

    // Stroke of the ring and square shapes.
    qreal strokeWidth() const;
    // The battery body's fill and the bar's fill, never narrower than their minimum.
    qreal batteryFillWidth() const;
    qreal barFillWidth() const;

    void paint(QPainter& painter, const QRectF& rect, ColorScheme scheme) const;

private:
    enum class Axis { vertical, horizontal };

    qreal centerContentHeight(Axis axis) const;
    void paintRing(QPainter& painter, const QRectF& frame, ColorScheme scheme) const;
    void paintSquare(QPainter& painter, const QRectF& frame, ColorScheme scheme) const;
    void paintBattery(QPainter& painter, const QRectF& frame, ColorScheme scheme) const;
    void paintBar(QPainter& painter, const QRectF& frame, ColorScheme scheme) const;
    void paintCenterContent(QPainter& painter, const QRectF& box, Axis axis, ColorScheme scheme) const;
    void paintCenterSymbol(
        QPainter& painter, const QRectF& box, const QString& symbol, qreal symbolSize, ColorScheme scheme) const;
    void paintBadgeStack(QPainter& painter, const QRectF& box, Axis axis, ColorScheme scheme) const;
    void paintGlowingFill(QPainter& painter, const QPainterPath& shape, const QRectF& along, ColorScheme scheme) const;
};

} // namespace vimo
