#include "widget_host/widget_controller.h"

#include "widget_host/timeline_schedule.h"

namespace vimo {

WidgetController::WidgetController(
    WidgetPlugin& plugin, PlacedWidget placed, const Clock& clock, Timers& timers, QObject* parent)
    : QObject(parent),
      m_plugin(plugin),
      m_placed(std::move(placed)),
      m_clock(clock),
      m_schedule(std::make_unique<TimelineSchedule>(clock, timers,
          TimelineSchedule::Callbacks{
              [this](const WidgetEntryPointer& entry) { show(entry, m_playedFamily); }, [this] { reload(); }})),
      m_entryFamily(m_placed.family),
      m_playedFamily(m_placed.family),
      m_timelines(*this, [this](Answer answer) {
          m_playedFamily = answer.family;
          m_schedule->play(std::move(answer.timeline), answer.askedAt);
      })
{
    show(m_plugin.placeholder({m_placed.family, false}), m_placed.family);
    reload();
}

WidgetController::~WidgetController() = default;

void WidgetController::reload()
{
    const TimePoint askedAt = m_clock.now();
    WidgetPlugin& plugin = m_plugin;
    const WidgetOptions options = m_placed.options;
    const WidgetFamily family = m_placed.family;
    m_timelines.ask([&plugin, options, family, askedAt] {
        return Answer{plugin.timeline(options, {family, false}), askedAt, family};
    });
}

void WidgetController::setFamily(WidgetFamily family)
{
    if (family == m_placed.family)
        return;
    m_placed.family = family;
    reload();
}

void WidgetController::setOptions(const WidgetOptions& options)
{
    m_placed.options = options;
    reload();
}

void WidgetController::show(const WidgetEntryPointer& entry, WidgetFamily family)
{
    if (!entry)
        return;
    m_entry = entry;
    m_entryFamily = family;
    Q_EMIT entryChanged();
}

} // namespace vimo
