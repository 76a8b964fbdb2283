#pragma once

#include "model/device_snapshot.h"

#include <QHash>

#include <optional>

namespace vimo {

// Parts of an accessory's detail text are joined by a bullet between blanks.
inline constexpr QStringView kDetailSeparator = u" \u2022 ";

// The last good reading of each accessory, so that a level that cannot be read for a moment
// keeps its last value for a while, and a case level seen once keeps showing for hours after
// the case was closed. Kept for the life of the process and never pruned: it only ever holds
// accessories that were connected here.
class AccessoryMemory {
public:
    static constexpr double kLevelWindowSeconds = 1'800;
    static constexpr double kCaseWindowSeconds = 21'600;

    // Applies remember() to each reading with one now, in order.
    DeviceList rememberAll(const DeviceList& readings, TimePoint now);
    DeviceSnapshot remember(const DeviceSnapshot& reading, TimePoint now);

    // The case level in a detail text ("… • Case 40%"), when there is one, and the text itself.
    static std::optional<qint64> caseLevel(const std::optional<QString>& detail);
    static QString caseText(qint64 level);

private:
    struct Remembered {
        DeviceSnapshot snapshot;
        std::optional<qint64> caseLevel;
        std::optional<TimePoint> caseAt;
    };

    QHash<QString, Remembered> m_memory;
};

} // namespace vimo
