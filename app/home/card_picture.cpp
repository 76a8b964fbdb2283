#include "app/home/card_picture.h"

#include <QPainter>

#include <algorithm>

namespace vimo {
namespace {

QRect visibleBounds(const QImage& image)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = y;
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

void CardPicture::draw(QPainter& painter, const QRect& rect, qreal ratio, const PaintCard& paint)
{
    if (m_stale || m_size != rect.size() || m_ratio != ratio)
        render(rect.size(), ratio, paint);
    if (!m_empty)
        painter.drawImage(QPointF(rect.topLeft()) + m_offset, m_visible);
}

void CardPicture::release()
{
    m_visible = {};
    m_stale = true;
}

// Only the pixels that show are kept: most of the shadow room is clear, and blending clear
// pixels on every copy would cost as much as the card itself.
void CardPicture::render(QSize size, qreal ratio, const PaintCard& paint)
{
    QImage picture((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, QRectF(QPointF(), QSizeF(size)));
    }
    const QRect shown = visibleBounds(picture);
    m_empty = shown.isEmpty();
    m_visible = picture.copy(shown);
    m_visible.setDevicePixelRatio(ratio);
    m_offset = QPointF(shown.topLeft()) / ratio;
    m_stale = false;
    m_size = size;
    m_ratio = ratio;
    ++m_renders;
}

} // namespace vimo
