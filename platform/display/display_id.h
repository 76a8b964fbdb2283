#pragma once

#include <cstdint>

namespace vimo {

// A display as the display list names it; stable while the display stays connected.
using DisplayID = std::uint32_t;

} // namespace vimo
