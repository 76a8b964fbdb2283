#pragma once

#include "platform/brightness/brightness_devices.h"
#include "platform/core/completion.h"
#include "platform/input/synthetic_input.h"
#include "remote/lazy_load.h"
#include "remote/remote_controls.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vimo {

class InputTrust;
class TimerHandle;
class Timers;

// Everything the remote control does to this computer beyond sound: display brightness, keyboard
// backlight, media and named keys, typed text and the pointer. Keys, text and pointer actions are
// posted only when the process is not sandboxed and the user trusts it with input; the direct
// brightness and backlight paths need neither, their key-press fallbacks need both. Nothing is
// reported beyond the results below; a request that cannot be carried out does nothing.
// Main thread only.
class MacInputController final : public InputController {
public:
    struct Sources {
        SyntheticInput& input;
        InputTrust& trust;
        BrightnessDevices& brightness;
        Timers& timers;
    };

    explicit MacInputController(Sources sources);
    ~MacInputController() override;
    MacInputController(const MacInputController&) = delete;
    MacInputController& operator=(const MacInputController&) = delete;

    // The process runs in an application sandbox (APP_SANDBOX_CONTAINER_ID is set).
    bool isSandboxed() const override;
    // Not sandboxed and trusted: keys and pointer events can be made now.
    bool inputReady() const override;
    // Offers the user to allow input, unless sandboxed; never waits.
    void requestAccessibilityPrompt() override;
    // Why input cannot be made, for the user; none when it can.
    std::optional<QString> permissionHint() const override;

    // The built-in display if there is one, else the main display.
    DisplayID targetDisplayID() const;
    // The display list is read once and kept until this is called: asking the display server for
    // it on every state reply and pointer move costs a round trip each.
    void displaysChanged() { m_displays.reset(); }
    // The target display's level as read, not clamped; none without a display control.
    std::optional<float> displayBrightness() override;
    // True when the level was set directly or at least one brightness key press was posted.
    [[nodiscard]] QCoro::Task<bool> setDisplayBrightness(double level) override;
    // The backlight level, held to 0...1; none when it cannot be read.
    std::optional<double> keyboardBrightness() override;
    [[nodiscard]] QCoro::Task<void> setKeyboardBrightness(double level) override;
    // The backlight level last asked for; stands in when the backlight cannot be read.
    double keyboardEstimate() const override { return m_keyboardEstimate; }

    // A named key ("playPause", "next", "previous", "seekBack", "seekForward", "space",
    // "backspace", "enter", "tab", "escape") or "type" with its text; other names do nothing.
    [[nodiscard]] QCoro::Task<void> key(
        InputSource source, const QString& name, const std::optional<QString>& text) override;
    // "move", "click", "doubleClick", "rightClick", "scroll", "dragBegin", "dragEnd"; other
    // actions do nothing.
    [[nodiscard]] QCoro::Task<void> pointer(InputSource source, const QString& action, double dx, double dy) override;
    // The same for input nobody awaits (tests and benchmarks).
    void key(const QString& name, const std::optional<QString>& text);
    void pointer(const QString& action, double dx, double dy);
    void dropPendingInput(InputSource source) override;
    bool isDragging() const override { return m_isDragging; }
    // Lets go of the button a posted drag holds (when its session ends); nothing when none is held.
    void releaseHeldButton() override;

    // Seconds between looks at the user's trust while a drag holds the button: when trust ends the
    // button goes up even though nothing more is asked for.
    static constexpr double kHeldButtonTrustCheck = 0.1;

    [[nodiscard]] QCoro::Task<bool> setKeyboardBrightnessDirect(double level);
    void postMediaKey(SystemKey key);
    // Posted in short batches, so a long text never holds up the main thread; what the same source
    // asks for meanwhile waits its turn behind it, other sources take turns with it.
    std::optional<Completion> typeText(InputSource source, const QString& text);
    void click(MouseButton button, int count);
    // The union of the active displays; the null rectangle without one.
    QRectF desktopBounds() const;

private:
    // Input asked for and not yet posted: text still to type from `typed` on, or an action.
    struct PendingInput {
        InputSource source = nullptr;
        QString text;
        qsizetype typed = 0;
        std::function<void()> action;
        Completion done;
    };
    enum class Progress { done, more, waitsForKey };

    bool mayPostInput() const;
    const std::vector<DisplayInfo>& displays() const;
    void pressSystemKey(SystemKey key, int times);
    void move(double dx, double dy, bool dragging);
    void scroll(double dx, double dy);
    std::optional<Completion> drag(InputSource source, bool begin);
    // Queues the input and posts what may go now; nothing once it has all been posted.
    std::optional<Completion> post(PendingInput input);
    std::optional<Completion> postAction(InputSource source, std::function<void()> action);
    std::optional<Completion> queueKey(InputSource source, const QString& name, const std::optional<QString>& text);
    std::optional<Completion> queuePointer(InputSource source, const QString& action, double dx, double dy);
    // One batch: a few pieces of the oldest input of each source, while trust holds.
    void postPending();
    // Takes the source's input (every source's without one) out of the queue; the caller tells
    // the waiters.
    [[nodiscard]] std::vector<Completion> takePending(std::optional<InputSource> source);
    // Trust has ended: what waits goes no further, and what is held is let go.
    void trustEnded();
    Progress postSome(PendingInput& input);

    SyntheticInput& m_input;
    // None until first asked for, and again once the displays have changed.
    mutable std::optional<std::vector<DisplayInfo>> m_displays;
    InputTrust& m_trust;
    Timers& m_timers;
    LazyLoad<DisplayBrightness> m_displayBrightness;
    double m_keyboardEstimate = 0.5;
    LazyLoad<KeyboardBacklight> m_keyboardBacklight;
    bool m_isDragging = false;
    // The button is down on the display server: a drag's press was posted and its release not yet.
    bool m_buttonHeld = false;
    // In the order asked for.
    std::deque<PendingInput> m_pending;
    std::unique_ptr<TimerHandle> m_nextBatch;
    // Looks at trust while the button is held.
    std::unique_ptr<TimerHandle> m_heldButtonCheck;
    // Awaited writes look at it before touching the controller again: it may be gone by then.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vimo
