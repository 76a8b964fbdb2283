#pragma once

#include <optional>

namespace vimo {

// How long the user has left this computer alone.
class IdleTime {
public:
    virtual ~IdleTime() = default;
    // Seconds since the last input of any kind; none when the system cannot tell.
    virtual std::optional<double> secondsSinceLastInput() const = 0;
};

} // namespace vimo
