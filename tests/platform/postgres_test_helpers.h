#pragma once

#include "platform/cloud/cloud_database.h"

#include <QByteArray>

#include <map>
#include <optional>
#include <string>

namespace vimo::test {

// The failure that body throws, or nothing when it returns.
template <typename Body> std::optional<CloudError> failureOf(Body body)
{
    try {
        body();
    } catch (const CloudError& error) {
        return error;
    }
    return std::nullopt;
}

// A device reading's record with only its name.
inline CloudRecord snapshot(const QString& name)
{
    CloudRecord record(QStringLiteral("DeviceSnapshot"), name);
    record.setValue(QStringLiteral("name"), name);
    return record;
}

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
