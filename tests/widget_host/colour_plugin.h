#pragma once

#include "widget_host/widget_plugin.h"

#include <QColor>
#include <QPainter>
#include <QSemaphore>

#include <atomic>
#include <memory>
#include <optional>

namespace vimo {

// Fills the whole container with its colour and notes the family it was asked to draw.
class ColourEntry final : public WidgetEntryView {
public:
    explicit ColourEntry(QColor colour) : m_colour(colour) { }
    TimePoint date() const override { return 0; }
    void paint(QPainter& painter, const WidgetDrawing& drawing) const override
    {
        painter.fillRect(drawing.container, m_colour);
        drawnFamily = drawing.family;
    }

    QColor m_colour;
    mutable std::optional<WidgetFamily> drawnFamily;
};

// Timelines and snapshots come in the colour of the plug-in's current generation; timelines wait
// for the test when it holds them back.
class ColourPlugin final : public WidgetPlugin {
public:
    WidgetDeclaration declaration() const override
    {
        return {QStringLiteral("kind"), QStringLiteral("Test"), QStringLiteral("A test widget"),
            {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge,
                WidgetFamily::systemExtraLarge},
            QStringLiteral("Test"), {}};
    }
    WidgetEntryPointer placeholder(const WidgetContext&) override { return std::make_shared<ColourEntry>(Qt::gray); }
    WidgetEntryPointer snapshot(const WidgetOptions&, const WidgetContext&) override
    {
        return std::make_shared<ColourEntry>(colour());
    }
    WidgetTimeline timeline(const WidgetOptions&, const WidgetContext&) override
    {
        if (holdTimelines)
            timelineGate.acquire();
        auto entry = std::make_shared<ColourEntry>(colour());
        lastTimelineEntry = entry;
        return {{entry}, 1e12};
    }
    void useClock(std::shared_ptr<const Clock>) override { }

    QColor colour() const { return generation % 2 ? QColor(Qt::blue) : QColor(Qt::red); }

    std::atomic<int> generation = 0;
    std::atomic<bool> holdTimelines = false;
    QSemaphore timelineGate;
    std::shared_ptr<ColourEntry> lastTimelineEntry;
};

} // namespace vimo
