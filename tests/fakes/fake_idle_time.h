#pragma once

#include "platform/idle/idle_time.h"

namespace vimo::test {

class FakeIdleTime final : public IdleTime {
public:
    std::optional<double> idleSeconds = 0;

    std::optional<double> secondsSinceLastInput() const override { return idleSeconds; }
};

} // namespace vimo::test
