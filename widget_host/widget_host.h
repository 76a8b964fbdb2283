#pragma once

#include "widget_host/placed_widgets.h"
#include "widget_host/reload_watcher.h"
#include "widget_host/widget_controller.h"
#include "widget_host/widget_window.h"

#include <QObject>

#include <map>
#include <memory>

namespace vimo {

// The desktop side of the host: the placed widgets with their windows, the gallery to add one,
// the options dialog, and the reload stamp that refreshes them all.
class WidgetHost : public QObject {
    Q_OBJECT
public:
    struct Services {
        WidgetPlugin& plugin;
        PlacedWidgetStore& store;
        const Clock& clock;
        Timers& timers;
        std::function<ColorScheme()> scheme;
        QString appGroupDirectory;
        QString applicationProgram; // started, without a shell, by a click on a widget
    };

    explicit WidgetHost(Services services, QObject* parent = nullptr);
    ~WidgetHost() override;

    void showGallery();
    void schemeChanged();
    void reloadAll();

    std::size_t widgetCount() const { return m_widgets.size(); }

private:
    struct Placed {
        std::unique_ptr<WidgetController> controller;
        std::unique_ptr<WidgetWindow> window;
    };

    void place(PlacedWidget widget);
    void remove(const QString& id);
    void edit(const QString& id);
    void save();
    QImage snapshotImage(const WidgetOptions& options, WidgetContext context) const;

    Services m_services;
    WidgetDeclaration m_declaration;
    ReloadWatcher m_watcher;
    std::map<QString, Placed> m_widgets;
    std::unique_ptr<QWidget> m_gallery;
};

} // namespace vimo
