#pragma once

#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

namespace vimo {

// Something that ends once, for coroutines to co_await. Copies share the one state. finish() resumes
// the waiting coroutines from inside its own call, in the order they began to wait, so the caller
// finishes completions once its own state is consistent. Awaiting a finished completion does not
// suspend. A completion that never finishes leaves its waiters suspended: whoever holds it ends it.
class Completion {
public:
    Completion() : m_state(std::make_shared<State>()) { }

    bool isFinished() const { return m_state->finished; }

    // Later calls do nothing.
    void finish()
    {
        if (std::exchange(m_state->finished, true))
            return;
        // A resumed coroutine may await nothing of this one again, but may start other work.
        const std::vector<std::coroutine_handle<>> waiting = std::exchange(m_state->waiting, {});
        for (const std::coroutine_handle<> handle : waiting)
            handle.resume();
    }

    auto operator co_await() const noexcept
    {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->finished; }
            void await_suspend(std::coroutine_handle<> handle) { state->waiting.push_back(handle); }
            void await_resume() const noexcept { }
        };
        return Awaiter{m_state};
    }

private:
    struct State {
        bool finished = false;
        std::vector<std::coroutine_handle<>> waiting;
    };
    std::shared_ptr<State> m_state;
};

} // namespace vimo
