#include "remote/remote_records.h"

#include "platform/core/error.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace vimo {
namespace {

QJsonObject parsed(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

RemoteMessage messageOf(RemoteMessage::Kind kind)
{
    RemoteMessage message;
    message.kind = kind;
    return message;
}

const QByteArray kValidHello
    = R"({"version":1,"mode":"pair","deviceID":"phone-1","deviceName":"Ana's phone","nonce":"AAECAw=="})";
const QByteArray kValidReply
    = R"({"accepted":false,"nonce":"","hostID":"mac-1","hostName":"Desk","reason":"Not paired"})";

TEST(RemoteRecords, HelloReadsEveryKeyAndIgnoresUnknownOnes)
{
    const RemoteHello hello = decodeRemoteHello(
        R"({"extra":[1,{"x":null}],"nonce":"AAECAw==","deviceName":"Ana's phone","deviceID":"phone-1","mode":"pair","version":1})");
    EXPECT_EQ(hello,
        (RemoteHello{1, RemoteHello::Mode::pair, QStringLiteral("phone-1"), QStringLiteral("Ana's phone"),
            QByteArray::fromHex("00010203")}));
    EXPECT_EQ(decodeRemoteHello(encodeRemoteHello(hello)), hello);
    // An empty nonce is the empty string, and a version may be any integer: the session decides.
    const RemoteHello other
        = decodeRemoteHello(R"({"version":2,"mode":"session","deviceID":"","deviceName":"","nonce":""})");
    EXPECT_EQ(other.version, 2);
    EXPECT_EQ(other.mode, RemoteHello::Mode::session);
    EXPECT_TRUE(other.nonce.isEmpty());
}

// Every way a record can be unreadable makes the whole record unreadable.
TEST(RemoteRecords, UnreadableHellos)
{
    const struct {
        const char* name;
        QByteArray json;
    } cases[] = {
        {"missing version", R"({"mode":"pair","deviceID":"p","deviceName":"n","nonce":""})"},
        {"missing mode", R"({"version":1,"deviceID":"p","deviceName":"n","nonce":""})"},
        {"missing deviceID", R"({"version":1,"mode":"pair","deviceName":"n","nonce":""})"},
        {"missing deviceName", R"({"version":1,"mode":"pair","deviceID":"p","nonce":""})"},
        {"missing nonce", R"({"version":1,"mode":"pair","deviceID":"p","deviceName":"n"})"},
        {"null required key", R"({"version":1,"mode":"pair","deviceID":"p","deviceName":null,"nonce":""})"},
        {"version as text", R"({"version":"1","mode":"pair","deviceID":"p","deviceName":"n","nonce":""})"},
        {"fractional version", R"({"version":1.5,"mode":"pair","deviceID":"p","deviceName":"n","nonce":""})"},
        {"version beyond 64 bits", R"({"version":1e30,"mode":"pair","deviceID":"p","deviceName":"n","nonce":""})"},
        {"unknown mode", R"({"version":1,"mode":"admin","deviceID":"p","deviceName":"n","nonce":""})"},
        {"mode in other case", R"({"version":1,"mode":"Pair","deviceID":"p","deviceName":"n","nonce":""})"},
        {"deviceID as number", R"({"version":1,"mode":"pair","deviceID":7,"deviceName":"n","nonce":""})"},
        {"nonce as array", R"({"version":1,"mode":"pair","deviceID":"p","deviceName":"n","nonce":[0]})"},
        {"nonce without padding", R"({"version":1,"mode":"pair","deviceID":"p","deviceName":"n","nonce":"AAECAw"})"},
        {"nonce with spare bits set",
            R"({"version":1,"mode":"pair","deviceID":"p","deviceName":"n","nonce":"AAECAx=="})"},
        {"nonce in URL alphabet", R"({"version":1,"mode":"pair","deviceID":"p","deviceName":"n","nonce":"-_-_"})"},
        {"nonce with a line break",
            R"({"version":1,"mode":"pair","deviceID":"p","deviceName":"n","nonce":"AAEC\nAw=="})"},
        {"nonce with non-Latin text", R"({"version":1,"mode":"pair","deviceID":"p","deviceName":"n","nonce":"AAé="})"},
        {"lone surrogate in a value", R"({"version":1,"mode":"pair","deviceID":"p","deviceName":"\ud800","nonce":""})"},
        {"lone surrogate in an ignored key",
            R"({"\udc00":1,"version":1,"mode":"pair","deviceID":"p","deviceName":"n","nonce":""})"},
        {"invalid UTF-8",
            "{\"version\":1,\"mode\":\"pair\",\"deviceID\":\"p\",\"deviceName\":\"\xc3\",\"nonce\":\"\"}"},
        {"an array", R"([{"version":1}])"},
        {"not JSON", "hello"},
        {"empty", ""},
        {"trailing garbage", kValidHello + "x"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(decodeRemoteHello(c.json), Error) << c.name;
}

TEST(RemoteRecords, ReplyLeavesAnAbsentReasonOutAndReadsNullAsAbsent)
{
    const RemoteHelloReply accepted{
        true, QByteArray(16, '\x7f'), QStringLiteral("mac-1"), QStringLiteral("Desk"), std::nullopt};
    const QByteArray json = encodeRemoteHelloReply(accepted);
    EXPECT_FALSE(parsed(json).contains(QStringLiteral("reason")));
    EXPECT_EQ(decodeRemoteHelloReply(json), accepted);

    const RemoteHelloReply refused = decodeRemoteHelloReply(kValidReply);
    EXPECT_EQ(refused.reason, QStringLiteral("Not paired"));
    EXPECT_TRUE(refused.nonce.isEmpty());
    EXPECT_EQ(decodeRemoteHelloReply(encodeRemoteHelloReply(refused)), refused);
    EXPECT_EQ(
        decodeRemoteHelloReply(R"({"accepted":true,"nonce":"","hostID":"m","hostName":"n","reason":null})").reason,
        std::nullopt);

    const QByteArray unreadable[] = {
        R"({"nonce":"","hostID":"m","hostName":"n"})",
        R"({"accepted":true,"hostID":"m","hostName":"n"})",
        R"({"accepted":true,"nonce":"","hostName":"n"})",
        R"({"accepted":true,"nonce":"","hostID":"m"})",
        R"({"accepted":1,"nonce":"","hostID":"m","hostName":"n"})",
        R"({"accepted":"true","nonce":"","hostID":"m","hostName":"n"})",
        R"({"accepted":true,"nonce":"","hostID":"m","hostName":"n","reason":false})",
        R"({"accepted":true,"nonce":"QQ","hostID":"m","hostName":"n"})",
    };
    for (const QByteArray& json : unreadable)
        EXPECT_THROW(decodeRemoteHelloReply(json), Error) << json.constData();
}

TEST(RemoteRecords, MessagesRoundTripEveryKey)
{
    RemoteMessage state;
    state.kind = RemoteMessage::Kind::state;
    state.volume = 0.25;
    state.muted = false;
    state.text = QStringLiteral("Desk ☃");
    state.brightness = 0.1;
    state.keyboard = 1.0;
    state.inputReady = true;
    state.note = QStringLiteral("Allow control in Settings");
    EXPECT_EQ(decodeRemoteMessage(encodeRemoteMessage(state)), state);

    RemoteMessage pointer;
    pointer.kind = RemoteMessage::Kind::pointer;
    pointer.name = QStringLiteral("drag");
    pointer.dx = -3.5;
    pointer.dy = 1e-9;
    EXPECT_EQ(decodeRemoteMessage(encodeRemoteMessage(pointer)), pointer);

    for (const RemoteMessage::Kind kind : allCases<RemoteMessage::Kind>()) {
        const QByteArray json = QByteArrayLiteral("{\"kind\":\"") + toString(kind).toUtf8() + "\"}";
        EXPECT_EQ(decodeRemoteMessage(json).kind, kind) << json.constData();
        EXPECT_EQ(parsed(encodeRemoteMessage(messageOf(kind))), parsed(json));
    }
}

TEST(RemoteRecords, PairKeyMessageIsExactlyKindAndKey)
{
    const QByteArray deviceKey(32, '\xa5');
    RemoteMessage pairKey = messageOf(RemoteMessage::Kind::pairKey);
    pairKey.key = deviceKey;
    const QJsonObject object = parsed(encodeRemoteMessage(pairKey));
    EXPECT_EQ(object.keys(), (QStringList{QStringLiteral("key"), QStringLiteral("kind")}));
    EXPECT_EQ(object.value(QStringLiteral("key")).toString().size(), 44);
    EXPECT_EQ(object.value(QStringLiteral("kind")).toString(), QStringLiteral("pairKey"));
    EXPECT_EQ(decodeRemoteMessage(QJsonDocument(object).toJson()).key, deviceKey);
}

// A message that is only its kind reads the same however it is spelled, and near misses of the
// compact spelling are read (or refused) in full.
TEST(RemoteRecords, AMessageOfItsKindAloneReadsTheSameInEverySpelling)
{
    for (const RemoteMessage::Kind kind : allCases<RemoteMessage::Kind>()) {
        const QByteArray name = QByteArray::fromStdString(std::string(storedName(kind)));
        SCOPED_TRACE(name.toStdString());
        const QByteArray quoted = '"' + name + '"';
        const QList<QByteArray> spellings = {"{\"kind\":" + quoted + "}", " {\"kind\" : " + quoted + "}\n",
            "{\"kind\":" + quoted + ",\"extra\":[1]}", "{\"kind\":" + quoted + ",\"volume\":null}"};
        for (const QByteArray& json : spellings)
            EXPECT_EQ(decodeRemoteMessage(json), messageOf(kind)) << json.toStdString();
    }
    EXPECT_EQ(decodeRemoteMessage(R"({"kind":"query\u0053tate"})"), messageOf(RemoteMessage::Kind::queryState));
    const QList<QByteArray> unreadable = {R"({"kind":"queryStat"})", R"({"kind":"queryState"}})",
        R"({"kind":"queryState"}x)", R"({"kind":"queryState","kind":"state"})", R"({"kind":"queryState""})",
        R"({"kind":"","x":"queryState"})", QByteArray(R"({"kind":"queryState"})") + '\0'};
    for (const QByteArray& json : unreadable)
        EXPECT_THROW(decodeRemoteMessage(json), Error) << json.toStdString();
}

TEST(RemoteRecords, MessageOptionalsTreatNullAsAbsentAndRejectWrongTypes)
{
    const RemoteMessage nulls = decodeRemoteMessage(
        R"({"kind":"setVolume","volume":null,"muted":null,"key":null,"text":null,"brightness":null,"keyboard":null,)"
        R"("inputReady":null,"note":null,"name":null,"dx":null,"dy":null})");
    EXPECT_EQ(nulls, messageOf(RemoteMessage::Kind::setVolume));

    const struct {
        const char* name;
        QByteArray json;
    } unreadable[] = {
        {"missing kind", R"({"volume":0.5})"},
        {"null kind", R"({"kind":null})"},
        {"unknown kind", R"({"kind":"reboot"})"},
        {"kind as number", R"({"kind":3})"},
        {"volume as text", R"({"kind":"setVolume","volume":"0.5"})"},
        {"muted as number", R"({"kind":"setMuted","muted":1})"},
        {"key not Base64", R"({"kind":"pairKey","key":"not base64!"})"},
        {"key without padding", R"({"kind":"pairKey","key":"QQ"})"},
        {"text as object", R"({"kind":"media","name":"type","text":{}})"},
        {"brightness as boolean", R"({"kind":"setBrightness","brightness":true})"},
        {"keyboard as array", R"({"kind":"setKeyboard","keyboard":[0.5]})"},
        {"inputReady as text", R"({"kind":"state","inputReady":"yes"})"},
        {"note as number", R"({"kind":"state","note":1})"},
        {"name as boolean", R"({"kind":"media","name":false})"},
        {"dx as text", R"({"kind":"pointer","dx":"1"})"},
        {"dy as null text", R"({"kind":"pointer","dy":"null"})"},
    };
    for (const auto& c : unreadable)
        EXPECT_THROW(decodeRemoteMessage(c.json), Error) << c.name;
}

// Two readers of one record must never disagree: text that is not JSON and names given twice
// make the whole record unreadable, in every direction.
TEST(RemoteRecords, ARawControlCharacterOrARepeatedNameMakesTheRecordUnreadable)
{
    const struct {
        const char* name;
        QByteArray json;
    } unreadable[] = {
        {"repeated kind", R"({"kind":"queryState","kind":"pairKey"})"},
        {"repeated kind, once escaped", R"({"kind":"queryState","kind":"pairKey"})"},
        {"repeated name inside an ignored value", R"({"kind":"queryState","extra":[{"a":1,"a":2}]})"},
        {"raw tab in a value", "{\"kind\":\"media\",\"name\":\"type\",\"text\":\"a\tb\"}"},
        {"raw line break in a name", "{\"kind\":\"queryState\",\"x\ny\":1}"},
        {"raw NUL in a value", QByteArray("{\"kind\":\"media\",\"text\":\"a\0b\"}", 29)},
    };
    for (const auto& c : unreadable)
        EXPECT_THROW(decodeRemoteMessage(c.json), Error) << c.name;
    EXPECT_THROW(
        decodeRemoteHello(R"({"version":1,"mode":"pair","deviceID":"p","deviceID":"q","deviceName":"n","nonce":""})"),
        Error);
    EXPECT_THROW(
        decodeRemoteHelloReply(R"({"accepted":false,"accepted":true,"nonce":"","hostID":"m","hostName":"n"})"), Error);

    // Escaped, the same characters are text like any other; names may repeat in other objects.
    EXPECT_EQ(
        decodeRemoteMessage(R"({"kind":"media","name":"type","text":"a\tb\n","x":{"kind":1},"y":{"kind":2}})").text,
        QStringLiteral("a\tb\n"));
}

TEST(RemoteRecords, WritingANumberThatJsonCannotHoldFails)
{
    const double unwritable[] = {std::nan(""), HUGE_VAL, -HUGE_VAL};
    for (const double bad : unwritable) {
        RemoteMessage state = messageOf(RemoteMessage::Kind::state);
        state.volume = bad;
        EXPECT_THROW(encodeRemoteMessage(state), Error);
        RemoteMessage pointer = messageOf(RemoteMessage::Kind::pointer);
        pointer.dy = bad;
        EXPECT_THROW(encodeRemoteMessage(pointer), Error);
    }
}

} // namespace
} // namespace vimo
