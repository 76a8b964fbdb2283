#include "widget_host/desktop_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vimo {
namespace {

constexpr int kGap = 16;
constexpr qreal kSmallestGalleryScale = 0.25;

// The offset that moves widget inside screen as little as possible (widgets larger than the
// screen keep their top left on it).
QPoint intoScreen(const QRect& widget, const QRect& screen)
{
    const int x = std::clamp(widget.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - widget.width()));
    const int y = std::clamp(widget.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - widget.height()));
    return {x, y};
}

qint64 squaredDistance(const QPoint& a, const QPoint& b)
{
    const qint64 dx = a.x() - b.x();
    const qint64 dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

} // namespace

QPoint keptOnScreens(const QRect& widget, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return widget.topLeft();
    QPoint best = widget.topLeft();
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const QRect& screen : screens) {
        const QPoint moved = intoScreen(widget, screen);
        const qint64 distance = squaredDistance(moved, widget.topLeft());
        if (distance < bestDistance) {
            bestDistance = distance;
            best = moved;
        }
    }
    return best;
}

QPoint freeSpot(QSize size, const QList<QRect>& occupied, const QList<QRect>& screens)
{
    const auto isFree = [&](const QRect& candidate) {
        return std::none_of(occupied.begin(), occupied.end(),
            [&](const QRect& taken) { return candidate.intersects(taken.adjusted(-kGap, -kGap, kGap, kGap)); });
    };
    for (const QRect& screen : screens) {
        for (int y = screen.top() + kGap; y + size.height() <= screen.bottom() + 1; y += kGap) {
            for (int x = screen.left() + kGap; x + size.width() <= screen.right() + 1; x += kGap) {
                const QRect candidate(QPoint(x, y), size);
                if (isFree(candidate))
                    return candidate.topLeft();
            }
        }
    }
    if (occupied.isEmpty())
        return keptOnScreens(QRect(QPoint(80, 80), size), screens);
    // Down the diagonal from the last one; back to the top left, a little further in, at the
    // screens' edge, so that no two land exactly on one another while there is any room.
    const QPoint step(2 * kGap, 2 * kGap);
    const QPoint restart = screens.isEmpty() ? QPoint(80, 80) : screens.first().topLeft() + QPoint(kGap, kGap);
    QPoint cascade = occupied.last().topLeft() + step;
    for (int tries = 0, rounds = 1; tries < 1000; ++tries) {
        if (keptOnScreens(QRect(cascade, size), screens) != cascade) {
            cascade = restart + QPoint(rounds, rounds) * (kGap / 2);
            ++rounds;
        }
        const bool taken = std::any_of(
            occupied.begin(), occupied.end(), [&](const QRect& other) { return other.topLeft() == cascade; });
        if (!taken)
            break;
        cascade += step;
    }
    return keptOnScreens(QRect(cascade, size), screens);
}

QPoint keptWhole(const QRect& widget, const QList<QRect>& others, const QList<QRect>& screens)
{
    const QPoint kept = keptOnScreens(widget, screens);
    if (kept == widget.topLeft())
        return kept;
    const QRect moved(kept, widget.size());
    const bool covers
        = std::any_of(others.begin(), others.end(), [&](const QRect& other) { return moved.intersects(other); });
    return covers ? freeSpot(widget.size(), others, screens) : kept;
}

QList<QPoint> keptWhole(const QList<QRect>& widgets, const QList<QRect>& screens)
{
    QList<QPoint> places;
    QList<QRect> placed;
    QList<qsizetype> moving;
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        places.append(widgets[i].topLeft());
        if (keptOnScreens(widgets[i], screens) == widgets[i].topLeft())
            placed.append(widgets[i]);
        else
            moving.append(i);
    }
    for (const qsizetype i : moving) {
        places[i] = keptWhole(widgets[i], placed, screens);
        placed.append(QRect(places[i], widgets[i].size()));
    }
    return places;
}

GalleryArrangement arrangeGallery(const std::vector<QSize>& previews, QSize available, const GalleryMetrics& metrics)
{
    GalleryArrangement arrangement;
    for (int step = 20; step >= 0; --step) {
        const qreal scale = std::max(kSmallestGalleryScale, step / 20.0);
        arrangement.scale = scale;
        arrangement.rowOf.assign(previews.size(), 0);
        const int width = available.width() - metrics.chrome;
        int row = 0;
        int rowWidth = 0;
        int rowHeight = 0;
        int height = metrics.chrome;
        bool fits = true;
        for (std::size_t i = 0; i < previews.size(); ++i) {
            const int w = int(std::ceil(previews[i].width() * scale));
            const int h = int(std::ceil(previews[i].height() * scale)) + metrics.belowPreview;
            fits = fits && w <= width;
            if (rowWidth > 0 && rowWidth + metrics.spacing + w > width) {
                height += rowHeight + metrics.spacing;
                ++row;
                rowWidth = 0;
                rowHeight = 0;
            }
            rowWidth += (rowWidth > 0 ? metrics.spacing : 0) + w;
            rowHeight = std::max(rowHeight, h);
            arrangement.rowOf[i] = row;
        }
        height += rowHeight;
        if (fits && height <= available.height())
            return arrangement;
        if (scale == kSmallestGalleryScale)
            break;
    }
    return arrangement;
}

} // namespace vimo
