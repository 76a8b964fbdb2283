#include "model/device_list_budget.h"

#include "model/device_age.h"
#include "model/device_snapshot_fields.h"
#include "model/device_snapshot_json.h"

#include <QJsonDocument>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace vimo {
namespace {

// The bytes a reading adds to the list's JSON array: its object and the comma before the next.
std::optional<qsizetype> elementSize(const DeviceSnapshot& device)
{
    if (!isWritable(device))
        return std::nullopt;
    return QJsonDocument(toJson(device)).toJson(QJsonDocument::Compact).size() + 1;
}

// The UTF-16 units of the reading's texts.
qsizetype textUnits(const DeviceSnapshot& device)
{
    qsizetype units = device.id.size() + device.name.size();
    for (const auto& [key, field] : snapshot_fields::kOptionalTexts) {
        if (const auto& text = device.*field)
            units += text->size();
    }
    return units;
}

// No less than elementSize gives, without encoding: every key, number and mark within a fixed
// allowance, and each UTF-16 unit of a text at its longest form (\uXXXX).
qsizetype elementSizeBound(const DeviceSnapshot& device)
{
    constexpr qsizetype kAllowance = 512;
    constexpr qsizetype kLongestUnit = 6;
    return kAllowance + kLongestUnit * textUnits(device);
}

// The bytes of an element whose texts are all empty: no reading takes fewer.
constexpr qsizetype kSmallestElement
    = qsizetype(sizeof(R"({"batteryLevel":0,"batteryState":"","id":"","name":"","type":"","updatedAt":0},)") - 1);

// No more than elementSize gives, without encoding: each UTF-16 unit of a text takes a byte or more.
qsizetype elementSizeAtLeast(const DeviceSnapshot& device)
{
    return kSmallestElement + textUnits(device);
}

// Every writable reading, when even their largest possible form fits: the usual list is kept
// without encoding each reading on the main thread.
std::optional<KeptDevices> allWithinBound(const DeviceList& devices, qsizetype budget)
{
    qsizetype bound = 1;
    for (const DeviceSnapshot& device : devices) {
        bound += elementSizeBound(device);
        if (bound > budget)
            return std::nullopt;
    }
    KeptDevices kept;
    kept.devices.reserve(devices.size());
    for (const DeviceSnapshot& device : devices) {
        if (isWritable(device))
            kept.devices.append(device);
        else
            ++kept.leftOut;
    }
    return kept;
}

} // namespace

KeptDevices keptWithinBudget(const DeviceList& devices, const QString& ownID, TimePoint now, qsizetype budget)
{
    if (auto all = allWithinBound(devices, budget))
        return std::move(*all);
    qsizetype used = 1; // the brackets, less the comma after the last element
    qsizetype ownIndex = -1;
    for (qsizetype i = 0; i < devices.size() && ownIndex < 0; ++i) {
        if (devices.at(i).id == ownID)
            ownIndex = i;
    }
    if (ownIndex >= 0) {
        if (const auto size = elementSize(devices.at(ownIndex)))
            used += *size;
        else
            ownIndex = -1;
    }

    std::vector<qsizetype> ranking(std::size_t(devices.size()));
    std::iota(ranking.begin(), ranking.end(), qsizetype(0));
    std::stable_sort(ranking.begin(), ranking.end(),
        [&](qsizetype a, qsizetype b) { return rankedTime(devices.at(a), now) > rankedTime(devices.at(b), now); });
    std::vector<bool> kept(std::size_t(devices.size()), false);
    if (ownIndex >= 0)
        kept[std::size_t(ownIndex)] = true;
    for (const qsizetype i : ranking) {
        const qsizetype room = budget - used;
        if (room < kSmallestElement)
            break;
        if (i == ownIndex || elementSizeAtLeast(devices.at(i)) > room)
            continue;
        if (const auto size = elementSize(devices.at(i)); size && *size <= room) {
            used += *size;
            kept[std::size_t(i)] = true;
        }
    }

    KeptDevices result;
    result.devices.reserve(devices.size());
    for (qsizetype i = 0; i < devices.size(); ++i) {
        if (kept[std::size_t(i)])
            result.devices.append(devices.at(i));
        else
            ++result.leftOut;
    }
    return result;
}

} // namespace vimo
