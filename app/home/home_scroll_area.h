#pragma once

#include "app/home/drag_edge_scroller.h"

#include <QScrollArea>

namespace vimo {

class Appearance;
class KitScrollBar;

// The home content's vertical scroll view. Its scroll bar lies over the content's right padding
// instead of beside it, shown only while there is something to scroll: the content keeps its
// width, so cards never regroup because the content grew past the window's height. A card dragged
// to its top or bottom edge scrolls it, and so do the keys that scroll.
class HomeScrollArea final : public QScrollArea {
    Q_OBJECT
public:
    explicit HomeScrollArea(Appearance& appearance, QWidget* parent = nullptr);

    KitScrollBar& indicator() const { return *m_indicator; }
    DragEdgeScroller& dragScroller() { return m_dragScroller; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void placeIndicator();

    KitScrollBar* m_indicator = nullptr; // a child, owned by Qt's parent chain
    DragEdgeScroller m_dragScroller{*this};
};

} // namespace vimo
