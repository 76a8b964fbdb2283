#pragma once

#include "ui_kit/vimo_theme.h"

#include <QWidget>

namespace vimo {

class Appearance;
class UserDefaultsDomains;

// One lamp dot of a fixed size, with room around it for its glow (the widget is larger than the
// dot by room()): lay it out by the dot, letting the glow spill over its neighbours. Repaints
// when the appearance or the stored palette changes.
class LampDotWidget final : public QWidget {
    Q_OBJECT
public:
    LampDotWidget(DynamicColor color, qreal size, UserDefaultsDomains& domains, Appearance& appearance,
        QWidget* parent = nullptr);

    const DynamicColor& color() const { return m_color; }
    void setColor(DynamicColor color);
    // Where the dot itself is drawn.
    QRectF dotRect() const;
    // The room for the glow around the dot, in whole pixels.
    QMargins room() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DynamicColor m_color;
    qreal m_size;
    Appearance& m_appearance;
};

} // namespace vimo
