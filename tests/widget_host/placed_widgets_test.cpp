#include "platform/defaults/json_file_user_defaults.h"
#include "widget_host/placed_widgets.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace vimo {
namespace {

PlacedWidget widget(const char* id, QPoint position = QPoint(10, 10))
{
    return {QString::fromLatin1(id), WidgetFamily::systemSmall, position, {}};
}

QStringList ids(const QList<PlacedWidget>& widgets)
{
    QStringList result;
    for (const PlacedWidget& w : widgets)
        result.append(w.id);
    return result;
}

// Two hosts (two processes, each with its own memory) over the same folder: neither undoes the
// other's edits, and a widget one removed is not brought back by the other's move.
TEST(PlacedWidgetStore, TwoWritersKeepEachOthersChanges)
{
    QTemporaryDir dir;
    PlacedWidgetStore first(dir.path());
    PlacedWidgetStore second(dir.path());
    ASSERT_TRUE(first.add(widget("a")));
    ASSERT_TRUE(first.add(widget("b")));
    ASSERT_EQ(second.load().size(), 2);

    ASSERT_TRUE(second.remove(QStringLiteral("a")));
    EXPECT_EQ(first.update(QStringLiteral("a"), [](PlacedWidget& w) { w.position = QPoint(300, 300); }),
              PlacedWidgetStore::Change::gone);

    ASSERT_EQ(second.update(QStringLiteral("b"),
                            [](PlacedWidget& w) { w.options.insert(QStringLiteral("palette"), QStringLiteral("ocean")); }),
              PlacedWidgetStore::Change::stored);
    ASSERT_EQ(first.update(QStringLiteral("b"), [](PlacedWidget& w) { w.family = WidgetFamily::systemLarge; }),
              PlacedWidgetStore::Change::stored);
    ASSERT_TRUE(second.add(widget("c")));
    ASSERT_EQ(first.update(QStringLiteral("c"), [](PlacedWidget& w) { w.position = QPoint(40, 50); }),
              PlacedWidgetStore::Change::stored);

    const QList<PlacedWidget> kept = PlacedWidgetStore(dir.path()).load();
    ASSERT_EQ(ids(kept), (QStringList{"b", "c"}));
    EXPECT_EQ(kept[0].family, WidgetFamily::systemLarge);
    EXPECT_EQ(kept[0].options.value(QStringLiteral("palette")), u"ocean");
    EXPECT_EQ(kept[1].position, QPoint(40, 50));
}

TEST(PlacedWidgetStore, SkipsRecordsItCannotUseAndRefusesIdsThatAreNoFileNames)
{
    QTemporaryDir dir;
    PlacedWidgetStore store(dir.path());
    ASSERT_TRUE(store.add(widget("good")));
    const std::pair<const char*, QByteArray> planted[] = {
        {"garbage.json", "not json"},
        {"other.json", R"({"id":"someone-else","family":"small","x":1,"y":1})"},
        {"huge.json", QByteArray(100 * 1024, ' ')},
        {"badfamily.json", R"({"id":"badfamily","family":"giant","x":1,"y":1})"},
    };
    for (const auto& [name, bytes] : planted) {
        QFile file(QDir(dir.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    EXPECT_EQ(ids(store.load()), QStringList{"good"});

    for (const char* id : {"../escape", "", "a/b", "x.json"})
        EXPECT_FALSE(store.add(widget(id))) << id;
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("../escape.json"))));
    EXPECT_EQ(QFile(QDir(dir.path()).filePath(QStringLiteral("good.json"))).permissions() & 0x0077, 0);
}

TEST(PlacedWidgetStore, TakesOverTheListAnEarlierVersionKeptAndForgetsIt)
{
    QTemporaryDir dir;
    JsonFileUserDefaults domain(dir.path());
    const QJsonArray list{QJsonObject{{"id", "old1"}, {"family", "medium"}, {"x", 5}, {"y", 6}},
                          QJsonObject{{"id", "../bad"}, {"family", "small"}}};
    ASSERT_TRUE(domain.setValue(QString::fromLatin1(PlacedWidgetStore::kOldListKey), QJsonDocument(list).toJson()));

    PlacedWidgetStore store(QDir(dir.path()).filePath(QStringLiteral("widgets")));
    store.adoptList(domain);
    const QList<PlacedWidget> adopted = store.load();
    ASSERT_EQ(ids(adopted), QStringList{"old1"});
    EXPECT_EQ(adopted[0].family, WidgetFamily::systemMedium);
    EXPECT_EQ(adopted[0].position, QPoint(5, 6));
    EXPECT_FALSE(domain.data(QString::fromLatin1(PlacedWidgetStore::kOldListKey)));
}

} // namespace
} // namespace vimo
