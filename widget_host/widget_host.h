#pragma once

#include "widget_host/latest_request.h"
#include "widget_host/placed_widgets.h"
#include "widget_host/reload_watcher.h"
#include "widget_host/widget_controller.h"
#include "widget_host/widget_window.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace vimo {

class WidgetGallery;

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
        // The available area of each screen of the moment; the desktop's own when not given.
        std::function<QList<QRect>()> screens = {};
    };

    explicit WidgetHost(Services services, QObject* parent = nullptr);
    ~WidgetHost() override;

    void showGallery();
    void schemeChanged();
    void reloadAll();
    // Keeps every widget whole on the screens that are left, or back at its own place when its
    // screen is back.
    void screensChanged();
    // Adds a widget of family on a free spot of the desktop.
    void add(WidgetFamily family);

    std::size_t widgetCount() const { return m_widgets.size(); }
    WidgetGallery* gallery() const { return m_gallery.get(); }

Q_SIGNALS:
    // The user quit from a widget's menu, or closed the gallery with no widget left, or removed
    // the last widget with the gallery closed.
    void quitRequested();

private:
    struct Placed {
        std::unique_ptr<WidgetController> controller;
        std::unique_ptr<WidgetWindow> window;
        std::uint64_t arrival = 0; // the widgets' order of coming, the restored ones first
    };
    using GalleryEntries = std::vector<std::pair<WidgetFamily, WidgetEntryPointer>>;

    // Shows widget at shownAt; its own place stays as stored (for a screen that comes back).
    void place(PlacedWidget widget, QPoint shownAt);
    void keepWhole(const QString& id);
    std::vector<std::pair<const QString*, const Placed*>> inArrivalOrder() const;
    // The shown widgets' places, in their order of coming, but for the one with id except.
    QList<QRect> occupied(const QString& except = {}) const;
    QList<QRect> screens() const;
    void remove(const QString& id);
    void edit(const QString& id);
    // Stores a change of one widget; a widget that another process removed goes here too.
    void store(const QString& id, const std::function<void(PlacedWidget&)>& change);
    void drop(const QString& id);
    void quitIfIdle(bool galleryShown);
    void refreshGallery();
    void drawGallery();
    QImage image(const WidgetEntryView& entry, WidgetFamily family, qreal scale = 1) const;

    Services m_services;
    WidgetDeclaration m_declaration;
    ReloadWatcher m_watcher;
    std::map<QString, Placed> m_widgets;
    std::uint64_t m_arrivals = 0;
    std::unique_ptr<WidgetGallery> m_gallery;
    GalleryEntries m_galleryEntries;
    LatestRequest<GalleryEntries> m_galleryRequests;
};

} // namespace vimo
