#include "model/device_snapshot.h"

#include "model/device_age.h"
#include "model/name_matching.h"

#include <algorithm>

namespace vimo {
namespace {

// Readings further apart than this never lend each other a level.
constexpr double kBorrowWindowSeconds = 21'600;
// A duplicate older than its keeper by more than this is stale.
constexpr double kStaleDuplicateSeconds = 600;

bool isConnectionDetail(const std::optional<QString>& detail)
{
    return detail && detail->startsWith(u"Connected to");
}

} // namespace

bool DeviceSnapshot::isThirdPartyAccessory() const
{
    if (type != DeviceType::airPods)
        return false;
    const QString folded = foldedName(name);
    return !containsWord(folded, u"airpods") && !containsWord(folded, u"beats");
}

DeviceSnapshot DeviceSnapshot::merged(const DeviceSnapshot& existing, const DeviceSnapshot& incoming, TimePoint now)
{
    const bool incomingIsNewer = rankedTime(incoming, now) >= rankedTime(existing, now);
    const DeviceSnapshot& newer = incomingIsNewer ? incoming : existing;
    const DeviceSnapshot& older = incomingIsNewer ? existing : incoming;

    // An older reading of unknown or untrusted time is too old to lend its level.
    if (newer.hasLevel() || !older.hasLevel() || !rankedTime(older, now).believable
        || newer.updatedAt - older.updatedAt >= kBorrowWindowSeconds)
        return newer;

    DeviceSnapshot result = newer;
    result.batteryLevel = older.batteryLevel;
    result.batteryState = older.batteryState;
    if (older.detail && !isConnectionDetail(older.detail) && (!newer.detail || isConnectionDetail(newer.detail)))
        result.detail = older.detail;
    return result;
}

QString groupKey(const DeviceSnapshot& device)
{
    return toString(device.type) + u'|' + device.name;
}

QHash<QString, DeviceList> groupedByTypeAndName(const DeviceList& devices)
{
    QHash<QString, DeviceList> groups;
    for (const DeviceSnapshot& device : devices)
        groups[groupKey(device)].append(device);
    return groups;
}

DeviceList staleDuplicates(
    const DeviceList& devices, const QString& currentDeviceID, TimePoint now, std::optional<TimePoint> othersPresent)
{
    DeviceList stale;
    const auto groups = groupedByTypeAndName(devices);
    for (const DeviceList& group : groups) {
        if (group.size() < 2)
            continue;
        auto keeper = std::find_if(
            group.cbegin(), group.cend(), [&](const DeviceSnapshot& d) { return d.id == currentDeviceID; });
        TimePoint supersedes = 0;
        if (keeper != group.cend()) {
            if (!othersPresent)
                continue;
            supersedes = std::min(keeper->updatedAt, *othersPresent);
        } else {
            // max_element keeps the first of several equal maxima.
            keeper = std::max_element(
                group.cbegin(), group.cend(), [now](const DeviceSnapshot& a, const DeviceSnapshot& b) {
                    return rankedTime(a, now) < rankedTime(b, now);
                });
            supersedes = keeper->updatedAt;
        }
        for (const DeviceSnapshot& device : group) {
            if (device.id != keeper->id && device.id != currentDeviceID
                && supersedes - device.updatedAt > kStaleDuplicateSeconds)
                stale.append(device);
        }
    }
    return stale;
}

} // namespace vimo
