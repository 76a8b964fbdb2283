#include "widget_host/widget_window.h"

#include "platform/text/localized.h"
#include "widget_host/widget_geometry.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace vimo {

WidgetWindow::WidgetWindow(WidgetController& controller, std::function<ColorScheme()> scheme, const Clock& clock)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::Tool),
      m_controller(controller),
      m_scheme(std::move(scheme)),
      m_clock(clock)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Vimo Link"));
    move(controller.placed().position);
    fitFamily();
    connect(&controller, &WidgetController::entryChanged, this, [this] {
        if (fitFamily())
            Q_EMIT resized();
        update();
    });
}

void WidgetWindow::schemeChanged()
{
    update();
}

bool WidgetWindow::fitFamily()
{
    const QSize size = widgetFamilySize(m_controller.entryFamily());
    if (this->size() == size)
        return false;
    setFixedSize(size);
    // Without a compositor the corners would show the desktop's black: cut them off.
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(QPointF(0, 0), size), kWidgetCornerRadius, kWidgetCornerRadius);
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    return true;
}

void WidgetWindow::paintEvent(QPaintEvent*)
{
    const WidgetEntryPointer& entry = m_controller.entry();
    if (!entry)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    entry->paint(painter, widgetDrawing(m_controller.entryFamily(), m_scheme(), m_clock.now()));
}

void WidgetWindow::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(localized(u"Edit widget…"), this, &WidgetWindow::editRequested);
    QMenu* sizes = menu->addMenu(localized(u"Size"));
    const QStringList names{localized(u"Small"), localized(u"Medium"), localized(u"Large"), localized(u"Extra large")};
    for (const WidgetFamily family : allCases<WidgetFamily>()) {
        QAction* action
            = sizes->addAction(names[int(family)], this, [this, family] { Q_EMIT familyRequested(family); });
        action->setCheckable(true);
        action->setChecked(family == m_controller.placed().family);
    }
    menu->addAction(localized(u"Remove"), this, &WidgetWindow::removeRequested);
    menu->addSeparator();
    menu->addAction(localized(u"Quit"), this, &WidgetWindow::quitRequested);
    menu->popup(event->globalPos());
}

void WidgetWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    m_dragged = false;
}

void WidgetWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressOffset)
        return;
    const QPoint target = event->globalPosition().toPoint() - *m_pressOffset;
    if (!m_dragged && (target - pos()).manhattanLength() < 4)
        return;
    m_dragged = true;
    move(target);
}

void WidgetWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressOffset)
        return;
    m_pressOffset.reset();
    if (m_dragged)
        Q_EMIT moved(pos());
    else
        Q_EMIT opened();
}

} // namespace vimo
