#pragma once

#include <functional>
#include <memory>

namespace vimo {

// A resource looked for at its first use and never again: not tried, tried and absent, or tried
// and present, for the life of the owner.
template <typename T> class LazyLoad {
public:
    explicit LazyLoad(std::function<std::unique_ptr<T>()> load) : m_load(std::move(load)) { }

    // nullptr when absent.
    T* get()
    {
        if (m_load) {
            m_value = m_load();
            m_load = nullptr;
        }
        return m_value.get();
    }

private:
    std::function<std::unique_ptr<T>()> m_load; // empty once tried
    std::unique_ptr<T> m_value;
};

} // namespace vimo
