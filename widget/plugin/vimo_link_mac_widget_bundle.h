#pragma once

#include "widget/vimo_link_widget.h"

#include <QObject>

namespace vimo {

// The plug-in's entry: the bundle of the one widget, reading the App Group of this build.
class VimoLinkMacWidgetBundle final : public QObject, public WidgetPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VIMO_WIDGET_PLUGIN_IID)
    Q_INTERFACES(vimo::WidgetPlugin)
public:
    VimoLinkMacWidgetBundle();

    WidgetDeclaration declaration() const override { return m_widget.declaration(); }
    WidgetEntryPointer placeholder(const WidgetContext& context) override { return m_widget.placeholder(context); }
    WidgetEntryPointer snapshot(const WidgetOptions& options, const WidgetContext& context) override
    {
        return m_widget.snapshot(options, context);
    }
    WidgetTimeline timeline(const WidgetOptions& options, const WidgetContext& context) override
    {
        return m_widget.timeline(options, context);
    }
    void useClock(std::shared_ptr<const Clock> clock) override { m_widget.useClock(std::move(clock)); }

private:
    VimoLinkWidget m_widget;
};

} // namespace vimo
