// The "alerted" text of the shared AlertState record, which every device of the user writes. Kept
// apart from the rest of LowBatteryAlerts so that its reader builds on its own.
#include "store/low_battery_alerts.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vimo {

QString LowBatteryAlerts::encodeAlerted(const AlertedLevels& alerted)
{
    QJsonObject object;
    for (const auto& [id, level] : alerted)
        object.insert(id, level);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

AlertedLevels LowBatteryAlerts::decodeAlerted(const CloudRecord& record)
{
    const auto* stored = record.valueAs<QString>(QString::fromLatin1(kAlertedField));
    if (!stored)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    if (!document.isObject())
        return {};
    AlertedLevels alerted;
    const QJsonObject object = document.object();
    for (auto member = object.begin(); member != object.end(); ++member) {
        // The parser keeps integral numbers that fit 64 bits as integers (80.0 included).
        const QVariant value = member.value().toVariant();
        if (!member.value().isDouble() || value.typeId() != QMetaType::LongLong)
            return {};
        alerted[member.key()] = value.toLongLong();
    }
    return alerted;
}

} // namespace vimo
