#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>

#include <functional>

class QPainter;

namespace vimo {

// A card's picture, made afresh only when what the card shows, its size or the screen's pixel
// ratio changed: scrolling, a wobble and a redraw with the same data only copy it. The picture is
// also how the card fades as one: its translucent layers, faded one by one, would show more of
// themselves than the card shows of itself.
class CardPicture {
public:
    // Paints the card over a transparent picture; the rect holds the card and its shadow room.
    using PaintCard = std::function<void(QPainter& painter, const QRectF& rect)>;

    // Draws the picture over rect, making it first when it is stale.
    void draw(QPainter& painter, const QRect& rect, qreal ratio, const PaintCard& paint);
    // What the card shows changed: the next draw makes the picture afresh, and the stale one's
    // memory goes back at once.
    void invalidate() { release(); }
    // Gives the picture's memory back, until the next draw.
    void release();
    bool isHeld() const { return !m_visible.isNull(); }
    // How often the picture was made.
    int renders() const { return m_renders; }

private:
    void render(QSize size, qreal ratio, const PaintCard& paint);

    QImage m_visible;
    QPointF m_offset;
    bool m_stale = true;
    bool m_empty = false;
    QSize m_size;
    qreal m_ratio = 0;
    int m_renders = 0;
};

} // namespace vimo
