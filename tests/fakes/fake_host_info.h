#pragma once

#include "platform/host/host_info.h"

namespace vimo::test {

class FakeHostInfo final : public HostInfo {
public:
    std::optional<QString> name = QStringLiteral("Studio");
    QString system = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    QString kernel = QStringLiteral("6.1.0-18-amd64");

    std::optional<QString> localizedName() const override { return name; }
    QString systemVersion() const override { return system; }
    QString kernelVersion() const override { return kernel; }
};

} // namespace vimo::test
