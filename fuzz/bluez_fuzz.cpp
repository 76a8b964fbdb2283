// The properties that the Bluetooth service publishes about a remote device, most of them as the
// device itself reports them: the input is one device's Device1 properties and, optionally, its
// Battery1 properties, with values of any type the bus can carry. What the reader takes must be
// what its callers are promised.
//
// Input: a text (the object path), then properties up to the end: a text (the name), a kind byte
// and a value. Kinds (modulo 13): 0 text, 1 boolean (a byte), 2 unsigned 32-bit, 3 byte, 4 signed
// 32-bit, 5 signed 64-bit, 6 double, 7 list of texts (a count byte, then the texts), 8 bytes (a
// text), 9 object path (a text), 10 a variant holding a text, 11 unsigned 16-bit, 12 signed 16-bit;
// numbers little-endian. A kind byte of 0x80 or more starts the Battery1 properties instead. A
// text is a length byte and that many bytes.
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "platform/bluetooth/bluez_object_manager.h"

#include <QDBusObjectPath>
#include <QDBusVariant>

#include <cstdint>
#include <cstring>
#include <functional>

namespace {

using namespace vimo;
using fuzz::check;

// The properties' values over the input's bytes, texts and numbers.
class PropertyReader : public fuzz::FuzzInput {
public:
    using FuzzInput::FuzzInput;

    std::optional<QVariant> value(quint8 kind)
    {
        switch (kind % 13) {
        case 0: return wrap(text());
        case 1: return wrap(byte(), [](quint8 read) { return bool(read & 1); });
        case 2: return wrap(number<quint32>());
        case 3: return wrap(byte(), [](quint8 read) { return uchar(read); });
        case 4: return wrap(number<qint32>());
        case 5: return wrap(number<qint64>());
        case 6:
            return wrap(number<quint64>(), [](quint64 bits) {
                double read = 0;
                std::memcpy(&read, &bits, sizeof read);
                return read;
            });
        case 7: return textList();
        case 8: return wrap(text(), [](const QString& read) { return read.toUtf8(); });
        case 9: return wrap(text(), [](const QString& read) { return QDBusObjectPath(read); });
        case 10: return wrap(text(), [](const QString& read) { return QDBusVariant(read); });
        case 11: return wrap(number<quint16>());
        default: return wrap(number<qint16>());
        }
    }

private:
    // The value read, as the given type, in a variant; none when the input ended.
    template <typename T, typename Convert = std::identity>
    static std::optional<QVariant> wrap(const std::optional<T>& read, Convert convert = {})
    {
        return read ? std::optional(QVariant::fromValue(convert(*read))) : std::nullopt;
    }

    std::optional<QVariant> textList()
    {
        const auto count = byte();
        if (!count)
            return std::nullopt;
        QStringList list;
        for (int index = 0; index < *count; ++index) {
            const auto element = text();
            if (!element)
                return std::nullopt;
            list.append(*element);
        }
        return QVariant(list);
    }
};

bool holds(const QVariantMap& properties, const char* name, QMetaType::Type type)
{
    return properties.value(QString::fromLatin1(name)).typeId() == type;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PropertyReader reader(QByteArrayView(data, qsizetype(size)));
    const QString path = reader.text().value_or(QString());
    QVariantMap device;
    std::optional<QVariantMap> battery;
    while (true) {
        const auto name = reader.text();
        const auto kind = name ? reader.byte() : std::nullopt;
        if (kind && *kind >= 0x80) {
            battery.emplace();
            continue;
        }
        const auto value = kind ? reader.value(*kind) : std::nullopt;
        if (!value)
            break;
        (battery ? *battery : device).insert(*name, *value);
    }

    const BluezDevice read = bluezDevice(path, device, battery);
    check(read.objectPath == path);
    check(read.name.has_value() == holds(device, "Name", QMetaType::QString));
    check(!read.address || (!read.address->isEmpty() && holds(device, "Address", QMetaType::QString)));
    check(!read.isPaired || holds(device, "Paired", QMetaType::Bool));
    check(!read.isConnected || holds(device, "Connected", QMetaType::Bool));
    check(read.deviceClass.has_value() == holds(device, "Class", QMetaType::UInt));
    check(!read.batteryPercentage || (battery && *read.batteryPercentage >= 0 && *read.batteryPercentage <= 255));
    return 0;
}
