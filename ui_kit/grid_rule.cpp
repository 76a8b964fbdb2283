#include "ui_kit/grid_rule.h"

#include <cmath>
#include <limits>

namespace vimo::VimoTheme {

double minimumColumnWidth(HomeLayout layout)
{
    switch (layout) {
    case HomeLayout::list: return 320;
    case HomeLayout::tiles: return 160;
    case HomeLayout::mini: break;
    }
    return 104;
}

int gridColumnCount(double width, double spacing, HomeLayout layout)
{
    const double step = minimumColumnWidth(layout) + spacing;
    if (!(width > 0) || !(step > 0))
        return 1;
    const double columns = std::trunc((width + spacing) / step);
    // Checked before converting: a count that is no number or beyond int would be undefined.
    if (!(columns >= 1))
        return 1;
    if (columns >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(columns);
}

} // namespace vimo::VimoTheme
