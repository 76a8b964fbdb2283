#pragma once

#include "widget_host/widget_plugin.h"

#include <QList>
#include <QPoint>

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

// The host's own list of placed widgets, kept in a domain of its own (neither the App Group nor
// the application's). Entries that cannot be read are skipped.
class PlacedWidgetStore {
public:
    static constexpr char kKey[] = "placed_widgets";

    explicit PlacedWidgetStore(UserDefaults& domain);

    QList<PlacedWidget> load() const;
    bool save(const QList<PlacedWidget>& widgets);

private:
    UserDefaults& m_domain;
};

} // namespace vimo
