#include "model/device_snapshot_json.h"
#include "tests/fakes/console_capture.h"
#include "tests/support/device_builder.h"
#include "widget/vimo_link_widget.h"
#include "widget_host/widget_geometry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <limits>

namespace vimo {
namespace {

constexpr TimePoint kNow = 800'000'000;

class FixedClock final : public Clock {
public:
    TimePoint now() const override { return kNow; }
    double monotonicNow() const override { return 0; }
};

// Readings that are hard to draw: names of every awkward kind, levels and times at the edges.
DeviceList awkwardDevices(int count)
{
    const QString names[] = {QString(), QString(10'000, u'W'), QStringLiteral("Line one\nline two\r\nthree"),
        QStringLiteral("Bell\a\x1b[31m\u202Edesrever\u2066x\u2069"),
        QStringLiteral("🎧🔋👩‍👩‍👧 AirPods"), QStringLiteral("<b>Bold</b> &amp; <img src=x>")};
    const qint64 levels[] = {-1, 150, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(), 0, 15};
    const TimePoint times[] = {0, kNow + 86'400, 1e300, kNow - 10'800, kNow - 60, -1e300};
    const DeviceType types[] = {DeviceType::airPods, DeviceType::iPhone, DeviceType::unknown, DeviceType::mac,
        DeviceType::appleWatch, DeviceType::iPad};
    DeviceList devices;
    for (int i = 0; i < count; ++i) {
        DeviceSnapshot d
            = test::device(QString::number(i), times[i % 6], levels[(i / 2) % 6], types[(i / 3) % 6], names[i % 6]);
        d.batteryState = allCases<DeviceBatteryState>()[std::size_t(i % 4)];
        devices.append(d);
    }
    return devices;
}

class WidgetRobustness : public ::testing::Test {
protected:
    QString folder() const { return root.filePath(QStringLiteral("group")); }

    void writePreferences(const QByteArray& bytes) const
    {
        QDir().mkpath(folder());
        QFile file(QDir(folder()).filePath(QStringLiteral("preferences.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A preferences file with the cache stored as data, and the three look texts.
    static QByteArray preferences(const QJsonObject& cacheEntry, const QString& lookText)
    {
        QJsonObject root{{QStringLiteral("vimo_link_widget_devices"), cacheEntry}};
        for (const char* key : {"vimo_card_style", "vimo_indicator", "vimo_palette"})
            root.insert(QString::fromLatin1(key), QJsonObject{{QStringLiteral("string"), lookText}});
        root.insert(QStringLiteral("vimo_accessory_types"),
            QJsonObject{{QStringLiteral("string"), QStringLiteral("0=car;3=bogus")}});
        return QJsonDocument(root).toJson();
    }

    static QJsonObject data(const QByteArray& bytes)
    {
        return {{QStringLiteral("data"), QString::fromLatin1(bytes.toBase64())}};
    }

    // Every request in every family gives an entry that draws, with at most one line each.
    void expectEntriesEverywhere(const std::string& what)
    {
        VimoLinkWidget widget(folder());
        widget.useClock(std::make_shared<FixedClock>());
        const WidgetOptions options{{QStringLiteral("palette"), QStringLiteral("app")}};
        for (const WidgetFamily family : allCases<WidgetFamily>()) {
            SCOPED_TRACE(what + " " + toString(family).toStdString());
            for (int request = 0; request < 2; ++request) {
                console.clear();
                std::vector<WidgetEntryPointer> entries;
                if (request == 0) {
                    entries.push_back(widget.snapshot(options, {family, true}));
                } else {
                    const WidgetTimeline timeline = widget.timeline(options, {family, false});
                    EXPECT_EQ(timeline.entries.size(), 4u);
                    EXPECT_EQ(timeline.reloadAfter, kNow + 900);
                    entries = timeline.entries;
                }
                EXPECT_LE(console.lines().size(), 1) << console.lines().join(u'\n').toStdString();
                for (const WidgetEntryPointer& entry : {entries.front()}) {
                    ASSERT_TRUE(entry);
                    QImage image(widgetFamilySize(family), QImage::Format_ARGB32_Premultiplied);
                    image.fill(Qt::transparent);
                    QPainter painter(&image);
                    entry->paint(painter, widgetDrawing(family, ColorScheme::dark, kNow));
                    painter.end();
                    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 3).alpha(), 255) << "a background";
                }
            }
        }
    }

    QTemporaryDir root;
    test::ConsoleCapture console;
};

TEST_F(WidgetRobustness, AwkwardReadingsInEveryFamily)
{
    for (const int count : {0, 1, 5, 9, 100}) {
        writePreferences(preferences(data(encodeDeviceList(awkwardDevices(count))), QStringLiteral("Sunset")));
        expectEntriesEverywhere(std::to_string(count) + " devices");
    }
}

TEST_F(WidgetRobustness, CachesAndStoresThatCannotBeRead)
{
    const DeviceList one = awkwardDevices(1);
    const std::pair<const char*, QByteArray> stores[] = {
        {"no cache", preferences({}, QString()).replace("vimo_link_widget_devices", "something_else")},
        {"not json", preferences(data("not json"), QStringLiteral("2"))},
        {"an object", preferences(data(R"({"id":"x"})"), QString())},
        {"one bad element",
            preferences(
                data("[" + encodeDeviceList(one).mid(1).chopped(1) + R"(, {"id": 4}])"), QStringLiteral("glass"))},
        {"stored as text",
            preferences({{QStringLiteral("string"), QString::fromUtf8(encodeDeviceList(one))}}, QString())},
        {"bad base64", preferences({{QStringLiteral("data"), QStringLiteral("@@not base64@@")}}, QString())},
        {"corrupt preferences", QByteArray("{\"vimo_link_widget_devices\": {\"data\": ")},
    };
    for (const auto& [what, bytes] : stores) {
        writePreferences(bytes);
        expectEntriesEverywhere(what);
    }
    QFile::remove(QDir(folder()).filePath(QStringLiteral("preferences.json")));
    QDir().rmdir(folder());
    expectEntriesEverywhere("no folder");
    QFile plain(folder());
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    expectEntriesEverywhere("a plain file for the folder");
}

} // namespace
} // namespace vimo
