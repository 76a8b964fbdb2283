#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QAbstractScrollArea;
class QWindow;

namespace vimo {

// Scrolls a view for a drag: while the drag waits near the view's top or bottom edge the view
// scrolls on a timer, faster nearer the edge, and the wheel scrolls it as without a drag. It
// watches the drag as the view's window receives it, wherever the pointer is in the window.
class DragEdgeScroller final : public QObject {
    Q_OBJECT
public:
    // How near an edge, in points, a drag scrolls the view.
    static constexpr int kEdgeBand = 56;

    explicit DragEdgeScroller(QAbstractScrollArea& area);
    ~DragEdgeScroller() override;

    // Follows the drags that reach the area's window; again after the area moved to another one.
    void watchWindow();
    // The drag ended or left: the view stands still.
    void stop();
    // Each timeout scrolls by one step while a drag waits near an edge.
    QTimer& timer() { return m_timer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class WheelFollower;

    // Points to scroll at one step with the drag at y in the viewport: down near the bottom,
    // up near the top, none elsewhere.
    int stepAt(int y) const;
    void dragAt(QPointF windowPosition);
    void scrollOneStep();
    void followWheel(bool follow);
    void wheel(QEvent* event);

    QAbstractScrollArea& m_area;
    QPointer<QWindow> m_window;
    QTimer m_timer;
    int m_step = 0;
    // While a drag is in the window: the wheel's events, before the drag's loop drops them.
    std::unique_ptr<WheelFollower> m_wheelFollower;
};

} // namespace vimo
