#include "app/home/drag_edge_scroller.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace vimo {
namespace {

constexpr int kTickMs = 16;
// Points a step scrolls at the very edge; a tenth of it at the inner side of the band.
constexpr double kFastestStep = 24;

} // namespace

// The drag's own loop filters every event of the application and drops the wheel's: a filter
// installed after it sees them first.
class DragEdgeScroller::WheelFollower final : public QObject {
public:
    explicit WheelFollower(DragEdgeScroller& scroller) : m_scroller(scroller)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel || watched != m_scroller.m_window)
            return false;
        m_scroller.wheel(event);
        return true;
    }

private:
    DragEdgeScroller& m_scroller;
};

DragEdgeScroller::DragEdgeScroller(QAbstractScrollArea& area) : m_area(area)
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &DragEdgeScroller::scrollOneStep);
}

DragEdgeScroller::~DragEdgeScroller() = default;

void DragEdgeScroller::watchWindow()
{
    QWindow* window = m_area.window()->windowHandle();
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

void DragEdgeScroller::stop()
{
    m_timer.stop();
    m_step = 0;
    followWheel(false);
}

int DragEdgeScroller::stepAt(int y) const
{
    const int height = m_area.viewport()->height();
    const auto step = [](int distance) {
        if (distance < 0 || distance >= kEdgeBand)
            return 0;
        const double nearness = 1.0 - double(distance) / kEdgeBand;
        return std::max(1, int(std::lround(kFastestStep * (0.1 + 0.9 * nearness))));
    };
    if (const int down = step(height - 1 - y))
        return down;
    return -step(y);
}

void DragEdgeScroller::dragAt(QPointF windowPosition)
{
    const QPoint inViewport = m_area.viewport()->mapFrom(m_area.window(), windowPosition.toPoint());
    const bool inView = inViewport.x() >= 0 && inViewport.x() < m_area.viewport()->width();
    m_step = inView ? stepAt(inViewport.y()) : 0;
    if (m_step == 0)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

void DragEdgeScroller::scrollOneStep()
{
    QScrollBar* bar = m_area.verticalScrollBar();
    bar->setValue(bar->value() + m_step);
}

void DragEdgeScroller::followWheel(bool follow)
{
    // Made again at each entry, so that it is the last filter installed.
    m_wheelFollower.reset();
    if (follow)
        m_wheelFollower = std::make_unique<WheelFollower>(*this);
}

void DragEdgeScroller::wheel(QEvent* event)
{
    // Straight to the scroll bar, as the view hands it a wheel: sent through the application, the
    // drag's filter would drop it again.
    QObject* bar = m_area.verticalScrollBar();
    bar->event(event);
}

bool DragEdgeScroller::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || !m_area.isVisible())
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
        followWheel(true);
        dragAt(static_cast<QDropEvent*>(event)->position());
        break;
    case QEvent::DragMove: dragAt(static_cast<QDropEvent*>(event)->position()); break;
    case QEvent::DragLeave:
    case QEvent::Drop: stop(); break;
    default: break;
    }
    return false;
}

} // namespace vimo
