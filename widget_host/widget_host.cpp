#include "widget_host/widget_host.h"

#include "platform/console/console.h"
#include "platform/text/localized.h"
#include "widget_host/entry_image.h"
#include "widget_host/options_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace vimo {

WidgetHost::WidgetHost(Services services, QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_declaration(m_services.plugin.declaration()),
      m_watcher(m_services.appGroupDirectory, m_services.timers)
{
    connect(&m_watcher, &ReloadWatcher::reloadRequested, this, &WidgetHost::reloadAll);
    for (const PlacedWidget& widget : m_services.store.load())
        place(widget);
}

WidgetHost::~WidgetHost() = default;

void WidgetHost::reloadAll()
{
    for (auto& [id, placed] : m_widgets)
        placed.controller->reload();
}

void WidgetHost::schemeChanged()
{
    for (auto& [id, placed] : m_widgets)
        placed.window->schemeChanged();
}

QImage WidgetHost::snapshotImage(const WidgetOptions& options, WidgetContext context) const
{
    WidgetPlugin& plugin = m_services.plugin;
    const WidgetEntryPointer entry =
        QtConcurrent::run([&plugin, options, context] { return plugin.snapshot(options, context); }).result();
    return entry ? entryImage(*entry, context.family, m_services.scheme(), m_services.clock.now()) : QImage();
}

void WidgetHost::showGallery()
{
    if (!m_gallery) {
        m_gallery = std::make_unique<QWidget>();
        m_gallery->setWindowTitle(m_declaration.displayName);
        auto* grid = new QGridLayout(m_gallery.get());
        grid->addWidget(new QLabel(m_declaration.description), 0, 0, 1, int(m_declaration.families.size()));
        int column = 0;
        for (const WidgetFamily family : m_declaration.families) {
            auto* preview = new QLabel;
            preview->setPixmap(QPixmap::fromImage(snapshotImage({}, {family, true})));
            grid->addWidget(preview, 1, column, Qt::AlignBottom | Qt::AlignHCenter);
            auto* add = new QPushButton(localized(u"Add Widget"));
            connect(add, &QPushButton::clicked, this, [this, family] {
                place({QUuid::createUuid().toString(QUuid::WithoutBraces), family, QPoint(80, 80), {}});
                save();
            });
            grid->addWidget(add, 2, column++, Qt::AlignHCenter);
        }
    }
    m_gallery->show();
    m_gallery->raise();
}

void WidgetHost::place(PlacedWidget widget)
{
    const QString id = widget.id;
    Placed placed;
    placed.controller = std::make_unique<WidgetController>(m_services.plugin, std::move(widget), m_services.clock,
                                                           m_services.timers);
    placed.window = std::make_unique<WidgetWindow>(*placed.controller, m_services.scheme, m_services.clock);
    WidgetWindow& window = *placed.window;
    WidgetController& controller = *placed.controller;
    connect(&window, &WidgetWindow::editRequested, this, [this, id] { edit(id); });
    connect(&window, &WidgetWindow::removeRequested, this, [this, id] { remove(id); });
    connect(&window, &WidgetWindow::familyRequested, this, [this, &controller](WidgetFamily family) {
        controller.setFamily(family);
        save();
    });
    connect(&window, &WidgetWindow::moved, this, [this, &controller](QPoint position) {
        controller.setPosition(position);
        save();
    });
    connect(&window, &WidgetWindow::opened, this, [this] {
        if (!QProcess::startDetached(m_services.applicationProgram, {}))
            console::warning("widget", QStringLiteral("Could not start %1").arg(m_services.applicationProgram));
    });
    window.show();
    m_widgets.insert_or_assign(id, std::move(placed));
}

void WidgetHost::remove(const QString& id)
{
    const auto it = m_widgets.find(id);
    if (it == m_widgets.end())
        return;
    // The window is inside its own menu's callback: let that return first.
    it->second.window->hide();
    it->second.window.release()->deleteLater();
    it->second.controller.release()->deleteLater();
    m_widgets.erase(it);
    save();
}

void WidgetHost::edit(const QString& id)
{
    const auto it = m_widgets.find(id);
    if (it == m_widgets.end())
        return;
    WidgetController& controller = *it->second.controller;
    const WidgetFamily family = controller.placed().family;
    auto* dialog = new OptionsDialog(m_declaration, controller.placed().options,
                                     [this, family](const WidgetOptions& options) {
                                         return snapshotImage(options, {family, false});
                                     });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, id] {
        const auto found = m_widgets.find(id);
        if (found == m_widgets.end())
            return;
        found->second.controller->setOptions(dialog->options());
        save();
    });
    dialog->show();
}

void WidgetHost::save()
{
    QList<PlacedWidget> widgets;
    for (const auto& [id, placed] : m_widgets)
        widgets.append(placed.controller->placed());
    m_services.store.save(widgets);
}

} // namespace vimo
