#pragma once

#include "platform/power/power_sources.h"

#include <functional>
#include <vector>

namespace vimo {

// Several views of the system's power sources read as one list, in the order given.
class CombinedPowerSources final : public PowerSources {
public:
    explicit CombinedPowerSources(std::vector<std::reference_wrapper<const PowerSources>> parts)
        : m_parts(std::move(parts))
    {
    }

    QList<PowerSourceDescription> descriptions() const override
    {
        QList<PowerSourceDescription> result;
        for (const PowerSources& part : m_parts)
            result.append(part.descriptions());
        return result;
    }

private:
    std::vector<std::reference_wrapper<const PowerSources>> m_parts;
};

} // namespace vimo
