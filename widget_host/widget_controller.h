#pragma once

#include "widget_host/latest_request.h"
#include "widget_host/placed_widgets.h"

#include <QObject>

#include <memory>

namespace vimo {

class TimelineSchedule;
class Timers;

// One placed widget's requests: the placeholder until its first timeline arrives, timelines asked
// for on a worker thread and played on this one. A reload asked for while a request is in flight
// asks once more when it returns, so the newest cache is never missed.
class WidgetController : public QObject {
    Q_OBJECT
public:
    WidgetController(
        WidgetPlugin& plugin, PlacedWidget placed, const Clock& clock, Timers& timers, QObject* parent = nullptr);
    ~WidgetController() override;

    const PlacedWidget& placed() const { return m_placed; }
    const WidgetEntryPointer& entry() const { return m_entry; }
    // The family the shown entry was made for: the window takes its size and drawing from it, so
    // a new size shows with the entry made for it, never the old entry in the new size.
    WidgetFamily entryFamily() const { return m_entryFamily; }

    void reload();
    void setFamily(WidgetFamily family);
    void setOptions(const WidgetOptions& options);
    void setPosition(QPoint position) { m_placed.position = position; }

Q_SIGNALS:
    void entryChanged();

private:
    struct Answer {
        WidgetTimeline timeline;
        TimePoint askedAt = 0;
        WidgetFamily family = WidgetFamily::systemSmall;
    };

    void show(const WidgetEntryPointer& entry, WidgetFamily family);

    WidgetPlugin& m_plugin;
    PlacedWidget m_placed;
    const Clock& m_clock;
    std::unique_ptr<TimelineSchedule> m_schedule;
    WidgetEntryPointer m_entry;
    WidgetFamily m_entryFamily;
    // The family of the timeline being played.
    WidgetFamily m_playedFamily;
    LatestRequest<Answer> m_timelines;
};

} // namespace vimo
