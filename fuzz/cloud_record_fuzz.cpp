// Cloud records as the user's other devices write them: the input is one record with typed fields,
// read by each reader of the shared records (a device reading, the directory, the alert state).
// Whatever a reader accepts must write back to the same value, and a device reading from the cloud
// must also survive the local list that keeps it.
//
// Input: a text (the record name), then fields up to the end: a text (the key), a kind byte and a
// value. Kinds are numbered as the database stores them: 1 text, 2 integer, 3 real, 4 date (each
// number 8 bytes, little-endian), 5 bytes (a text), 6 list (a count byte, then that many elements,
// each a kind byte and a value; lists do not nest). A text is a length byte and that many bytes of
// UTF-8. A field cut short by the end of the input, or of an unknown kind, ends the record.
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "model/device_repository.h"
#include "model/device_snapshot_json.h"
#include "store/low_battery_alerts.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace vimo;
using fuzz::check;

// The record's fields over the input's bytes, texts and numbers.
class RecordReader : public fuzz::FuzzInput {
public:
    using FuzzInput::FuzzInput;

    std::optional<CloudScalar> scalar(quint8 kind)
    {
        switch (kind) {
        case 1:
            if (auto read = text())
                return *read;
            break;
        case 2:
            if (auto read = number<quint64>())
                return qint64(*read);
            break;
        case 3:
            if (auto read = number<quint64>())
                return toDouble(*read);
            break;
        case 4:
            if (auto read = number<quint64>())
                return CloudDate{toDouble(*read)};
            break;
        case 5:
            if (auto read = bytes())
                return *read;
            break;
        default: break;
        }
        return std::nullopt;
    }

    std::optional<CloudValue> value(quint8 kind)
    {
        if (kind != 6) {
            if (auto read = scalar(kind))
                return std::visit([](auto& held) { return CloudValue(std::move(held)); }, *read);
            return std::nullopt;
        }
        const auto count = byte();
        if (!count)
            return std::nullopt;
        CloudList list;
        for (int index = 0; index < *count; ++index) {
            const auto elementKind = byte();
            auto element = elementKind ? scalar(*elementKind) : std::nullopt;
            if (!element)
                return std::nullopt;
            list.append(std::move(*element));
        }
        return list;
    }

private:
    static double toDouble(quint64 bits)
    {
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        return number;
    }

    QByteArrayView m_input;
};

CloudRecord recordFrom(QByteArrayView input)
{
    RecordReader reader(input);
    const QString name = reader.text().value_or(QString());
    QMap<QString, CloudValue> fields;
    while (true) {
        const auto key = reader.text();
        const auto kind = key ? reader.byte() : std::nullopt;
        auto value = kind ? reader.value(*kind) : std::nullopt;
        if (!value)
            break;
        fields.insert(*key, std::move(*value));
    }
    return CloudRecord(QStringLiteral("DeviceSnapshot"), name, std::move(fields));
}

// As the database hands a saved record back: every field it sent, none marked as changed.
CloudRecord stored(const CloudRecord& saved)
{
    return CloudRecord(saved.recordType(), saved.recordName(), saved.fields());
}

void readDevice(const CloudRecord& record)
{
    const std::optional<DeviceSnapshot> device = DeviceRepository::snapshot(record);
    if (!device)
        return;
    check(device->id == record.recordName());
    check(device->batteryLevel >= -1 && device->batteryLevel <= 100);
    check(DeviceRepository::snapshot(stored(DeviceRepository::record(*device))) == device);
    // The store keeps every fetched reading in its local list.
    check(decodeDeviceList(encodeDeviceList({*device})) == DeviceList{*device});
}

void readDirectory(const CloudRecord& record)
{
    const QStringList names = DeviceRepository::deviceRecordNames(record);
    CloudRecord directory(record.recordType(), record.recordName());
    directory.setValue(QString::fromLatin1(DeviceRepository::kDirectoryField), toCloudList(names));
    check(DeviceRepository::deviceRecordNames(stored(directory)) == names);
}

void readAlertState(const CloudRecord& record)
{
    const AlertedLevels alerted = LowBatteryAlerts::decodeAlerted(record);
    CloudRecord written(record.recordType(), record.recordName());
    written.setValue(QString::fromLatin1(LowBatteryAlerts::kAlertedField), LowBatteryAlerts::encodeAlerted(alerted));
    check(LowBatteryAlerts::decodeAlerted(stored(written)) == alerted);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CloudRecord record = recordFrom(QByteArrayView(data, qsizetype(size)));
    readDevice(record);
    readDirectory(record);
    readAlertState(record);
    return 0;
}
