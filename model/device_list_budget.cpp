#include "model/device_list_budget.h"

#include "model/device_snapshot_fields.h"
#include "model/device_snapshot_json.h"

#include <QJsonDocument>

#include <optional>

namespace vimo {
namespace {

// The bytes a reading adds to the list's JSON array: its object and the comma before the next.
std::optional<qsizetype> elementSize(const DeviceSnapshot& device)
{
    if (!isWritable(device))
        return std::nullopt;
    return QJsonDocument(toJson(device)).toJson(QJsonDocument::Compact).size() + 1;
}

// At least what elementSize gives, without encoding: every key, number and mark within a fixed
// allowance, and each UTF-16 unit of a text at its longest form (\uXXXX).
qsizetype elementSizeBound(const DeviceSnapshot& device)
{
    constexpr qsizetype kAllowance = 512;
    constexpr qsizetype kLongestUnit = 6;
    qsizetype units = device.id.size() + device.name.size();
    for (const auto& [key, field] : snapshot_fields::kOptionalTexts) {
        if (const auto& text = device.*field)
            units += text->size();
    }
    return kAllowance + kLongestUnit * units;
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

KeptDevices keptWithinBudget(const DeviceList& devices, const QString& ownID, qsizetype budget)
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

    KeptDevices kept;
    kept.devices.reserve(devices.size());
    bool full = false;
    for (qsizetype i = 0; i < devices.size(); ++i) {
        if (i == ownIndex) {
            kept.devices.append(devices.at(i));
            continue;
        }
        const std::optional<qsizetype> size = full ? std::nullopt : elementSize(devices.at(i));
        if (size && used + *size <= budget) {
            used += *size;
            kept.devices.append(devices.at(i));
        } else {
            full = full || size.has_value();
            ++kept.leftOut;
        }
    }
    return kept;
}

} // namespace vimo
