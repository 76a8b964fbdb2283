#include "ui_kit/spring_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vimo {
namespace {

constexpr double kSettledDistance = 1e-3;
constexpr double kSettledSpeed = 1e-2;

} // namespace

SpringMotion::SpringMotion(double response, double dampingFraction, double position)
    : m_angularFrequency(2 * std::numbers::pi / std::max(response, 1e-6)),
      m_dampingFraction(std::max(dampingFraction, 0.0)),
      m_target(position)
{
}

void SpringMotion::retarget(double target, double now)
{
    const State state = stateAt(now);
    m_start = now;
    m_target = target;
    m_startOffset = state.position - target;
    m_startVelocity = state.velocity;
}

void SpringMotion::reset(double position)
{
    m_target = position;
    m_startOffset = 0;
    m_startVelocity = 0;
}

double SpringMotion::position(double now) const
{
    return stateAt(now).position;
}

double SpringMotion::velocity(double now) const
{
    return stateAt(now).velocity;
}

bool SpringMotion::isSettled(double now) const
{
    const State state = stateAt(now);
    return std::abs(state.position - m_target) < kSettledDistance && std::abs(state.velocity) < kSettledSpeed;
}

// x'' + 2ζω x' + ω² x = 0 for the offset x from the target, solved in closed form from the start
// of the current flight, so a frame's value does not depend on how often frames came.
SpringMotion::State SpringMotion::stateAt(double now) const
{
    const double t = std::max(now - m_start, 0.0);
    const double w = m_angularFrequency;
    const double z = m_dampingFraction;
    const double x0 = m_startOffset;
    const double v0 = m_startVelocity;
    double x = 0;
    double v = 0;
    if (z < 1) {
        const double wd = w * std::sqrt(1 - z * z);
        const double decay = std::exp(-z * w * t);
        const double a = x0;
        const double b = (v0 + z * w * x0) / wd;
        const double c = std::cos(wd * t);
        const double s = std::sin(wd * t);
        x = decay * (a * c + b * s);
        v = decay * ((b * wd - z * w * a) * c - (a * wd + z * w * b) * s);
    } else if (z == 1) {
        const double decay = std::exp(-w * t);
        const double b = v0 + w * x0;
        x = decay * (x0 + b * t);
        v = decay * (b - w * (x0 + b * t));
    } else {
        const double root = w * std::sqrt(z * z - 1);
        const double r1 = -z * w + root;
        const double r2 = -z * w - root;
        const double c2 = (v0 - r1 * x0) / (r2 - r1);
        const double c1 = x0 - c2;
        x = c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
        v = c1 * r1 * std::exp(r1 * t) + c2 * r2 * std::exp(r2 * t);
    }
    return {m_target + x, v};
}

} // namespace vimo
