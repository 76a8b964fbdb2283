#pragma once

namespace vimo {

// Asks the widget host to rebuild every timeline of this application's widgets.
class WidgetCenter {
public:
    virtual ~WidgetCenter() = default;
    virtual void reloadAllTimelines() = 0;
};

} // namespace vimo
