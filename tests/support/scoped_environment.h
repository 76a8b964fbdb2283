#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <map>
#include <optional>
#include <string>

namespace vimo::test {

// Environment variables set (or, for a null value, unset) for the life of the object; what was there
// before comes back.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::map<std::string, QByteArray>& values)
    {
        for (const auto& [name, value] : values) {
            m_previous.emplace(
                name, qEnvironmentVariableIsSet(name.c_str()) ? std::optional(qgetenv(name.c_str())) : std::nullopt);
            set(name, value.isNull() ? std::nullopt : std::optional(value));
        }
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_previous)
            set(name, value);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    static void set(const std::string& name, const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(name.c_str(), *value);
        else
            qunsetenv(name.c_str());
    }

    std::map<std::string, std::optional<QByteArray>> m_previous;
};

} // namespace vimo::test
