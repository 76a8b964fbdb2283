#pragma once

#include <QColor>
#include <QPainterPath>

class QPainter;

namespace vimo {

// Draws a blurred copy of shape in color, moved by offset: the drop shadows and glows of the kit.
// With outsideOnly the shape itself is cut out of it, so a see-through fill does not show the glow
// through. A blur radius r is a Gaussian of deviation r / 2; a wide one is blurred on coarser
// samples and interpolated, which the eye cannot tell from a full-size blur. The images are cached per
// thread by shape (wherever it stands), colour, radius, offset and pixel ratio, so repainting a
// view blurs nothing again.
void drawBlurredShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal blurRadius,
    QPointF offset = {}, bool outsideOnly = false);

// Keeps at most kilobytes of this thread's images, dropping the ones drawn least recently: for a
// thread whose shadows mostly end up in pictures kept elsewhere.
void limitBlurredShadowCache(qsizetype kilobytes);

// Drops this thread's cached images, for a window at rest: a scroll through a long list leaves
// the glows of every card it passed, which the next paint need not have.
void releaseBlurredShadows();

// How many images this thread has blurred so far.
quint64 blurredShadowRenderCount();

} // namespace vimo
