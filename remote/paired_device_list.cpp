#include "remote/paired_device_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vimo {

QByteArray encodePairedDevices(const QList<PairedDevice>& devices)
{
    QJsonArray array;
    for (const PairedDevice& device : devices)
        array.append(QJsonObject{{QStringLiteral("id"), device.id}, {QStringLiteral("name"), device.name},
            {QStringLiteral("pairedAt"), device.pairedAt}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<PairedDevice>> decodePairedDevices(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<PairedDevice> devices;
    for (const QJsonValue& element : document.array()) {
        const QJsonObject object = element.toObject();
        const QJsonValue id = object.value(QLatin1String("id"));
        const QJsonValue name = object.value(QLatin1String("name"));
        const QJsonValue pairedAt = object.value(QLatin1String("pairedAt"));
        if (!element.isObject() || !id.isString() || !name.isString() || !pairedAt.isDouble())
            return std::nullopt;
        devices.append({id.toString(), name.toString(), pairedAt.toDouble()});
    }
    return devices;
}

} // namespace vimo
