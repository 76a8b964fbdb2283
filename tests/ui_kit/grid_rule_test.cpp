#include "ui_kit/grid_rule.h"

#include <gtest/gtest.h>

#include <limits>

namespace vimo {
namespace {

using VimoTheme::gridColumnCount;

TEST(GridRule, ColumnsOfAtLeastTheLayoutsMinimumWidth)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double width;
        double spacing;
        HomeLayout layout;
        int expected;
    } cases[] = {
        {700, 12, HomeLayout::tiles, 4}, // 712 / 172
        {700, 12, HomeLayout::mini, 6},  // 712 / 116
        {700, 12, HomeLayout::list, 2},  // 712 / 332
        {332, 12, HomeLayout::tiles, 2}, // exactly 344 / 172
        {331.9, 12, HomeLayout::tiles, 1},
        {100, 12, HomeLayout::list, 1},
        {100, 12, HomeLayout::tiles, 1},
        {100, 12, HomeLayout::mini, 1},
        {0, 12, HomeLayout::mini, 1},
        {-500, 12, HomeLayout::mini, 1},
        {104, 0, HomeLayout::mini, 1},
        {208, 0, HomeLayout::mini, 2},
        {std::numeric_limits<double>::quiet_NaN(), 12, HomeLayout::tiles, 1},
        {-infinity, 12, HomeLayout::tiles, 1},
        {700, std::numeric_limits<double>::quiet_NaN(), HomeLayout::tiles, 1},
        {700, -160, HomeLayout::tiles, 1}, // no room between columns at all
        {infinity, 12, HomeLayout::tiles, std::numeric_limits<int>::max()},
        {1e300, 12, HomeLayout::tiles, std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gridColumnCount(c.width, c.spacing, c.layout), c.expected)
            << c.width << " wide, " << c.spacing << " apart, " << toString(c.layout).toStdString();
}

} // namespace
} // namespace vimo
