#pragma once

#include <functional>
#include <memory>

namespace vimo {

// Tells when the system has resumed from sleep.
class WakeNotices {
public:
    // Notices last as long as their registration.
    class Registration {
    public:
        virtual ~Registration() = default;
    };

    virtual ~WakeNotices() = default;

    // Calls onWake on the main thread after each resume; nothing when the system gives no notices.
    virtual std::unique_ptr<Registration> registerForWakes(std::function<void()> onWake) = 0;
};

} // namespace vimo
