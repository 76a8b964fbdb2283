#pragma once

#include <QEasingCurve>
#include <QPointF>

namespace vimo {

// The curves the views animate with: ease-in-out and ease-out as cubic Béziers.
QEasingCurve easeInOutCurve();
QEasingCurve easeOutCurve();

} // namespace vimo
