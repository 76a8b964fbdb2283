#pragma once

#include "platform/widget_center/widget_center.h"

#include <QString>

namespace vimo {

// Writes a fresh reload stamp into the App Group folder; the widget host watches that folder.
class StampFileWidgetCenter final : public WidgetCenter {
public:
    static constexpr char kStampFileName[] = "widget-reload.stamp";

    explicit StampFileWidgetCenter(QString appGroupDirectory);

    void reloadAllTimelines() override;

private:
    QString m_directory;
};

} // namespace vimo
