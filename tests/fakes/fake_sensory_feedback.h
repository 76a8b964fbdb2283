#pragma once

#include "platform/feedback/sensory_feedback.h"

namespace vimo::test {

class FakeSensoryFeedback final : public SensoryFeedback {
public:
    int impacts = 0;
    int selections = 0;

    void impact() override { ++impacts; }
    void selection() override { ++selections; }
};

} // namespace vimo::test
