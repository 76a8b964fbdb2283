#pragma once

#include "platform/cloud/cloud_database.h"
#include "tests/support/scoped_environment.h"

#include <QByteArray>

#include <optional>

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

} // namespace vimo::test
