#pragma once

#include "platform/display/compositing_status.h"

namespace vimo::test {

class FakeCompositingStatus final : public CompositingStatus {
public:
    bool compositing = true;
    int asked = 0;

    bool isCompositing() override
    {
        ++asked;
        return compositing;
    }
};

} // namespace vimo::test
