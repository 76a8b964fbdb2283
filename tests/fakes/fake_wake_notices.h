#pragma once

#include "platform/wake/wake_notices.h"
#include "tests/fakes/fake_listeners.h"

namespace vimo::test {

// Every registration hears of each wake() for as long as it lives.
class FakeWakeNotices final : public WakeNotices {
public:
    int registrationRequests = 0;

    std::unique_ptr<Registration> registerForWakes(std::function<void()> onWake) override
    {
        ++registrationRequests;
        return m_listeners.add(std::move(onWake));
    }

    void wake() const { m_listeners.notify(); }
    int liveRegistrations() const { return m_listeners.liveCount(); }

private:
    FakeListeners<Registration> m_listeners;
};

} // namespace vimo::test
