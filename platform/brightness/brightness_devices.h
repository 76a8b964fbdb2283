#pragma once

#include "platform/display/display_id.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vimo {

// Levels are fractions 0...1 of the device's range. A read that fails is none; a write is true
// only when the device took the level. Writes go through the system's services and are awaited,
// never waited for on the caller's thread.
class DisplayBrightness {
public:
    virtual ~DisplayBrightness() = default;
    virtual std::optional<float> brightness(DisplayID display) = 0;
    [[nodiscard]] virtual QCoro::Task<bool> setBrightness(DisplayID display, float level) = 0;
};

class KeyboardBacklight {
public:
    virtual ~KeyboardBacklight() = default;
    virtual std::optional<float> brightness() = 0;
    [[nodiscard]] virtual QCoro::Task<bool> setBrightness(float level) = 0;
};

// Opens the brightness controls this computer has; nullptr when it has none. Whether a control
// exists is decided when it is opened.
class BrightnessDevices {
public:
    virtual ~BrightnessDevices() = default;
    virtual std::unique_ptr<DisplayBrightness> openDisplayBrightness() = 0;
    virtual std::unique_ptr<KeyboardBacklight> openKeyboardBacklight() = 0;
};

} // namespace vimo
