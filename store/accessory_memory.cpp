#include "store/accessory_memory.h"

#include <QRegularExpression>

namespace vimo {
namespace {

bool isValidLevel(qint64 level)
{
    return level >= 0 && level <= 100;
}

} // namespace

DeviceList AccessoryMemory::rememberAll(const DeviceList& readings, TimePoint now)
{
    DeviceList results;
    results.reserve(readings.size());
    for (const DeviceSnapshot& reading : readings)
        results.append(remember(reading, now));
    return results;
}

DeviceSnapshot AccessoryMemory::remember(const DeviceSnapshot& reading, TimePoint now)
{
    const auto known = m_memory.constFind(reading.id);
    if (!isValidLevel(reading.batteryLevel)) {
        if (known != m_memory.constEnd() && isValidLevel(known->snapshot.batteryLevel)
            && now - known->snapshot.updatedAt < kLevelWindowSeconds) {
            DeviceSnapshot recalled = known->snapshot;
            recalled.seenOn = reading.seenOn;
            return recalled;
        }
        return reading;
    }

    std::optional<qint64> rememberedCase;
    std::optional<TimePoint> rememberedCaseAt;
    if (known != m_memory.constEnd()) {
        rememberedCase = known->caseLevel;
        rememberedCaseAt = known->caseAt;
    }

    DeviceSnapshot result = reading;
    if (const std::optional<qint64> seenCase = caseLevel(reading.detail)) {
        rememberedCase = seenCase;
        rememberedCaseAt = now;
    } else if (rememberedCase && rememberedCaseAt && now - *rememberedCaseAt < kCaseWindowSeconds) {
        const QString text = caseText(*rememberedCase);
        result.detail = reading.detail ? *reading.detail + kDetailSeparator + text : text;
    }
    m_memory.insert(reading.id, Remembered{result, rememberedCase, rememberedCaseAt});
    return result;
}

QString AccessoryMemory::caseText(qint64 level)
{
    return u"Case " + QString::number(level) + u'%';
}

std::optional<qint64> AccessoryMemory::caseLevel(const std::optional<QString>& detail)
{
    static const QRegularExpression pattern(QStringLiteral(R"(Case (\d+)%)"));
    if (!detail)
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(*detail);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 level = match.capturedView(1).toLongLong(&ok);
    return ok ? std::optional(level) : std::nullopt;
}

} // namespace vimo
