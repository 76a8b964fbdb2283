#include "remote/opacity_fade.h"

#include "platform/clock/clock.h"
#include "platform/timer/timers.h"
#include "ui_kit/kit_easing.h"

#include <algorithm>

namespace vimo {
namespace {

constexpr double kFrameSeconds = 1.0 / 60;

} // namespace

OpacityFade::OpacityFade(Timers& timers, const Clock& clock, std::function<void(double)> apply)
    : m_timers(timers), m_clock(clock), m_apply(std::move(apply))
{
}

OpacityFade::~OpacityFade() = default;

void OpacityFade::start(double target, double seconds, std::function<void()> finished)
{
    stop();
    m_from = m_opacity;
    m_target = target;
    m_start = m_clock.monotonicNow();
    m_seconds = seconds;
    m_finished = std::move(finished);
    m_ticks = m_timers.every(kFrameSeconds, [this] { step(); });
}

void OpacityFade::stop()
{
    m_ticks.reset();
    m_finished = nullptr;
}

void OpacityFade::step()
{
    const double progress = m_seconds > 0 ? std::clamp((m_clock.monotonicNow() - m_start) / m_seconds, 0.0, 1.0) : 1.0;
    m_opacity = m_from + (m_target - m_from) * easeInOutCurve().valueForProgress(progress);
    m_apply(m_opacity);
    if (progress < 1)
        return;
    m_ticks.reset(); // the wait may be dropped from inside its own callback
    if (auto finished = std::exchange(m_finished, nullptr))
        finished();
}

} // namespace vimo
