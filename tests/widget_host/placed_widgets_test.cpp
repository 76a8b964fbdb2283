#include "platform/defaults/json_file_user_defaults.h"
#include "tests/fakes/console_capture.h"
#include "tests/support/full_disk.h"
#include "widget_host/placed_widgets.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>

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

// Every broken widget file, between two good ones: the good ones load, each broken one is named once
// on the console, and none is waited on or read without bound.
TEST(PlacedWidgetStore, LeavesOutEveryFileItCannotUseAndNamesEachOnce)
{
    QTemporaryDir dir;
    PlacedWidgetStore store(dir.path());
    ASSERT_TRUE(store.add(widget("first")));
    ASSERT_TRUE(store.add(widget("last")));
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(QDir(dir.path()).filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const QByteArray good = R"({"id":"%1","family":"small","x":1,"y":1})";
    const struct {
        const char* name;
        std::function<bool(const char* name)> make;
    } broken[] = {
        {"cut.json", [&](const char* name) { return write(name, QByteArray(good).replace("%1", "cut").chopped(9)); }},
        {"empty.json", [&](const char* name) { return write(name, ""); }},
        {"garbage.json", [&](const char* name) { return write(name, "not json"); }},
        {"list.json", [&](const char* name) { return write(name, "[1, 2]"); }},
        {"other.json", [&](const char* name) { return write(name, QByteArray(good).replace("%1", "someone-else")); }},
        {"nan.json", [&](const char* name) { return write(name, R"({"id":"nan","family":"small","x":NaN,"y":1})"); }},
        {"giant.json", [&](const char* name) { return write(name, R"({"id":"giant","family":"giant","x":1,"y":1})"); }},
        {"huge.json",
            [&](const char* name) {
                return write(name, QByteArray(good).replace("%1", "huge") + QByteArray(100 * 1024, ' '));
            }},
        {"fifo.json",
            [&](const char* name) {
                return ::mkfifo(
                           QFile::encodeName(QDir(dir.path()).filePath(QString::fromLatin1(name))).constData(), 0600)
                    == 0;
            }},
        {"zero.json",
            [&](const char* name) {
                return QFile::link(QStringLiteral("/dev/zero"), QDir(dir.path()).filePath(QString::fromLatin1(name)));
            }},
    };
    for (const auto& file : broken)
        ASSERT_TRUE(file.make(file.name)) << file.name;

    test::ConsoleCapture console;
    EXPECT_EQ(ids(store.load()), (QStringList{"first", "last"}));
    ASSERT_EQ(console.lines().size(), std::size(broken)) << console.lines().join(u'\n').toStdString();
    for (const auto& file : broken) {
        const QString path = QDir(dir.path()).filePath(QString::fromLatin1(file.name));
        EXPECT_EQ(
            console.lines().filter(QStringLiteral("🟡 [WIDGET] Left out the widget file ") + path + u':').size(), 1)
            << file.name;
    }
    // A widget whose file turned into something else is gone, not read.
    EXPECT_EQ(store.update(QStringLiteral("zero"), [](PlacedWidget&) {}), PlacedWidgetStore::Change::gone);
    EXPECT_EQ(store.update(QStringLiteral("fifo"), [](PlacedWidget&) {}), PlacedWidgetStore::Change::gone);
}

TEST(PlacedWidgetStore, RefusesIdsThatAreNoFileNames)
{
    QTemporaryDir dir;
    PlacedWidgetStore store(dir.path());
    ASSERT_TRUE(store.add(widget("good")));
    for (const char* id : {"../escape", "", "a/b", "x.json"})
        EXPECT_FALSE(store.add(widget(id))) << id;
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("../escape.json"))));
    EXPECT_EQ(QFile(QDir(dir.path()).filePath(QStringLiteral("good.json"))).permissions() & 0x0077, 0);
}

// A widget moved while the disk is full keeps its last stored place, and the move says it failed.
TEST(PlacedWidgetStore, AChangeOnAFullDiskFailsAndKeepsTheStoredWidget)
{
    QTemporaryDir dir;
    PlacedWidgetStore store(dir.path());
    ASSERT_TRUE(store.add(widget("a", QPoint(10, 20))));
    const QString path = QDir(dir.path()).filePath(QStringLiteral("a.json"));
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray stored = before.readAll();

    PlacedWidgetStore::Change change = PlacedWidgetStore::Change::stored;
    {
        const test::FullDisk full(4);
        change = store.update(QStringLiteral("a"), [](PlacedWidget& w) { w.position = QPoint(300, 400); });
    }
    EXPECT_EQ(change, PlacedWidgetStore::Change::failed);
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), stored);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.json")});
    EXPECT_EQ(store.load(), QList<PlacedWidget>{widget("a", QPoint(10, 20))});

    EXPECT_EQ(store.update(QStringLiteral("a"), [](PlacedWidget& w) { w.position = QPoint(300, 400); }),
        PlacedWidgetStore::Change::stored);
    EXPECT_EQ(store.load(), QList<PlacedWidget>{widget("a", QPoint(300, 400))});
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
