#pragma once

#include <algorithm>
#include <cmath>

namespace vimo {

// A level held to 0...1; a level that is not a number becomes 0 (std::clamp would keep it).
inline double unitLevel(double level)
{
    return std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 1.0);
}

} // namespace vimo
