#pragma once

#include "model/device_reorder.h"

#include <QAbstractAnimation>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

namespace vimo {

// The one switch for every animation of the home window (screen switches and in-place changes).
// Tests and benchmarks turn it off: every change then shows its end state at once.
void setWindowAnimationsEnabled(bool enabled);
bool windowAnimationsEnabled();

// The part of widget that its ancestors, up to its window, leave in view (a scroll view's
// viewport among them), in widget's coordinates, with margin more above and below; empty when
// none is.
QRect partInView(const QWidget& widget, int margin = 0);

// How a change moves: the share of the way covered after some seconds (a spring may overshoot 1)
// and how long until it rests at 1.
struct Motion {
    std::function<double(double seconds)> progress;
    double seconds = 0;

    static Motion easeInOut(double seconds);
    static Motion spring(const ReorderSpring& spring);
};

// Items of a list that a transition moves by name rather than by widget: as such a list scrolls,
// the widget that shows an item changes, and an item out of sight has none. Rectangles are in the
// list's own coordinates.
class MovingItems {
public:
    enum class Place { drawn, resting };

    // Every item's rectangle by name: where it is drawn now, or where the list's layout puts it.
    // An item without a widget is drawn where it rests.
    virtual std::map<QString, QRect> itemPlaces(Place place) const = 0;
    // Draws the item at rect if a widget shows it now.
    virtual void placeItem(const QString& name, const QRect& rect) = 0;
    virtual bool itemsShown() const = 0;

protected:
    ~MovingItems() = default;
};

// Plays a change of a layout: widgets glide from the rectangles they had before the change to the
// ones the layout gave them after it. capture() before the change, play() once the layout has
// taken it. A widget that the change shows grows from no height at its new top; a widget that it
// hides leaves as a picture of its part in view that shrinks to no height (leave()). The items of
// lists glide by name from where they were drawn to where they rest; an item new to its list
// appears in its place. Tests set the time with setCurrentTime(); the end always lands exactly on
// the layout's rectangles.
class GeometryTransition final : public QAbstractAnimation {
    Q_OBJECT
public:
    explicit GeometryTransition(QObject* parent = nullptr);
    ~GeometryTransition() override;

    int duration() const override { return m_duration; }

    // Remembers where the widgets and the lists' items are now (mid-flight: where they are drawn).
    // The lists must outlive the transition.
    void capture(const std::vector<QWidget*>& widgets, const std::vector<MovingItems*>& lists = {});
    // Before a change that hides widget: keeps a picture of it to shrink away in parent.
    void leave(QWidget* widget, QWidget* parent);
    // Moves every captured widget and item whose rectangle changed from its old one, along motion;
    // with animations off, or nothing moved, everything stays where the layout put it.
    void play(const Motion& motion);
    // The layout moved the widgets again mid-flight (new data): they head for their new places.
    void retarget();
    // Something reset the widgets to their places mid-flight: puts them back where the time says.
    void reapply();

protected:
    void updateCurrentTime(int milliseconds) override;
    void updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState) override;

private:
    struct Capture {
        QPointer<QWidget> widget;
        QRect rect;
        bool visible = false;
    };
    struct Track {
        QPointer<QWidget> widget;
        QRect from;
        QRect to;
        bool leaving = false; // a picture of a hidden widget: its end is fixed
    };
    struct ListCapture {
        MovingItems* list = nullptr;
        std::map<QString, QRect> places;
    };
    struct ItemTrack {
        MovingItems* list = nullptr;
        QString name;
        QRect from;
        QRect to;
    };
    class Picture;

    void apply(double progress);
    void dropPictures();

    std::vector<Capture> m_captured;
    std::vector<Track> m_tracks;
    std::vector<ListCapture> m_capturedLists;
    std::vector<ItemTrack> m_itemTracks;
    std::vector<QPointer<Picture>> m_pictures;
    Motion m_motion;
    int m_duration = 0;
};

} // namespace vimo
