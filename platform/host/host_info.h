#pragma once

#include <QString>

#include <optional>

namespace vimo {

// What the system calls this computer.
class HostInfo {
public:
    virtual ~HostInfo() = default;
    // The name the user gave this computer for people to read; nothing when there is none.
    virtual std::optional<QString> localizedName() const = 0;
};

} // namespace vimo
