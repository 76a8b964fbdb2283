#pragma once

#include <QRect>
#include <QWidget>

#include <functional>

class QPainterPath;

namespace vimo {

class Appearance;

// Where a popover of a given size goes for the control it belongs to, as a menu would: below the
// control when it fits whole on the screen's free area, else above it, else moved onto that area
// as far as it goes (its top shown first when it is taller). Horizontally centred on the control
// and kept on the area. The arrow's tip touches the control's edge that the popover faces; a
// popover moved in over its control has no arrow.
struct PopoverPlacement {
    enum class Arrow { top, bottom, none };

    QRect frame; // global, the arrow's room included
    Arrow arrow = Arrow::top;
    int arrowX = 0; // the tip's distance from the frame's left edge

    bool operator==(const PopoverPlacement&) const = default;
};

// anchor and available are global. arrowInset keeps the arrow off the rounded corners.
PopoverPlacement placePopover(const QRect& anchor, QSize size, const QRect& available, int arrowInset);

// The view-options popover: its own window that closes on a click outside or Escape, a rounded
// panel with an arrow whose tip touches the pill it belongs to. Ctrl+W closes it and the window it
// belongs to, as it does when the popover is closed. Its background follows the appearance while it
// is open, as its content does.
class ViewOptionsPopover final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 440;
    static constexpr int kPadding = 16;
    static constexpr int kRadius = 12;
    static constexpr int kArrowHeight = 10;
    static constexpr int kArrowHalfWidth = 12;

    // onHide runs once, when the popover goes (however it goes). parent's window is the one that
    // Ctrl+W closes.
    ViewOptionsPopover(QWidget* content, Appearance& appearance, std::function<void()> onHide, QWidget* parent);

    // Places the popover for anchor (global), as placePopover() says, on the screen that shows it.
    void placeFor(const QRect& anchor);
    PopoverPlacement::Arrow arrow() const { return m_placement.arrow; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPainterPath outline() const;
    void updateMask();

    Appearance& m_appearance;
    std::function<void()> m_onHide;
    PopoverPlacement m_placement;
};

} // namespace vimo
