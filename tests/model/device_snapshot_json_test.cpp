#include "model/device_snapshot_json.h"
#include "platform/core/error.h"
#include "tests/support/device_builder.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

namespace vimo {
namespace {

QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(DeviceJson, WritesAndReadsBackEveryFieldExactly)
{
    const DeviceList devices{test::fullDevice(), test::device(QStringLiteral("bare"), 0, -1),
        test::device(QStringLiteral("tiny"), 5e-324, 250)};
    EXPECT_EQ(decodeDeviceList(encodeDeviceList(devices)), devices);
    EXPECT_EQ(encodeDeviceList({}), QByteArray("[]"));
}

TEST(DeviceJson, WritesTheDocumentedKeysAndLeavesAbsentOptionalsOut)
{
    DeviceSnapshot d = test::device(QStringLiteral("p"), 12.5, -1);
    d.seenOn = QStringLiteral("Mac");
    const QJsonObject object = toJson(d);
    EXPECT_EQ(object.keys(),
        (QStringList{QStringLiteral("batteryLevel"), QStringLiteral("batteryState"), QStringLiteral("id"),
            QStringLiteral("name"), QStringLiteral("seenOn"), QStringLiteral("type"), QStringLiteral("updatedAt")}));
    EXPECT_EQ(object.value(QStringLiteral("type")).toString(), QStringLiteral("airPods"));
    EXPECT_EQ(object.value(QStringLiteral("batteryState")).toString(), QStringLiteral("unplugged"));
    EXPECT_EQ(object.value(QStringLiteral("batteryLevel")).toInteger(), -1);
    EXPECT_EQ(object.value(QStringLiteral("updatedAt")).toDouble(), 12.5);
}

TEST(DeviceJson, ANonFiniteTimeCannotBeWritten)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        DeviceSnapshot d = test::device(QStringLiteral("p"), bad);
        EXPECT_THROW(toJson(d), Error);
        EXPECT_THROW(encodeDeviceList({test::fullDevice(), d}), Error);
    }
}

TEST(DeviceJson, ReadsForgivingCasesAndOptionals)
{
    const DeviceSnapshot d = deviceFromJson(parse(R"({"updatedAt": 0, "batteryState": "discharging", "type": "Mac",
        "name": "N", "id": "I", "batteryLevel": 80.0, "seenOn": null, "detail": "L 5%", "extra": [1]})"));
    EXPECT_EQ(d.type, DeviceType::unknown);
    EXPECT_EQ(d.batteryState, DeviceBatteryState::unknown);
    EXPECT_EQ(d.batteryLevel, 80);
    EXPECT_EQ(d.updatedAt, 0.0);
    EXPECT_EQ(d.seenOn, std::nullopt);
    EXPECT_EQ(d.systemVersion, std::nullopt);
    EXPECT_EQ(d.detail, QStringLiteral("L 5%"));
    EXPECT_FALSE(toJson(d).contains(QStringLiteral("seenOn")));

    EXPECT_EQ(
        deviceFromJson(
            parse(R"({"id":"w","name":"W","type":"watch","batteryLevel":-1,"batteryState":"full","updatedAt":1e3})"))
            .type,
        DeviceType::unknown);
}

TEST(DeviceJson, RejectsMissingKeysAndWrongTypes)
{
    const char* valid
        = R"({"id":"I","name":"N","type":"iPhone","batteryLevel":5,"batteryState":"full","updatedAt":1.5})";
    ASSERT_NO_THROW(deviceFromJson(parse(valid)));

    QJsonObject base = parse(valid);
    for (const QString& key : base.keys()) {
        QJsonObject missing = base;
        missing.remove(key);
        EXPECT_THROW(deviceFromJson(missing), Error) << "without " << key.toStdString();
    }
    const struct {
        const char* key;
        QJsonValue value;
    } wrong[] = {
        {"id", 5},
        {"id", QJsonValue::Null},
        {"name", QJsonArray{}},
        {"type", 3},
        {"batteryLevel", QStringLiteral("80")},
        {"batteryLevel", 80.5},
        {"batteryLevel", 1e30},
        {"batteryLevel", QJsonValue::Null},
        {"batteryState", true},
        {"updatedAt", QStringLiteral("2001-01-01")},
        {"updatedAt", QJsonValue::Null},
        {"systemVersion", 14},
        {"appVersion", false},
        {"detail", QJsonObject{}},
        {"seenOn", QJsonArray{QStringLiteral("Mac")}},
    };
    for (const auto& w : wrong) {
        QJsonObject object = base;
        object.insert(QString::fromLatin1(w.key), w.value);
        EXPECT_THROW(deviceFromJson(object), Error) << w.key;
    }
}

TEST(DeviceJson, OneBadElementFailsTheWholeListWithAClearReason)
{
    const QByteArray good = encodeDeviceList({test::fullDevice()});
    const struct {
        QByteArray json;
        const char* reason;
    } cases[] = {
        {"[" + good.mid(1, good.size() - 2) + R"(, {"id":"x"}])",
            "Device 1 of the list is unreadable: the key \"name\" is missing."},
        {"[1]", "Device 0 of the list is unreadable: it is not an object."},
        {R"({"id":"x"})", "The data is not a list of devices."},
        {"[", "The data is not valid JSON"},
        {"", "The data is not valid JSON"},
    };
    for (const auto& c : cases) {
        try {
            decodeDeviceList(c.json);
            ADD_FAILURE() << "decoded " << c.json.toStdString();
        } catch (const Error& error) {
            EXPECT_TRUE(error.description().startsWith(QString::fromUtf8(c.reason)))
                << error.description().toStdString();
        }
    }
}

} // namespace
} // namespace vimo
