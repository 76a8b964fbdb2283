#include "model/device_list_budget.h"

#include "model/device_snapshot_json.h"
#include "platform/core/error.h"

#include <QJsonDocument>

#include <optional>

namespace vimo {
namespace {

// The bytes a reading adds to the list's JSON array: its object and the comma before the next.
std::optional<qsizetype> elementSize(const DeviceSnapshot& device)
{
    try {
        return QJsonDocument(toJson(device)).toJson(QJsonDocument::Compact).size() + 1;
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace

KeptDevices keptWithinBudget(const DeviceList& devices, const QString& ownID, qsizetype budget)
{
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
