#include "remote/compact_json.h"

#include "platform/core/error.h"
#include "remote/remote_records.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace vimo {
namespace {

// What the peer has always received: QJsonDocument's compact form of the same object.
QByteArray qtJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray written(const QString& text)
{
    CompactJsonObject object;
    object.addString(QStringLiteral("s"), text);
    return object.json();
}

QByteArray written(double number)
{
    CompactJsonObject object;
    object.addNumber(QStringLiteral("n"), number);
    return object.json();
}

TEST(CompactJson, EveryUtf16CodeUnitIsWrittenAsQtWritesIt)
{
    for (char32_t unit = 0; unit <= 0xffff; ++unit) {
        const QString text = QStringLiteral("a") + QChar(char16_t(unit)) + QStringLiteral("b");
        ASSERT_EQ(written(text), qtJson({{QStringLiteral("s"), text}})) << "code unit " << std::hex << unsigned(unit);
    }
}

TEST(CompactJson, SurrogatesInPairsAndAlone)
{
    const char16_t high = 0xd83d;
    const char16_t low = 0xde00;
    const std::u16string cases[] = {
        {high, low},
        {high},
        {low},
        {low, high},
        {high, high, low},
        {high, u'x', low},
        {u'x', high},
        {low, low},
        {0xdbff, 0xdfff},
        {0xd800, 0xdc00},
    };
    for (const std::u16string& units : cases) {
        const QString text = QString::fromUtf16(units.data(), qsizetype(units.size()));
        EXPECT_EQ(written(text), qtJson({{QStringLiteral("s"), text}})) << text.toStdString();
    }
}

TEST(CompactJson, NumbersReadBackToThemselves)
{
    const double limit = std::ldexp(1.0, 53);
    const double limit64 = std::ldexp(1.0, 63);
    std::vector<double> numbers = {0.0, -0.0, 1.0, -1.0, 0.5, 0.4375, 0.1, 0.1 + 0.2, 1.0 / 3.0, 1e-7, 1e-300, 5e-324,
        1e15, 1e16, 2e16, -2e16, 1e18, 1e19, 1e20, 1e21, 1e300, -1e300, limit, -limit, limit + 2, -limit - 2, limit - 1,
        -limit + 1, limit64, -limit64, std::nextafter(limit64, 0.0), std::numeric_limits<double>::max(),
        std::numeric_limits<double>::lowest(), std::numeric_limits<double>::min(), 123456.75};
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<qint64> nearLimit(-(qint64(1) << 54), qint64(1) << 54);
    for (int i = 0; i < 20'000; ++i) {
        numbers.push_back(unit(random));
        numbers.push_back(double(nearLimit(random)));
        numbers.push_back(std::round(unit(random) * 1000) / 1000);
        double bits = 0;
        const quint64 pattern = random();
        std::memcpy(&bits, &pattern, sizeof bits);
        if (std::isfinite(bits))
            numbers.push_back(bits);
    }
    // What a reader gets, and what QJsonDocument writes of it once read: the same number, the same bytes.
    for (const double number : numbers) {
        const QByteArray json = written(number);
        const QJsonDocument read = QJsonDocument::fromJson(json);
        ASSERT_EQ(read.object().value(QLatin1String("n")).toDouble(), number) << json.toStdString();
        ASSERT_EQ(read.toJson(QJsonDocument::Compact), json) << number;
    }
    // Whole numbers keep their digits.
    EXPECT_EQ(written(2e16), QByteArray(R"({"n":20000000000000000})"));
    EXPECT_EQ(written(std::nextafter(limit64, 0.0)), QByteArray(R"({"n":9223372036854774784})"));
    EXPECT_EQ(written(1e19), QByteArray(R"({"n":1e+19})"));
}

TEST(CompactJson, MembersComeInQtsOrderWithEveryKindOfValue)
{
    CompactJsonObject object;
    object.addString(QStringLiteral("text"), QStringLiteral("Studio \"Desk\""));
    object.addNumber(QStringLiteral("volume"), 0.4375);
    object.addBool(QStringLiteral("muted"), false);
    object.addAsciiString(QStringLiteral("kind"), "state");
    object.addInteger(QStringLiteral("Version"), -7);
    object.addBool(QStringLiteral("inputReady"), true);
    object.addString(QStringLiteral("note"), QString());
    const QJsonObject expected{{QStringLiteral("text"), QStringLiteral("Studio \"Desk\"")},
        {QStringLiteral("volume"), 0.4375}, {QStringLiteral("muted"), false},
        {QStringLiteral("kind"), QStringLiteral("state")}, {QStringLiteral("Version"), qint64(-7)},
        {QStringLiteral("inputReady"), true}, {QStringLiteral("note"), QString()}};
    EXPECT_EQ(object.json(), qtJson(expected));
    EXPECT_EQ(CompactJsonObject().json(), qtJson({}));
}

TEST(CompactJson, NumbersJsonCannotHoldAreRefused)
{
    for (const double number : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        CompactJsonObject object;
        EXPECT_THROW(object.addNumber(QStringLiteral("volume"), number), Error);
    }
}

// The records the session sends are the bytes QJsonDocument made of them before.
TEST(CompactJson, RecordsAreWrittenAsBefore)
{
    RemoteMessage state;
    state.kind = RemoteMessage::Kind::state;
    state.volume = 0.3;
    state.muted = true;
    state.text = QString::fromUtf16(u"Ana\u2019s MacBook \U0001F600");
    state.brightness = 1.0;
    state.keyboard = 0.5;
    state.inputReady = false;
    state.note = QStringLiteral("Allow control in \"Settings\"\n");
    EXPECT_EQ(encodeRemoteMessage(state),
        qtJson({{QStringLiteral("kind"), QStringLiteral("state")}, {QStringLiteral("volume"), 0.3},
            {QStringLiteral("muted"), true}, {QStringLiteral("text"), *state.text}, {QStringLiteral("brightness"), 1.0},
            {QStringLiteral("keyboard"), 0.5}, {QStringLiteral("inputReady"), false},
            {QStringLiteral("note"), *state.note}}));
    RemoteMessage pairKey;
    pairKey.kind = RemoteMessage::Kind::pairKey;
    pairKey.key = QByteArray(32, '\xfb');
    EXPECT_EQ(encodeRemoteMessage(pairKey),
        qtJson({{QStringLiteral("kind"), QStringLiteral("pairKey")},
            {QStringLiteral("key"), QString::fromLatin1(pairKey.key->toBase64())}}));
    const RemoteHelloReply reply{
        false, {}, QStringLiteral("HOST"), QStringLiteral("Desk\t1"), QStringLiteral("Not paired")};
    EXPECT_EQ(encodeRemoteHelloReply(reply),
        qtJson({{QStringLiteral("accepted"), false}, {QStringLiteral("nonce"), QString()},
            {QStringLiteral("hostID"), QStringLiteral("HOST")}, {QStringLiteral("hostName"), QStringLiteral("Desk\t1")},
            {QStringLiteral("reason"), QStringLiteral("Not paired")}}));
    const RemoteHello hello{
        1, RemoteHello::Mode::pair, QStringLiteral("phone"), QStringLiteral("Ana"), QByteArray(16, 'n')};
    EXPECT_EQ(encodeRemoteHello(hello),
        qtJson({{QStringLiteral("version"), qint64(1)}, {QStringLiteral("mode"), QStringLiteral("pair")},
            {QStringLiteral("deviceID"), QStringLiteral("phone")},
            {QStringLiteral("deviceName"), QStringLiteral("Ana")},
            {QStringLiteral("nonce"), QString::fromLatin1(hello.nonce.toBase64())}}));

    // A message read from a peer writes back to what QJsonDocument makes of the same text.
    const QByteArray pointer = R"({"kind":"pointer","name":"drag","dy":2e16})";
    EXPECT_EQ(encodeRemoteMessage(decodeRemoteMessage(pointer)),
        QJsonDocument::fromJson(pointer).toJson(QJsonDocument::Compact));
}

} // namespace
} // namespace vimo
