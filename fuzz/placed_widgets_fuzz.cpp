// The widget host's placed-widget files, which any program of the user may write: the whole input is
// the bytes of one widget's file, and again the list an older host kept under one preferences key.
// A record that reads must name its file's widget, and store and read back as it read, moved where
// it is moved; one that does not read is left out and never written over. An adopted list writes
// only files of the store's folder, each of a widget that then reads back as adopted.
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_scratch.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "widget_host/placed_widgets.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <cstdint>

namespace {

using namespace vimo;
using fuzz::check;
using fuzz::scratchFolder;

const QString kId = QStringLiteral("W1");

// A fresh, empty folder under the scratch root; its widget store's folder is "widgets" in it.
QString freshRoot(const QString& name)
{
    const QString root = scratchFolder().filePath(name);
    QDir(root).removeRecursively();
    check(QDir().mkpath(root + QStringLiteral("/widgets")));
    return root;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    check(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Everything in the folder, hidden entries and sockets included.
QStringList entries(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Ids become file names: what the host makes and nothing that leaves the folder.
bool isFileName(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern.match(id).hasMatch();
}

// Each widget stores and reads back unchanged, and a move reads back moved with the rest kept.
void roundTrip(PlacedWidgetStore& store, const QList<PlacedWidget>& widgets)
{
    for (const PlacedWidget& widget : widgets) {
        check(store.update(widget.id, [](PlacedWidget&) {}) == PlacedWidgetStore::Change::stored);
        check(store.load() == widgets);
    }
    if (widgets.isEmpty())
        return;
    PlacedWidget moved = widgets.front();
    moved.position = QPoint(-7, 30'000);
    check(store.update(moved.id, [&](PlacedWidget& widget) { widget.position = moved.position; })
        == PlacedWidgetStore::Change::stored);
    QList<PlacedWidget> expected = widgets;
    expected.front() = moved;
    check(store.load() == expected);
}

void readRecord(const QByteArray& bytes)
{
    const QString root = freshRoot(QStringLiteral("record"));
    const QString path = root + QStringLiteral("/widgets/") + kId + QStringLiteral(".json");
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    PlacedWidgetStore store(root + QStringLiteral("/widgets"));
    const QList<PlacedWidget> widgets = store.load();
    check(widgets.size() <= 1);
    if (widgets.isEmpty()) {
        check(store.update(kId, [](PlacedWidget& widget) { widget.position = QPoint(1, 1); })
            == PlacedWidgetStore::Change::gone);
        check(contents(path) == bytes);
        return;
    }
    check(widgets.front().id == kId);
    roundTrip(store, widgets);
}

void adoptList(const QByteArray& bytes)
{
    const QString root = freshRoot(QStringLiteral("list"));
    test::InMemoryUserDefaults domain;
    const QString key = QString::fromLatin1(PlacedWidgetStore::kOldListKey);
    domain.setValue(key, bytes);
    PlacedWidgetStore store(root + QStringLiteral("/widgets"));
    store.adoptList(domain);
    // Every record could be written, so the list is gone.
    check(!domain.data(key));
    check(entries(root) == QStringList{QStringLiteral("widgets")});

    const QList<PlacedWidget> widgets = store.load();
    QSet<QString> ids;
    for (const PlacedWidget& widget : widgets) {
        check(isFileName(widget.id) && !ids.contains(widget.id));
        ids.insert(widget.id);
    }
    check(entries(root + QStringLiteral("/widgets")).size() == widgets.size());
    // Adopted once: a second look at the domain changes nothing.
    store.adoptList(domain);
    check(store.load() == widgets);
    roundTrip(store, widgets);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return fuzz::startWithScratchFolder(argc, argv, fuzz::QtObjects::announced);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    readRecord(bytes);
    adoptList(bytes);
    return 0;
}
