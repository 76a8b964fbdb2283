#include "widget/plugin/vimo_link_mac_widget_bundle.h"

#include "platform/core/paths.h"

namespace vimo {

VimoLinkMacWidgetBundle::VimoLinkMacWidgetBundle() : m_widget(paths::appGroupDirectory())
{
    warmUpWidgetDrawing();
}

} // namespace vimo
