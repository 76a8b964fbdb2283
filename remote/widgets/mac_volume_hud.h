#pragma once

#include "remote/opacity_fade.h"
#include "remote/remote_controls.h"
#include "remote/volume_hud_model.h"

#include <memory>

namespace vimo {

class Clock;
class CompositingStatus;
class HUDPanel;
class TimerHandle;
class Timers;
class UserDefaultsDomains;

// The on-screen display of a level change: a floating panel near the bottom of the main screen
// that fades in on a change and out 1.6 s after the last one. The panel is mapped only while it
// shows or fades (without a compositor a mapped transparent window is a black box); nothing is
// mapped at start-up and a hidden display runs no timer. Main thread only.
class MacVolumeHUD final : public VolumeHUD {
public:
    struct Sources {
        Timers& timers;
        const Clock& clock;
        // The palette is read from here at every paint.
        UserDefaultsDomains& defaults;
        // Asked each time the display appears; none counts as a compositor.
        CompositingStatus* compositing = nullptr;
    };

    static constexpr double kFadeInSeconds = 0.18;
    static constexpr double kFadeOutSeconds = 0.3;
    static constexpr double kShownSeconds = 1.6;

    explicit MacVolumeHUD(Sources sources);
    ~MacVolumeHUD() override;
    MacVolumeHUD(const MacVolumeHUD&) = delete;
    MacVolumeHUD& operator=(const MacVolumeHUD&) = delete;

    void show(HUDKind kind, double value, bool muted) override;
    // Starts the fade-out; the hide wait calls it.
    void hide();

    const VolumeHUDModel& model() const { return m_model; }
    // Shown or fading in.
    bool isShowing() const { return m_isShowing; }
    double opacity() const { return m_fade.opacity(); }
    HUDPanel& panel() const { return *m_panel; }

private:
    std::unique_ptr<HUDPanel> makePanel(bool composited);
    // A hidden panel is made again when the compositor came or went since it was made.
    void matchCompositor();
    void place();

    Timers& m_timers;
    UserDefaultsDomains& m_defaults;
    CompositingStatus* m_compositing;
    VolumeHUDModel m_model;
    std::unique_ptr<HUDPanel> m_panel;
    std::unique_ptr<TimerHandle> m_hideTask;
    bool m_isShowing = false;
    OpacityFade m_fade;
};

} // namespace vimo
