#pragma once

#include "platform/host/host_info.h"

namespace vimo::test {

class FakeHostInfo final : public HostInfo {
public:
    std::optional<QString> name = QStringLiteral("Studio");

    std::optional<QString> localizedName() const override { return name; }
};

} // namespace vimo::test
