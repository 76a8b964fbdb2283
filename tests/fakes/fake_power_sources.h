#pragma once

#include "platform/power/power_sources.h"

namespace vimo::test {

class FakePowerSources final : public PowerSources {
public:
    QList<PowerSourceDescription> sources;

    QList<PowerSourceDescription> descriptions() const override { return sources; }
};

} // namespace vimo::test
