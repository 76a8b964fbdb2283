#include "model/device_expiry.h"

#include "model/device_age.h"
#include "platform/text/localized.h"

#include <algorithm>
#include <cmath>

namespace vimo {

QString clockOffsetText(double offset)
{
    constexpr double kDay = 86'400;
    constexpr double kYear = 365.25 * kDay;
    const double distance = std::abs(offset);
    if (distance >= 2 * kYear)
        return localized(u"%@ years", {QString::number(std::round(distance / kYear))});
    if (distance >= 10 * kDay)
        return localized(u"%@ days", {QString::number(std::round(distance / kDay))});
    if (distance >= kDay)
        return localized(u"%@ days", {QString::number(std::round(distance / kDay * 10) / 10)});
    return localized(u"%@ hours", {QString::number(std::round(distance / 3'600 * 10) / 10)});
}

std::optional<TimePoint> presentElsewhere(std::optional<TimePoint> serverTime, const QList<TimePoint>& othersTimes)
{
    if (serverTime && std::isfinite(*serverTime))
        return serverTime;
    std::optional<TimePoint> newest;
    for (const TimePoint time : othersTimes) {
        if (std::isfinite(time))
            newest = std::max(newest.value_or(time), time);
    }
    return newest;
}

DeviceExpiry::DeviceExpiry(TimePoint now, std::optional<TimePoint> serverTime, const QList<TimePoint>& othersTimes)
{
    if (serverTime && std::isfinite(*serverTime)) {
        const double offset = now - *serverTime;
        if (std::abs(offset) > kClockAgreement) {
            m_clock = {ClockCheck::Verdict::wrong, offset};
            return;
        }
        m_clock = {ClockCheck::Verdict::agrees, 0};
        m_oldAgainst = now;
        m_aheadAgainst = now;
        return;
    }

    // A reading far ahead of this clock tells either of a clock ahead over there or of this one
    // behind; the others tell that the present is no earlier than their newest.
    std::optional<TimePoint> newestBefore;
    std::optional<TimePoint> nearestAhead;
    for (const TimePoint time : othersTimes) {
        if (!std::isfinite(time))
            continue;
        if (time - now > kClockAgreement)
            nearestAhead = std::min(nearestAhead.value_or(time), time);
        else
            newestBefore = std::max(newestBefore.value_or(time), time);
    }
    if (newestBefore && now - *newestBefore <= kClockAgreement) {
        // Another device's clock agrees: a reading far ahead of both comes from a wrong clock.
        m_clock = {ClockCheck::Verdict::agrees, 0};
        m_oldAgainst = now;
        m_aheadAgainst = now;
    } else if (nearestAhead) {
        // Nothing agrees, and something is ahead: this clock is behind by at least that much.
        m_clock = {ClockCheck::Verdict::wrong, now - *nearestAhead};
    } else if (newestBefore) {
        // Every other reading is old by this clock, which may be ahead: a device is only as old as
        // it is beside the newest of them, give or take the agreement.
        m_oldAgainst = std::min(now, *newestBefore + kClockAgreement);
    }
}

bool DeviceExpiry::expires(const DeviceSnapshot& device) const
{
    const double time = comparableTime(device);
    return (m_oldAgainst && *m_oldAgainst - time > kExpiryAge)
        || (m_aheadAgainst && time - *m_aheadAgainst > kExpiryAge);
}

} // namespace vimo
