#pragma once

#include "platform/widget_center/widget_center.h"

namespace vimo::test {

class FakeWidgetCenter final : public WidgetCenter {
public:
    int reloadCount = 0;
    void reloadAllTimelines() override { ++reloadCount; }
};

} // namespace vimo::test
