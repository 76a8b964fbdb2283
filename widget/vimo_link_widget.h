#pragma once

#include "model/accessory_type_overrides.h"
#include "widget/vimo_link_widget_provider.h"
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

// One entry drawn as the host asks: the background over the whole container, the content inside
// its margins, with the accessory choices its request read.
void paintWidgetEntry(QPainter& painter, const VimoLinkWidgetEntry& entry, const AccessoryTypeOverrideMap& choices,
    const WidgetDrawing& drawing);

// The first drawing in a process loads the font files and fills the font database; each thread
// that draws then keeps its own fonts, glows and card pictures. Done on the thread that will paint
// (the one that loads the plug-in), before anything is shown, so that the first entry a person
// sees is drawn at once instead of waiting for another thread holding the font machinery. Draws a
// made-up entry in every family; reads and writes no file of ours. A failure is one console line.
void warmUpWidgetDrawing() noexcept;

} // namespace vimo
