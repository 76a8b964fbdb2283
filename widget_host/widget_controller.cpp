#include "widget_host/widget_controller.h"

#include "widget_host/timeline_schedule.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace vimo {

WidgetController::WidgetController(WidgetPlugin& plugin, PlacedWidget placed, const Clock& clock, Timers& timers,
                                   QObject* parent)
    : QObject(parent),
      m_plugin(plugin),
      m_placed(std::move(placed)),
      m_clock(clock),
      m_schedule(std::make_unique<TimelineSchedule>(
          clock, timers,
          TimelineSchedule::Callbacks{[this](const WidgetEntryPointer& entry) { show(entry); }, [this] { reload(); }}))
{
    show(m_plugin.placeholder({m_placed.family, false}));
    reload();
}

WidgetController::~WidgetController() = default;

void WidgetController::reload()
{
    if (m_inFlight) {
        m_askAgain = true;
        return;
    }
    ask();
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

void WidgetController::ask()
{
    m_inFlight = true;
    m_askAgain = false;
    const TimePoint askedAt = m_clock.now();
    WidgetPlugin& plugin = m_plugin;
    const WidgetOptions options = m_placed.options;
    const WidgetContext context{m_placed.family, false};
    auto* watcher = new QFutureWatcher<WidgetTimeline>(this);
    connect(watcher, &QFutureWatcher<WidgetTimeline>::finished, this, [this, watcher, askedAt] {
        watcher->deleteLater();
        m_inFlight = false;
        if (m_askAgain) {
            ask();
            return;
        }
        m_schedule->play(watcher->result(), askedAt);
    });
    watcher->setFuture(QtConcurrent::run([&plugin, options, context] { return plugin.timeline(options, context); }));
}

void WidgetController::show(const WidgetEntryPointer& entry)
{
    if (!entry)
        return;
    m_entry = entry;
    Q_EMIT entryChanged();
}

} // namespace vimo
