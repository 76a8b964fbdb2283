#pragma once

#include "platform/files/regular_file.h"
#include "widget_host/widget_plugin.h"

#include <QList>
#include <QPoint>

#include <functional>

namespace vimo {

class UserDefaults;

// One widget on the desktop: its options as raw values, its family and its place.
struct PlacedWidget {
    QString id;
    WidgetFamily family = WidgetFamily::systemSmall;
    QPoint position;
    WidgetOptions options;

    bool operator==(const PlacedWidget&) const = default;
};

// The host's placed widgets, one small file per widget in a folder of the host's own (neither the
// App Group nor the application's). A change touches only its own widget's file, and a change to
// a widget starts from what is stored now, so two processes never undo each other's edits and a
// widget removed by one is not brought back by the other. Records that cannot be read are left out,
// each named on the console by load().
class PlacedWidgetStore {
public:
    enum class Change { stored, gone, failed };

    explicit PlacedWidgetStore(QString folder);

    QList<PlacedWidget> load() const;
    bool add(const PlacedWidget& widget);
    // Applies change to the stored record of id and stores it; gone when there is none (removed
    // elsewhere), and then nothing is written.
    Change update(const QString& id, const std::function<void(PlacedWidget&)>& change);
    bool remove(const QString& id);

    // Moves a list kept under the old single key of domain into records, once.
    void adoptList(UserDefaults& domain);

    static constexpr char kOldListKey[] = "placed_widgets";

private:
    QString recordPath(const QString& id) const;
    // The stored widget of id, or why its file holds none.
    std::variant<PlacedWidget, files::UnreadFile> readRecord(const QString& id) const;
    std::optional<PlacedWidget> read(const QString& id) const;
    bool write(const PlacedWidget& widget);

    QString m_folder;
};

} // namespace vimo
