#include "widget_host/widget_host.h"

#include "platform/console/console.h"
#include "widget_host/desktop_placement.h"
#include "widget_host/entry_image.h"
#include "widget_host/options_dialog.h"
#include "widget_host/widget_gallery.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QUuid>

#include <algorithm>

namespace vimo {
namespace {

constexpr std::string_view kArea = "widget";

QList<QRect> availableScreens()
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    return screens;
}

QRect primaryScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

// The application gets no share of the host's terminal or log: its output is its own.
void startDetached(const QString& program)
{
    QProcess process;
    process.setProgram(program);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached())
        console::warning(kArea, QStringLiteral("Could not start %1").arg(program));
}

} // namespace

WidgetHost::WidgetHost(Services services, QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_declaration(m_services.plugin.declaration()),
      m_watcher(m_services.appGroupDirectory, m_services.timers),
      m_galleryRequests(*this, [this](GalleryEntries entries) {
          m_galleryEntries = std::move(entries);
          drawGallery();
      })
{
    connect(&m_watcher, &ReloadWatcher::reloadRequested, this, &WidgetHost::reloadAll);
    const QList<PlacedWidget> stored = m_services.store.load();
    QList<QRect> wanted;
    for (const PlacedWidget& widget : stored)
        wanted.append(QRect(widget.position, widgetFamilySize(widget.family)));
    // A place on a screen that is gone (unplugged) would leave the widget out of reach.
    const QList<QPoint> shown = keptWhole(wanted, screens());
    for (qsizetype i = 0; i < stored.size(); ++i)
        place(stored[i], shown[i]);
}

WidgetHost::~WidgetHost() = default;

void WidgetHost::reloadAll()
{
    for (auto& [id, placed] : m_widgets)
        placed.controller->reload();
    refreshGallery();
}

QList<QRect> WidgetHost::screens() const
{
    return m_services.screens ? m_services.screens() : availableScreens();
}

std::vector<std::pair<const QString*, const WidgetHost::Placed*>> WidgetHost::inArrivalOrder() const
{
    std::vector<std::pair<const QString*, const Placed*>> widgets;
    for (const auto& [id, placed] : m_widgets)
        widgets.emplace_back(&id, &placed);
    std::sort(widgets.begin(), widgets.end(),
        [](const auto& a, const auto& b) { return a.second->arrival < b.second->arrival; });
    return widgets;
}

QList<QRect> WidgetHost::occupied(const QString& except) const
{
    QList<QRect> rects;
    for (const auto& [id, placed] : inArrivalOrder()) {
        if (*id != except)
            rects.append(placed->window->geometry());
    }
    return rects;
}

void WidgetHost::screensChanged()
{
    const auto widgets = inArrivalOrder();
    QList<QRect> wanted;
    for (const auto& [id, placed] : widgets)
        wanted.append(QRect(placed->controller->placed().position, placed->window->size()));
    const QList<QPoint> shown = keptWhole(wanted, screens());
    for (std::size_t i = 0; i < widgets.size(); ++i)
        widgets[i].second->window->move(shown[qsizetype(i)]);
}

void WidgetHost::keepWhole(const QString& id)
{
    const auto it = m_widgets.find(id);
    if (it == m_widgets.end())
        return;
    WidgetWindow& window = *it->second.window;
    const QPoint kept = keptWhole(window.geometry(), occupied(id), screens());
    if (kept == window.pos())
        return;
    window.move(kept);
    it->second.controller->setPosition(kept);
    store(id, [kept](PlacedWidget& stored) { stored.position = kept; });
}

void WidgetHost::schemeChanged()
{
    for (auto& [id, placed] : m_widgets)
        placed.window->schemeChanged();
    drawGallery();
}

QImage WidgetHost::image(const WidgetEntryView& entry, WidgetFamily family, qreal scale) const
{
    return entryImage(entry, family, m_services.scheme(), m_services.clock.now(), scale);
}

void WidgetHost::showGallery()
{
    if (!m_gallery) {
        m_gallery = std::make_unique<WidgetGallery>(m_declaration, primaryScreen());
        connect(m_gallery.get(), &WidgetGallery::addRequested, this, &WidgetHost::add);
        connect(m_gallery.get(), &WidgetGallery::closed, this, [this] { quitIfIdle(false); });
        refreshGallery();
    }
    m_gallery->show();
    m_gallery->raise();
}

void WidgetHost::refreshGallery()
{
    if (!m_gallery)
        return;
    WidgetPlugin& plugin = m_services.plugin;
    m_galleryRequests.ask([&plugin, families = m_declaration.families] {
        GalleryEntries entries;
        for (const WidgetFamily family : families)
            entries.emplace_back(family, plugin.snapshot({}, {family, true}));
        return entries;
    });
}

void WidgetHost::drawGallery()
{
    if (!m_gallery)
        return;
    const qreal ratio = m_gallery->devicePixelRatioF();
    for (const auto& [family, entry] : m_galleryEntries) {
        if (!entry)
            continue;
        QImage preview = image(*entry, family, m_gallery->previewScale() * ratio);
        preview.setDevicePixelRatio(ratio);
        m_gallery->setPreview(family, preview);
    }
}

void WidgetHost::add(WidgetFamily family)
{
    const QSize size = widgetFamilySize(family);
    const PlacedWidget widget{
        QUuid::createUuid().toString(QUuid::WithoutBraces), family, freeSpot(size, occupied(), screens()), {}};
    if (!m_services.store.add(widget))
        console::warning(kArea, QStringLiteral("Could not keep the new widget for the next start"));
    place(widget, widget.position);
}

void WidgetHost::place(PlacedWidget widget, QPoint shownAt)
{
    const QString id = widget.id;
    Placed placed;
    placed.controller
        = std::make_unique<WidgetController>(m_services.plugin, std::move(widget), m_services.clock, m_services.timers);
    placed.window = std::make_unique<WidgetWindow>(*placed.controller, m_services.scheme, m_services.clock);
    WidgetWindow& window = *placed.window;
    WidgetController& controller = *placed.controller;
    connect(&window, &WidgetWindow::editRequested, this, [this, id] { edit(id); });
    connect(&window, &WidgetWindow::removeRequested, this, [this, id] { remove(id); });
    connect(&window, &WidgetWindow::quitRequested, this, &WidgetHost::quitRequested);
    connect(&window, &WidgetWindow::familyRequested, &controller, [this, id, &controller](WidgetFamily family) {
        controller.setFamily(family);
        store(id, [family](PlacedWidget& stored) { stored.family = family; });
    });
    connect(&window, &WidgetWindow::moved, &controller, [this, id, &controller](QPoint position) {
        controller.setPosition(position);
        store(id, [position](PlacedWidget& stored) { stored.position = position; });
    });
    connect(&window, &WidgetWindow::opened, this, [this] { startDetached(m_services.applicationProgram); });
    connect(&window, &WidgetWindow::resized, this, [this, id] { keepWhole(id); });
    window.move(shownAt);
    window.show();
    placed.arrival = m_arrivals++;
    m_widgets.insert_or_assign(id, std::move(placed));
}

void WidgetHost::store(const QString& id, const std::function<void(PlacedWidget&)>& change)
{
    switch (m_services.store.update(id, change)) {
    case PlacedWidgetStore::Change::stored: return;
    case PlacedWidgetStore::Change::failed:
        console::warning(kArea, QStringLiteral("Could not keep the widget's change for the next start"));
        return;
    case PlacedWidgetStore::Change::gone:
        // Removed by another process meanwhile: removed here too, not brought back.
        drop(id);
        quitIfIdle(m_gallery && m_gallery->isVisible());
        return;
    }
}

void WidgetHost::drop(const QString& id)
{
    const auto it = m_widgets.find(id);
    if (it == m_widgets.end())
        return;
    // The window may be inside its own menu's or mouse event's callback: let that return first.
    it->second.window->hide();
    it->second.window.release()->deleteLater();
    it->second.controller.release()->deleteLater();
    m_widgets.erase(it);
}

void WidgetHost::remove(const QString& id)
{
    if (!m_services.store.remove(id))
        console::warning(kArea, QStringLiteral("Could not forget the removed widget for the next start"));
    drop(id);
    quitIfIdle(m_gallery && m_gallery->isVisible());
}

void WidgetHost::quitIfIdle(bool galleryShown)
{
    if (m_widgets.empty() && !galleryShown)
        Q_EMIT quitRequested();
}

void WidgetHost::edit(const QString& id)
{
    const auto it = m_widgets.find(id);
    if (it == m_widgets.end())
        return;
    WidgetController& controller = *it->second.controller;
    const WidgetFamily family = controller.placed().family;
    WidgetPlugin& plugin = m_services.plugin;
    OptionsDialog::Preview preview{[&plugin, family](const WidgetOptions& options) {
                                       return plugin.snapshot(options, {family, false});
                                   },
        [this, family](const WidgetEntryView& entry) { return image(entry, family); }};
    auto* dialog = new OptionsDialog(m_declaration, controller.placed().options, std::move(preview));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, id] {
        const auto found = m_widgets.find(id);
        if (found == m_widgets.end())
            return;
        const WidgetOptions options = dialog->options();
        found->second.controller->setOptions(options);
        store(id, [options](PlacedWidget& stored) { stored.options = options; });
    });
    dialog->show();
}

} // namespace vimo
