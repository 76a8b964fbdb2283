#include "tests/fakes/in_memory_user_defaults.h"

namespace vimo::test {

std::optional<DefaultsValue> InMemoryUserDefaults::read(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (unreadableStore || it == m_values.cend())
        return std::nullopt;
    return *it;
}

bool InMemoryUserDefaults::write(const QString& key, const std::optional<DefaultsValue>& value)
{
    if (failWrites)
        return false;
    ++writeCount;
    if (value)
        m_values.insert(key, *value);
    else
        m_values.remove(key);
    return true;
}

} // namespace vimo::test
