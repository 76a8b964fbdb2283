#pragma once

#include "remote/remote_controls.h"

namespace vimo {

class OutputVolume;

// The output volume and mute state of this computer's current default output device. It keeps no
// state of its own: the output follows the default device as it changes. Failures are none or
// false, never logged.
class MacVolumeController final : public VolumeController {
public:
    explicit MacVolumeController(OutputVolume& output) : m_output(output) { }

    // As the device reports it, not clamped.
    std::optional<float> volume() override;
    std::optional<bool> isMuted() override;
    // One look at the device for both.
    OutputReading read() override;
    // The level is held to 0...1 first; a level that is not a number becomes 0.
    bool setVolume(float level) override;
    bool setMuted(bool muted) override;

private:
    OutputVolume& m_output;
};

} // namespace vimo
