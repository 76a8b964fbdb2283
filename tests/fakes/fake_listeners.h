#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace vimo::test {

// The callbacks of a fake notification port: each one is called for as long as the registration
// made for it lives. Registration is the port's own registration class.
template <typename Registration> class FakeListeners {
public:
    std::unique_ptr<Registration> add(std::function<void()> callback)
    {
        auto held = std::make_shared<std::function<void()>>(std::move(callback));
        m_callbacks.push_back(held);
        return std::make_unique<Handle>(std::move(held));
    }

    void notify() const
    {
        for (const auto& weak : m_callbacks) {
            if (const auto callback = weak.lock())
                (*callback)();
        }
    }

    int liveCount() const
    {
        int count = 0;
        for (const auto& weak : m_callbacks)
            count += weak.expired() ? 0 : 1;
        return count;
    }

private:
    struct Handle final : Registration {
        explicit Handle(std::shared_ptr<std::function<void()>> c) : callback(std::move(c)) { }
        std::shared_ptr<std::function<void()>> callback;
    };
    std::vector<std::weak_ptr<std::function<void()>>> m_callbacks;
};

} // namespace vimo::test
