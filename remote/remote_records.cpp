#include "remote/remote_records.h"

#include "platform/core/error.h"
#include "remote/compact_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vimo {
namespace {

// A lone surrogate can arrive as a JSON escape even in valid UTF-8; the parser keeps it.
bool holdsValidUnicode(const QJsonValue& value)
{
    if (value.isString())
        return QStringView(value.toString()).isValidUtf16();
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(), [](const QJsonValue& item) { return holdsValidUnicode(item); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!QStringView(it.key()).isValidUtf16() || !holdsValidUnicode(it.value()))
                return false;
        }
    }
    return true;
}

qsizetype keyCount(const QJsonValue& value)
{
    qsizetype count = 0;
    if (value.isArray()) {
        for (const QJsonValue item : value.toArray())
            count += keyCount(item);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        count = object.size();
        for (const QJsonValue item : object)
            count += keyCount(item);
    }
    return count;
}

struct RawText {
    bool controlInString = false;
    qsizetype keys = 0;
};

// What the parser does not tell: a raw control character inside a string (which JSON forbids,
// and the parser lets through) and how many member names the text holds. The text is known to
// parse, so only strings, brackets and commas matter.
RawText scanRawText(const QByteArray& json)
{
    RawText raw;
    QList<char> open;
    bool inString = false;
    bool escaped = false;
    bool expectName = false;
    for (const char c : json) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            else if (uchar(c) < 0x20)
                raw.controlInString = true;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            raw.keys += expectName ? 1 : 0;
            expectName = false;
            break;
        case '{':
        case '[':
            open.append(c);
            expectName = c == '{';
            break;
        case '}':
        case ']':
            if (!open.isEmpty())
                open.removeLast();
            expectName = false;
            break;
        case ',': expectName = !open.isEmpty() && open.last() == '{'; break;
        default: break;
        }
    }
    return raw;
}

[[noreturn]] void wrongType(const QString& key, const char* expected)
{
    throw Error(QStringLiteral("The value of \"%1\" is not %2.").arg(key, QLatin1StringView(expected)));
}

class RecordReader {
public:
    explicit RecordReader(const QByteArray& json)
    {
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw Error(QStringLiteral("The record is not valid JSON (%1).").arg(parseError.errorString()));
        if (!document.isObject())
            throw Error(QStringLiteral("The record is not a JSON object."));
        m_object = document.object();
        if (!holdsValidUnicode(m_object))
            throw Error(QStringLiteral("The record holds text that is not valid Unicode."));
        const RawText raw = scanRawText(json);
        if (raw.controlInString)
            throw Error(QStringLiteral("The record holds a raw control character inside a string."));
        // The parser keeps the last of repeated names: two readers could take different values.
        if (raw.keys != keyCount(m_object))
            throw Error(QStringLiteral("The record repeats a key."));
    }

    template <typename T> T required(const QString& key) const
    {
        const auto it = m_object.constFind(key);
        if (it == m_object.constEnd())
            throw Error(QStringLiteral("The key \"%1\" is missing.").arg(key));
        return convert<T>(key, *it);
    }

    template <typename T> std::optional<T> optional(const QString& key) const
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return convert<T>(key, value);
    }

private:
    template <typename T> static T convert(const QString& key, const QJsonValue& value)
    {
        if constexpr (std::is_same_v<T, bool>) {
            if (!value.isBool())
                wrongType(key, "a boolean");
            return value.toBool();
        } else if constexpr (std::is_same_v<T, double>) {
            if (!value.isDouble())
                wrongType(key, "a number");
            return value.toDouble();
        } else if constexpr (std::is_same_v<T, qint64>) {
            // The parser keeps every integral number that fits 64 bits as an integer.
            if (!value.isDouble() || value.toVariant().typeId() != QMetaType::LongLong)
                wrongType(key, "an integer");
            return value.toInteger();
        } else if constexpr (std::is_same_v<T, QString>) {
            if (!value.isString())
                wrongType(key, "a string");
            return value.toString();
        } else if constexpr (std::is_same_v<T, QByteArray>) {
            return decodeBase64(key, convert<QString>(key, value));
        } else {
            const auto parsed = enumFromString<T>(convert<QString>(key, value));
            if (!parsed)
                wrongType(key, "one of the listed cases");
            return *parsed;
        }
    }

    // Only the one canonical spelling is accepted: standard alphabet, padding, zero spare bits.
    static QByteArray decodeBase64(const QString& key, const QString& text)
    {
        const QByteArray latin1 = text.toLatin1();
        auto decoded = QByteArray::fromBase64Encoding(latin1, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.toBase64() != latin1 || QString::fromLatin1(latin1) != text)
            wrongType(key, "canonical Base64");
        return std::move(*decoded);
    }

    QJsonObject m_object;
};

class RecordWriter {
public:
    template <typename T> void put(const QString& key, const T& value)
    {
        if constexpr (std::is_same_v<T, bool>) {
            m_object.addBool(key, value);
        } else if constexpr (std::is_same_v<T, double>) {
            m_object.addNumber(key, value);
        } else if constexpr (std::is_same_v<T, qint64>) {
            m_object.addInteger(key, value);
        } else if constexpr (std::is_same_v<T, QByteArray>) {
            m_object.addAsciiString(key, value.toBase64());
        } else if constexpr (std::is_enum_v<T>) {
            const std::string_view name = storedName(value);
            m_object.addAsciiString(key, QByteArrayView(name.data(), qsizetype(name.size())));
        } else {
            m_object.addString(key, value);
        }
    }

    template <typename T> void put(const QString& key, const std::optional<T>& value)
    {
        if (value)
            put(key, *value);
    }

    QByteArray json() const { return m_object.json(); }

private:
    CompactJsonObject m_object;
};

namespace keys {
const QString version = QStringLiteral("version");
const QString mode = QStringLiteral("mode");
const QString deviceID = QStringLiteral("deviceID");
const QString deviceName = QStringLiteral("deviceName");
const QString nonce = QStringLiteral("nonce");
const QString accepted = QStringLiteral("accepted");
const QString hostID = QStringLiteral("hostID");
const QString hostName = QStringLiteral("hostName");
const QString reason = QStringLiteral("reason");
const QString kind = QStringLiteral("kind");
const QString volume = QStringLiteral("volume");
const QString muted = QStringLiteral("muted");
const QString key = QStringLiteral("key");
const QString text = QStringLiteral("text");
const QString brightness = QStringLiteral("brightness");
const QString keyboard = QStringLiteral("keyboard");
const QString inputReady = QStringLiteral("inputReady");
const QString note = QStringLiteral("note");
const QString name = QStringLiteral("name");
const QString dx = QStringLiteral("dx");
const QString dy = QStringLiteral("dy");
} // namespace keys

// The optional keys of a message, so that reading and writing walk one list.
template <typename Visitor, typename Message> void visitMessageOptionals(Message& message, Visitor&& visit)
{
    visit(keys::volume, message.volume);
    visit(keys::muted, message.muted);
    visit(keys::key, message.key);
    visit(keys::text, message.text);
    visit(keys::brightness, message.brightness);
    visit(keys::keyboard, message.keyboard);
    visit(keys::inputReady, message.inputReady);
    visit(keys::note, message.note);
    visit(keys::name, message.name);
    visit(keys::dx, message.dx);
    visit(keys::dy, message.dy);
}

} // namespace

QByteArray encodeRemoteHello(const RemoteHello& hello)
{
    RecordWriter writer;
    writer.put(keys::version, hello.version);
    writer.put(keys::mode, hello.mode);
    writer.put(keys::deviceID, hello.deviceID);
    writer.put(keys::deviceName, hello.deviceName);
    writer.put(keys::nonce, hello.nonce);
    return writer.json();
}

QByteArray encodeRemoteHelloReply(const RemoteHelloReply& reply)
{
    RecordWriter writer;
    writer.put(keys::accepted, reply.accepted);
    writer.put(keys::nonce, reply.nonce);
    writer.put(keys::hostID, reply.hostID);
    writer.put(keys::hostName, reply.hostName);
    writer.put(keys::reason, reply.reason);
    return writer.json();
}

QByteArray encodeRemoteMessage(const RemoteMessage& message)
{
    RecordWriter writer;
    writer.put(keys::kind, message.kind);
    visitMessageOptionals(message, [&writer](const QString& key, const auto& value) { writer.put(key, value); });
    return writer.json();
}

RemoteHello decodeRemoteHello(const QByteArray& json)
{
    const RecordReader reader(json);
    return {
        .version = reader.required<qint64>(keys::version),
        .mode = reader.required<RemoteHello::Mode>(keys::mode),
        .deviceID = reader.required<QString>(keys::deviceID),
        .deviceName = reader.required<QString>(keys::deviceName),
        .nonce = reader.required<QByteArray>(keys::nonce),
    };
}

RemoteHelloReply decodeRemoteHelloReply(const QByteArray& json)
{
    const RecordReader reader(json);
    return {
        .accepted = reader.required<bool>(keys::accepted),
        .nonce = reader.required<QByteArray>(keys::nonce),
        .hostID = reader.required<QString>(keys::hostID),
        .hostName = reader.required<QString>(keys::hostName),
        .reason = reader.optional<QString>(keys::reason),
    };
}

namespace {

// The kind of a message written in the compact form of one that carries nothing but its kind,
// {"kind":"queryState"}, as a phone asks for the state: those bytes can only read as that message,
// so they need no parser. Any other spelling is read in full.
std::optional<RemoteMessage::Kind> bareKind(QByteArrayView json)
{
    constexpr QByteArrayView opening = R"({"kind":")";
    constexpr QByteArrayView closing = R"("})";
    if (!json.startsWith(opening) || !json.endsWith(closing) || json.size() < opening.size() + closing.size())
        return std::nullopt;
    const QByteArrayView name = json.sliced(opening.size(), json.size() - opening.size() - closing.size());
    for (const auto& [kind, stored] : EnumStrings<RemoteMessage::Kind>::table) {
        if (name == QByteArrayView(stored.data(), qsizetype(stored.size())))
            return kind;
    }
    return std::nullopt;
}

} // namespace

RemoteMessage decodeRemoteMessage(const QByteArray& json)
{
    if (const auto kind = bareKind(json)) {
        RemoteMessage message;
        message.kind = *kind;
        return message;
    }
    const RecordReader reader(json);
    RemoteMessage message;
    message.kind = reader.required<RemoteMessage::Kind>(keys::kind);
    visitMessageOptionals(message, [&reader](const QString& key, auto& value) {
        value = reader.optional<typename std::remove_reference_t<decltype(value)>::value_type>(key);
    });
    return message;
}

} // namespace vimo
