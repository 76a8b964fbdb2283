#pragma once

#include "widget_host/widget_plugin.h"

namespace vimo {

// The one widget of the bundle: its declaration for the host, and the provider's answers as
// entries the host can draw. Reads the App Group folder it is given and writes nothing. No call
// throws: a failure is one console line and an entry all the same.
class VimoLinkWidget final : public WidgetPlugin {
public:
    explicit VimoLinkWidget(QString appGroupDirectory);

    static QString kind();

    WidgetDeclaration declaration() const override;
    WidgetEntryPointer placeholder(const WidgetContext& context) override;
    WidgetEntryPointer snapshot(const WidgetOptions& options, const WidgetContext& context) override;
    WidgetTimeline timeline(const WidgetOptions& options, const WidgetContext& context) override;
    void useClock(std::shared_ptr<const Clock> clock) override;

private:
    QString m_appGroupDirectory;
    std::shared_ptr<const Clock> m_clock;
};

} // namespace vimo
