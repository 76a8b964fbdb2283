#pragma once

#include "model/device_snapshot.h"

#include <QList>
#include <QString>

#include <optional>

namespace vimo {

// A device whose reading is more than this older than now, or dated more than this ahead of now,
// expires: it stopped publishing, or its clock is wrong by years.
inline constexpr double kExpiryAge = 2'592'000; // 30 days

// How far this computer's clock may stray from the cloud's time and still count as right: well
// beyond a clock set an hour or a time zone off, well within the expiry age.
inline constexpr double kClockAgreement = 86'400;

// What the cloud tells of this computer's clock.
struct ClockCheck {
    enum class Verdict {
        unconfirmed, // nothing beyond this clock tells the time
        agrees,      // within kClockAgreement of the server's time or of another device's reading
        wrong,       // further than that from the server's time, or behind other devices' readings
    };
    Verdict verdict = Verdict::unconfirmed;
    // When wrong: how far this clock runs ahead of the cloud's time; negative when behind.
    double offset = 0;

    bool operator==(const ClockCheck&) const = default;
};

// The time as clocks other than this computer's tell it: the database server's, else the newest
// of the readings other devices dated; none where nothing but this clock tells it.
std::optional<TimePoint> presentElsewhere(std::optional<TimePoint> serverTime, const QList<TimePoint>& othersTimes);

// "40 days", "1.5 days", "20 years": how far a clock is off, either way.
QString clockOffsetText(double offset);

// Which devices a fetch expires. This computer's clock alone never decides it: with a wrong
// clock, every other device of the user would look expired and be deleted from the shared cloud.
// Ages are judged against the database server's clock where it has one, else against what the
// other devices' readings say of the time (the present is no earlier than their newest reading).
// Where this computer's clock is wrong, nothing expires; where nothing confirms it, only what is
// old beside the newest other reading does.
class DeviceExpiry {
public:
    // now: this computer's clock. serverTime: the database server's. othersTimes: the times of the
    // fetched readings that other devices wrote (never this computer's own, nor its accessories',
    // which its own clock dated).
    DeviceExpiry(TimePoint now, std::optional<TimePoint> serverTime, const QList<TimePoint>& othersTimes);

    const ClockCheck& clock() const { return m_clock; }
    // Whether the device's reading is more than kExpiryAge old, or ahead, by the judged time.
    bool expires(const DeviceSnapshot& device) const;

private:
    ClockCheck m_clock;
    std::optional<TimePoint> m_oldAgainst;   // none: no reading is too old
    std::optional<TimePoint> m_aheadAgainst; // none: no reading is too far ahead
};

} // namespace vimo
