#include "model/device_snapshot_json.h"
#include "tests/fakes/fake_clock.h"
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

namespace vimo {
namespace {

constexpr TimePoint kNow = 800'000'000;

// An entry draws from what its request read: the accessory choices too. A paint opens no file,
// so a change after the request shows only with the next request.
TEST(WidgetEntry, PaintsWhatItsRequestReadWithoutReadingTheAppGroupAgain)
{
    QTemporaryDir dir;
    const QString group = dir.filePath(QStringLiteral("group"));
    ASSERT_TRUE(QDir().mkpath(group));
    const DeviceList devices{
        test::device(QStringLiteral("a1"), kNow - 60, 70, DeviceType::airPods, QStringLiteral("Buds"))};
    const auto writeChoice = [&](const char* choice) {
        const QJsonObject root{
            {QStringLiteral("vimo_link_widget_devices"),
                QJsonObject{{QStringLiteral("data"), QString::fromLatin1(encodeDeviceList(devices).toBase64())}}},
            {QStringLiteral("vimo_accessory_types"),
                QJsonObject{{QStringLiteral("string"), QString(QStringLiteral("a1=") + QString::fromLatin1(choice))}}}};
        QFile file(QDir(group).filePath(QStringLiteral("preferences.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(root).toJson());
    };
    const auto painted = [](const WidgetEntryView& entry) {
        QImage image(widgetFamilySize(WidgetFamily::systemSmall), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        entry.paint(painter, widgetDrawing(WidgetFamily::systemSmall, ColorScheme::dark, kNow));
        return image;
    };

    VimoLinkWidget widget(group);
    widget.useClock(std::make_shared<test::FakeClock>(kNow));
    writeChoice("car");
    const WidgetTimeline first = widget.timeline({}, {WidgetFamily::systemSmall, false});
    ASSERT_FALSE(first.entries.empty());
    const QImage asCar = painted(*first.entries.front());

    writeChoice("speaker");
    EXPECT_EQ(painted(*first.entries.front()), asCar);
    const WidgetTimeline next = widget.timeline({}, {WidgetFamily::systemSmall, false});
    EXPECT_NE(painted(*next.entries.front()), asCar) << "the choice shows with the next request";

    QFile::remove(QDir(group).filePath(QStringLiteral("preferences.json")));
    EXPECT_EQ(painted(*first.entries.front()), asCar);
}

} // namespace
} // namespace vimo
