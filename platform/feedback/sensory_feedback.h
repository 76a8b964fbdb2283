#pragma once

namespace vimo {

// Haptic feedback of a drag. Desktop Linux has no hardware for it, so the adapter does nothing;
// the port lets tests see that the window asked.
class SensoryFeedback {
public:
    virtual ~SensoryFeedback() = default;
    // A drag picked a card up (medium weight, full intensity).
    virtual void impact() = 0;
    // A dragged card moved to a new place.
    virtual void selection() = 0;
};

class NoSensoryFeedback final : public SensoryFeedback {
public:
    void impact() override { }
    void selection() override { }
};

} // namespace vimo
