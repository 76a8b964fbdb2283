#include "model/device_snapshot_json.h"

#include "model/device_snapshot_fields.h"
#include "platform/core/error.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace vimo {
namespace {

using namespace snapshot_fields;

const QString kId = QStringLiteral("id");

QJsonValue required(const QJsonObject& object, const QString& key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw Error(QStringLiteral("the key \"%1\" is missing").arg(key));
    return *it;
}

QString requiredText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = required(object, key);
    if (!value.isString())
        throw Error(QStringLiteral("the value of \"%1\" is not a string").arg(key));
    return value.toString();
}

qint64 requiredInteger(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = required(object, key);
    // The parser keeps integral numbers that fit 64 bits as integers (80.0 included).
    if (!value.isDouble() || value.toVariant().typeId() != QMetaType::LongLong)
        throw Error(QStringLiteral("the value of \"%1\" is not an integer").arg(key));
    return value.toInteger();
}

double requiredNumber(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = required(object, key);
    if (!value.isDouble())
        throw Error(QStringLiteral("the value of \"%1\" is not a number").arg(key));
    return value.toDouble();
}

} // namespace

bool isWritable(const DeviceSnapshot& device)
{
    return std::isfinite(device.updatedAt);
}

QJsonObject toJson(const DeviceSnapshot& device)
{
    if (!isWritable(device))
        throw Error(QStringLiteral("the update time of \"%1\" is not a finite number").arg(device.id));
    QJsonObject object{
        {kId, device.id},
        {kName, device.name},
        {kType, toString(device.type)},
        {kBatteryLevel, device.batteryLevel},
        {kBatteryState, toString(device.batteryState)},
        {kUpdatedAt, device.updatedAt},
    };
    for (const auto& [key, field] : kOptionalTexts) {
        if (const auto& text = device.*field)
            object.insert(key, *text);
    }
    return object;
}

DeviceSnapshot deviceFromJson(const QJsonObject& object)
{
    DeviceSnapshot device;
    device.id = requiredText(object, kId);
    device.name = requiredText(object, kName);
    device.type = enumFromString<DeviceType>(requiredText(object, kType)).value_or(DeviceType::unknown);
    device.batteryLevel = requiredInteger(object, kBatteryLevel);
    device.batteryState
        = enumFromString<DeviceBatteryState>(requiredText(object, kBatteryState)).value_or(DeviceBatteryState::unknown);
    device.updatedAt = requiredNumber(object, kUpdatedAt);
    for (const auto& [key, field] : kOptionalTexts) {
        const QJsonValue value = object.value(key);
        if (value.isString())
            device.*field = value.toString();
        else if (!value.isUndefined() && !value.isNull())
            throw Error(QStringLiteral("the value of \"%1\" is not a string").arg(key));
    }
    return device;
}

QByteArray encodeDeviceList(const DeviceList& devices)
{
    QJsonArray array;
    for (const DeviceSnapshot& device : devices)
        array.append(toJson(device));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

DeviceList decodeDeviceList(const QByteArray& json)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw Error(QStringLiteral("The data is not valid JSON (%1 at offset %2).")
                        .arg(parseError.errorString())
                        .arg(parseError.offset));
    if (!document.isArray())
        throw Error(QStringLiteral("The data is not a list of devices."));

    const QJsonArray array = document.array();
    DeviceList devices;
    devices.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        try {
            if (!element.isObject())
                throw Error(QStringLiteral("it is not an object"));
            devices.append(deviceFromJson(element.toObject()));
        } catch (const Error& error) {
            throw Error(QStringLiteral("Device %1 of the list is unreadable: %2.").arg(i).arg(error.description()));
        }
    }
    return devices;
}

} // namespace vimo
