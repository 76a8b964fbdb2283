#pragma once

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QPointer>

#include <functional>

class QAbstractScrollArea;
class QFocusEvent;
class QKeyEvent;
class QWidget;

namespace vimo {

// Keyboard access with the focus effect kept off for the mouse. A control is in the Tab chain but
// a click never gives it the focus. The kit's focus mark is drawn around it only while its focus
// came by Tab or Backtab (a press of the mouse on it takes the mark away; where the focus stayed
// unmarked, Tab first shows it there; focus that went to another window or a popup and came back
// keeps the mark it had), and Space and Return press it only while the mark shows: the keyboard
// presses only what is visibly marked. The keys that scroll go on to the scroll area around it.
class FocusMark final : public QObject {
    Q_OBJECT
public:
    // The mark's outline in the control's rectangle.
    using Shape = std::function<QPainterPath(const QRectF& rect)>;
    static Shape capsule();
    static Shape circle();
    static Shape roundedRect(qreal radius);

    // Makes control reachable from the keyboard. press runs on Space or Return while the mark
    // shows; without one, a button is clicked. The mark belongs to control.
    static FocusMark& install(QWidget& control, Shape shape, std::function<void()> press = {});
    // The mark installed on control, if any.
    static FocusMark* of(const QWidget& control);

    bool isShown() const { return m_shown; }
    // The outline moved (a control that marks one part of itself went on to another part): drawn
    // again.
    void update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Overlay;

    FocusMark(QWidget& control, Shape shape, std::function<void()> press);
    void setShown(bool shown);
    // Space and Return: swallowed unless the mark shows.
    bool handleActivation(const QKeyEvent& event);
    void press();

    QWidget& m_control;
    Shape m_shape;
    std::function<void()> m_press;
    QPointer<Overlay> m_overlay; // a child of the control, made with the first mark
    bool m_shown = false;
    // Shown when the focus left for another window (a popup over this one): shown again when it
    // comes back.
    bool m_shownBeforeLeaving = false;
};

// A control that is one stop of the Tab chain over several items it draws itself: Tab and Backtab
// step through the items, the focus mark around one at a time, before they leave it; coming in by
// Tab starts at the first item, by Backtab at the last. Space and Return press the marked one. The
// control passes its focusInEvent and focusNextPrevChild on.
class KeyboardItems final {
public:
    struct Items {
        std::function<int()> count;
        std::function<QPainterPath(int item)> outline; // in the control's rectangle
        std::function<void(int item)> press;
    };
    KeyboardItems(QWidget& control, Items items);
    KeyboardItems(const KeyboardItems&) = delete;
    KeyboardItems& operator=(const KeyboardItems&) = delete;

    int current() const { return m_current; }
    // The items changed: the marked one stays among them.
    void follow();
    void focusIn(const QFocusEvent& event);
    // Whether the step stayed among the items; where not, the Tab chain goes on.
    bool step(bool next);

private:
    QWidget& m_control;
    Items m_items;
    int m_current = 0;
};

// The colour of the kit's focus mark: a ring that shows on the light and the dark window alike.
QColor focusMarkColor();

// area scrolls with the keys that scroll, whether it has the focus itself or a control inside it
// passes them on. A click in it gives it the focus (without a mark); Tab passes it by.
void scrollWithKeys(QAbstractScrollArea& area);

// Gives the keyboard to the scroll area that screen is or holds, so that its keys work at once and
// Tab starts from there. Nothing happens when it holds none.
void focusScrollAreaOf(QWidget& screen);

} // namespace vimo
