#pragma once

#include "platform/power/power_sources.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace vimo {

// One accessory power source: its level (0…100) and whether it charges.
struct AccessorySource {
    qint64 level = 0;
    bool charging = false;

    bool operator==(const AccessorySource&) const = default;
};

// Sources by name exactly as the system gives it. Ordered by name, so every walk over the table
// (the debug text, the choice among equally good matches) is the same from run to run.
using AccessorySourceTable = std::map<QString, AccessorySource>;

struct SourceMatch {
    QString name;
    AccessorySource source;

    bool operator==(const SourceMatch&) const = default;
};

// A capacity as a percent: current over maximum, rounded half away from zero, or the current
// value itself when there is no positive maximum; always within 0…100.
qint64 levelFromCapacity(qint64 current, qint64 maximum);

// The accessory sources among power-source descriptions; this computer's own battery is never one.
AccessorySourceTable sourcesFromDescriptions(const QList<PowerSourceDescription>& descriptions);

// The accessory lines of the power manager's listing ("-Name (id=N)  85%; discharging").
AccessorySourceTable parsePmsetOutput(const QByteArray& output);

// "Name=85%" for each source, in table order.
QStringList describe(const AccessorySourceTable& sources);

// The source that a Bluetooth device's name refers to: names equal after normalising case and
// white space, or one the beginning of the other, the longest such name winning; failing that,
// the only source when its name sounds like earbuds or headphones and it belongs to no device read
// in this pass already (where the sources are made from those same devices, a speaker without a
// battery would otherwise take the earbuds' level).
std::optional<SourceMatch> matchSource(
    const QString& deviceName, const AccessorySourceTable& sources, const QStringList& namesReadThisPass = {});

} // namespace vimo
