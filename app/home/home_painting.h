#pragma once

#include "model/device_snapshot.h"
#include "platform/appearance/appearance.h"
#include "ui_kit/look_settings.h"
#include "ui_kit/vimo_theme.h"

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace vimo {

// Paint functions of the home window's own pieces. Each takes what it draws as plain values.

// The window gradient, top to bottom.
void paintWindowGradient(QPainter& painter, const QRectF& rect, ColorScheme scheme);
// The window gradient and the three blurred glow circles of the palette, around rect's centre.
void paintHomeBackground(QPainter& painter, const QRectF& rect, VimoPalette palette, ColorScheme scheme);

// The home background drawn once for a size, pixel ratio, palette and scheme, then copied: the
// window repaints under its moving cards at every scroll step, and blurring the glow circles up
// to full size and filling the gradient each time would cost several times what the cards do.
class HomeBackgroundPicture {
public:
    // Draws the part of the background over exposed (in the window's coordinates) for a window of size.
    void paint(
        QPainter& painter, const QRect& exposed, QSize size, qreal pixelRatio, VimoPalette palette, ColorScheme scheme);
    // Gives the picture's memory back, until the next paint.
    void release() { m_picture = {}; }
    bool isHeld() const { return !m_picture.isNull(); }
    // How often the background was drawn afresh.
    int renders() const { return m_renders; }

private:
    QImage m_picture;
    VimoPalette m_palette = VimoPalette::vimo;
    ColorScheme m_scheme = ColorScheme::dark;
    int m_renders = 0;
};

// "Vimo Link", the second word in the vimo accent gradient whatever the palette. Returns its width.
qreal paintHomeTitle(QPainter& painter, const QPointF& baselineLeft, ColorScheme scheme);
qreal homeTitleWidth();

// The status line in a box at most 240 wide, trailing-aligned: the glowing dot stays, the text is
// cut on one line.
void paintSyncStatusLine(
    QPainter& painter, const QRectF& box, const QString& statusText, const QColor& dotColor, ColorScheme scheme);

// A symbol in a 32 × 32 circle of its colour.
void paintRoundIcon(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color);

// A capsule pill of a symbol and a title in the accent; its natural size.
QSizeF pillSize(const QString& title);
void paintPill(QPainter& painter, const QRectF& rect, const QString& title, const QString& symbol, const QColor& accent,
    qreal backgroundOpacity);

// The switch's track and knob (on or off) and its label beside it; its natural size.
QSizeF launchSwitchSize(const QString& label);
void paintLaunchSwitch(
    QPainter& painter, const QRectF& rect, const QString& label, bool on, const QColor& accent, ColorScheme scheme);

// The header of the other-accessories section.
void paintOtherAccessoriesHeader(QPainter& painter, const QRectF& rect, qsizetype count, bool open, ColorScheme scheme);
qreal otherAccessoriesHeaderHeight();

// This computer's large card: indicator, name and state row on a glass card.
struct ThisMacCard {
    DeviceSnapshot device;
    IndicatorStyle indicator = IndicatorStyle::ring;
    CardStyle cardStyle = CardStyle::glass;
    VimoPalette palette = VimoPalette::vimo;
    TimePoint now = 0;

    static constexpr qreal kWidth = 248;
    static constexpr qreal kHeight = 248;

    void paint(QPainter& painter, const QRectF& rect, ColorScheme scheme) const;
};

} // namespace vimo
