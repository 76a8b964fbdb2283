#pragma once

#include "platform/audio/output_volume.h"

#include <vector>

namespace vimo::test {

// One output device whose readings the test sets; a device that is gone (no default output)
// fails every call. Writes are recorded in order, accepted or not.
class FakeOutputVolume final : public OutputVolume {
public:
    bool hasDevice = true;
    std::optional<float> level = 0.5f; // none: the device has no volume control
    std::optional<bool> muted = false; // none: the device has no mute control
    bool acceptsWrites = true;
    std::vector<float> volumeWrites;
    std::vector<bool> muteWrites;

    int looks = 0; // each read of the device

    std::optional<float> volume() override
    {
        ++looks;
        return hasDevice ? level : std::nullopt;
    }
    std::optional<bool> isMuted() override
    {
        ++looks;
        return hasDevice ? muted : std::nullopt;
    }
    OutputReading read() override
    {
        ++looks;
        return hasDevice ? OutputReading{level, muted} : OutputReading{};
    }

    bool setVolume(float value) override
    {
        if (!hasDevice || !level)
            return false;
        volumeWrites.push_back(value);
        if (acceptsWrites)
            level = value;
        return acceptsWrites;
    }

    bool setMuted(bool value) override
    {
        if (!hasDevice || !muted)
            return false;
        muteWrites.push_back(value);
        if (acceptsWrites)
            muted = value;
        return acceptsWrites;
    }
};

} // namespace vimo::test
