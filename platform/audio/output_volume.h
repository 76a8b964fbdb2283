#pragma once

#include <optional>

namespace vimo {

// The device's volume and mute state, read together; each none when it cannot be read.
struct OutputReading {
    std::optional<float> volume;
    std::optional<bool> muted;
};

// The volume and mute state of the current default output device, following a change of output
// (headphones plugged in, another device chosen) as soon as the system reports it. Every failure
// (no device, no server, a refused write, a server that does not answer in time) is none for a read
// and false for a write; nothing is logged.
class OutputVolume {
public:
    virtual ~OutputVolume() = default;
    // The device's main volume as a fraction of its nominal full level, as the device reports it:
    // 1.5 is 150 %.
    virtual std::optional<float> volume() = 0;
    virtual std::optional<bool> isMuted() = 0;
    // Both from one look at the device.
    virtual OutputReading read() = 0;
    // True when the device accepted the level; a level below 0 or not a number is taken as 0.
    virtual bool setVolume(float level) = 0;
    virtual bool setMuted(bool muted) = 0;
};

} // namespace vimo
