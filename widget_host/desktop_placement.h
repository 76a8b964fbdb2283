#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <vector>

namespace vimo {

// Where widgets and the gallery go on the screens of the moment (each screen's available area).

// A restored widget's place, moved onto the screens when it is not wholly on one: onto the screen
// nearest to it, as far as needed. With no screen known it stays where it was.
QPoint keptOnScreens(const QRect& widget, const QList<QRect>& screens);

// A place for a new widget of size that overlaps none of the occupied rectangles (with a gap),
// found from the top left of the first screen, row by row; when there is none, a place a little
// below and right of the last occupied one (the one that came last), on the screens and at no
// occupied one's top left.
QPoint freeSpot(QSize size, const QList<QRect>& occupied, const QList<QRect>& screens);

// Where a widget goes so that it is whole on a screen: where it is when a screen shows all of it;
// otherwise moved onto the nearest screen as far as needed, or, when it would cover one of the
// others there, to a free spot as a new widget would.
QPoint keptWhole(const QRect& widget, const QList<QRect>& others, const QList<QRect>& screens);

// The same for all widgets at once (at start-up, or when the screens change): those a screen shows
// whole stay, and the others are moved after them, in order, each clear of all placed before.
// The places are in the order of widgets.
QList<QPoint> keptWhole(const QList<QRect>& widgets, const QList<QRect>& screens);

// The gallery's previews in rows that fit the available area: the largest scale (1 at most, in
// steps of 1/20) at which the previews, each with the fixed height below it, wrap into rows no
// wider than the area and stack no taller than it; the smallest scale when none fits.
struct GalleryArrangement {
    qreal scale = 1;
    std::vector<int> rowOf; // per preview, in order
};

struct GalleryMetrics {
    int spacing = 16;
    int belowPreview = 40; // the button under each preview
    int chrome = 80;       // margins and the description line
};

GalleryArrangement arrangeGallery(
    const std::vector<QSize>& previews, QSize available, const GalleryMetrics& metrics = {});

} // namespace vimo
