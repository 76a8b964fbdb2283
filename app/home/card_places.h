#pragma once

#include "ui_kit/look_settings.h"

#include <QRect>

#include <cstddef>
#include <utility>
#include <vector>

namespace vimo {

// Where the cards of one list lie: the grid rule's rows (see gridShape), each as high as its
// highest card and spacing apart, a short last row sharing the full width among its cards. Worked
// out from the cards' heights alone, so that a list of any length is laid out without a widget
// for each of its cards.
class CardPlaces {
public:
    CardPlaces() = default;
    // cardHeights in the list's order; the cards go in rows from area's top left, area's width wide.
    CardPlaces(const std::vector<qreal>& cardHeights, const QRect& area, qreal spacing, HomeLayout layout);

    // Each card's rectangle, in the list's order.
    const std::vector<QRect>& rects() const { return m_rects; }
    int columns() const { return m_columns; }
    // From the top of the first row to the bottom of the last.
    qreal height() const { return m_height; }
    // The cards of the rows that reach into the band of rows top to bottom (inclusive): the first
    // and one past the last, in the list's order; an empty range when none does.
    std::pair<std::size_t, std::size_t> inBand(int top, int bottom) const;

private:
    struct Row {
        std::size_t first = 0;
        std::size_t end = 0;
        int top = 0;
        int bottom = 0;
    };

    std::vector<QRect> m_rects;
    std::vector<Row> m_rows;
    int m_columns = 1;
    qreal m_height = 0;
};

} // namespace vimo
