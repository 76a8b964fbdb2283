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
    // The operating system's name and version for people to read ("Debian GNU/Linux 12 (bookworm)").
    virtual QString systemVersion() const = 0;
    // The running kernel's version ("6.1.0-18-amd64").
    virtual QString kernelVersion() const = 0;
};

} // namespace vimo
