#pragma once

#include "platform/audio/output_volume.h"
#include "remote/input_access.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace vimo {

// What the on-screen display shows: the output volume, the display brightness or the keyboard backlight.
enum class HUDKind { volume, brightness, keyboard };

// The output volume and mute of the default output device. Every failure is nothing for a read
// and false for a write; nothing is logged. Main thread only, each call bounded by a short time-out.
class VolumeController {
public:
    virtual ~VolumeController() = default;

    // As the device reports it, not clamped.
    virtual std::optional<float> volume() = 0;
    virtual std::optional<bool> isMuted() = 0;
    // Both, where the device can give them in one look.
    virtual OutputReading read() { return {volume(), isMuted()}; }
    // Clamps to 0...1 (NaN counts as 0); true when the device took the new level.
    virtual bool setVolume(float level) = 0;
    virtual bool setMuted(bool muted) = 0;
};

// Who asked for input: a session, or nullptr for input nobody awaits (tests and benchmarks).
// Input still waiting to be posted belongs to its source.
using InputSource = const void*;

// Brightness, backlight, keys, typed text and the pointer on this computer, as a paired phone asks
// for them. Key and pointer actions do nothing unless input is ready when they are asked for and
// when they are posted. Main thread only.
// The sandbox and trust answers and the consent prompt come from InputAccess, which the views use.
class InputController : public InputAccess {
public:
    // The target display's level as read, not clamped; nothing when it cannot be read.
    virtual std::optional<float> displayBrightness() = 0;
    // True when the level was set directly or at least one brightness key was posted.
    [[nodiscard]] virtual QCoro::Task<bool> setDisplayBrightness(double level) = 0;
    // The keyboard backlight clamped to 0...1; nothing when it cannot be read.
    virtual std::optional<double> keyboardBrightness() = 0;
    // Sets the backlight directly or by key presses, and remembers the level as the estimate.
    [[nodiscard]] virtual QCoro::Task<void> setKeyboardBrightness(double level) = 0;
    // The last level asked for, 0.5 at creation: stands in when the backlight cannot be read.
    virtual double keyboardEstimate() const = 0;

    // The named key command ("play", "next", "type" with text, ...) asked for by source; done once
    // it has been posted or dropped, which for a long text is a while.
    [[nodiscard]] virtual QCoro::Task<void> key(
        InputSource source, const QString& name, const std::optional<QString>& text)
        = 0;
    // The named pointer action ("move", "click", "dragBegin", "scroll", ...); done likewise.
    [[nodiscard]] virtual QCoro::Task<void> pointer(InputSource source, const QString& action, double dx, double dy)
        = 0;
    // Drops what source asked for and is not yet posted: its session has ended.
    virtual void dropPendingInput(InputSource source) = 0;
    // Whether the last drag asked for is "dragBegin" (its press may still wait to be posted).
    virtual bool isDragging() const = 0;
    // Lets go of a button that a posted "dragBegin" holds down, where the pointer is; nothing when
    // none is held.
    virtual void releaseHeldButton() = 0;
};

// The floating panel that shows a level change for a moment.
class VolumeHUD {
public:
    virtual ~VolumeHUD() = default;

    // value is the level to show (clamped for drawing); muted only matters for the volume kind.
    virtual void show(HUDKind kind, double value, bool muted) = 0;
};

} // namespace vimo
