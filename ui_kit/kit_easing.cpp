#include "ui_kit/kit_easing.h"

namespace vimo {
namespace {

QEasingCurve cubicBezier(QPointF first, QPointF second)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(first, second, QPointF(1, 1));
    return curve;
}

} // namespace

QEasingCurve easeInOutCurve()
{
    return cubicBezier({0.42, 0}, {0.58, 1});
}

QEasingCurve easeOutCurve()
{
    return cubicBezier({0, 0}, {0.58, 1});
}

} // namespace vimo
