#include "app/home/card_places.h"

#include "app/home/home_derivations.h"

#include <QRectF>

#include <algorithm>

namespace vimo {

CardPlaces::CardPlaces(const std::vector<qreal>& cardHeights, const QRect& area, qreal spacing, HomeLayout layout)
{
    const GridShape shape = gridShape(int(cardHeights.size()), area.width(), spacing, layout);
    m_columns = shape.columns;
    m_rects.reserve(cardHeights.size());
    qreal y = area.top();
    std::size_t index = 0;
    for (const int size : shape.rowSizes) {
        const auto first = cardHeights.begin() + std::ptrdiff_t(index);
        const qreal height = *std::max_element(first, first + size);
        const qreal cellWidth = (area.width() - spacing * (size - 1)) / size;
        for (int i = 0; i < size; ++i)
            m_rects.push_back(QRectF(area.left() + i * (cellWidth + spacing), y, cellWidth, height).toAlignedRect());
        const QRect& lead = m_rects[index];
        m_rows.push_back({index, index + std::size_t(size), lead.top(), lead.bottom()});
        index += std::size_t(size);
        y += height + spacing;
    }
    m_height = m_rows.empty() ? 0 : y - spacing - area.top();
}

std::pair<std::size_t, std::size_t> CardPlaces::inBand(int top, int bottom) const
{
    // The rows go down the grid in order: the first that ends at or below top, and the first
    // after it that starts below bottom.
    const auto from
        = std::partition_point(m_rows.begin(), m_rows.end(), [top](const Row& row) { return row.bottom < top; });
    const auto to = std::partition_point(from, m_rows.end(), [bottom](const Row& row) { return row.top <= bottom; });
    if (from == to)
        return {0, 0};
    return {from->first, std::prev(to)->end};
}

} // namespace vimo
