#pragma once

#include "platform/brightness/brightness_devices.h"

#include <vector>

namespace vimo::test {

// A display control and a keyboard backlight whose levels the test sets. present* decides what
// an open finds; opens are counted, since a device is looked for once only.
class FakeBrightnessDevices final : public BrightnessDevices {
public:
    struct Level {
        std::optional<float> reading = 0.5f; // none: the read fails
        bool acceptsWrites = true;
        std::vector<float> writes;
        std::vector<DisplayID> displaysAsked;
    };

    bool displayPresent = true;
    bool keyboardPresent = true;
    int displayOpens = 0;
    int keyboardOpens = 0;
    Level display;
    Level keyboard;

    std::unique_ptr<DisplayBrightness> openDisplayBrightness() override
    {
        ++displayOpens;
        return displayPresent ? std::make_unique<Display>(display) : nullptr;
    }
    std::unique_ptr<KeyboardBacklight> openKeyboardBacklight() override
    {
        ++keyboardOpens;
        return keyboardPresent ? std::make_unique<Keyboard>(keyboard) : nullptr;
    }

private:
    static bool write(Level& level, float value)
    {
        level.writes.push_back(value);
        if (level.acceptsWrites)
            level.reading = value;
        return level.acceptsWrites;
    }

    class Display final : public DisplayBrightness {
    public:
        explicit Display(Level& level) : m_level(level) { }
        std::optional<float> brightness(DisplayID id) override
        {
            m_level.displaysAsked.push_back(id);
            return m_level.reading;
        }
        [[nodiscard]] QCoro::Task<bool> setBrightness(DisplayID id, float value) override
        {
            m_level.displaysAsked.push_back(id);
            co_return write(m_level, value);
        }

    private:
        Level& m_level;
    };

    class Keyboard final : public KeyboardBacklight {
    public:
        explicit Keyboard(Level& level) : m_level(level) { }
        std::optional<float> brightness() override { return m_level.reading; }
        [[nodiscard]] QCoro::Task<bool> setBrightness(float value) override { co_return write(m_level, value); }

    private:
        Level& m_level;
    };
};

} // namespace vimo::test
