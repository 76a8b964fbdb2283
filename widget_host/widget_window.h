#pragma once

#include "widget_host/widget_controller.h"

#include <QWidget>

#include <functional>

namespace vimo {

// One widget on the desktop: a frameless, rounded window below the others and off the taskbar.
// It draws the controller's current entry; dragging moves it, a click opens the application, and
// its menu edits, resizes or removes it, or quits the host.
class WidgetWindow : public QWidget {
    Q_OBJECT
public:
    WidgetWindow(WidgetController& controller, std::function<ColorScheme()> scheme, const Clock& clock);

    // Draws again when the scheme changes.
    void schemeChanged();

Q_SIGNALS:
    void editRequested();
    void familyRequested(vimo::WidgetFamily family);
    void removeRequested();
    void moved(QPoint position);
    // The window took the size of a new family.
    void resized();
    void opened();
    void quitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // True when the size changed.
    bool fitFamily();

    WidgetController& m_controller;
    std::function<ColorScheme()> m_scheme;
    const Clock& m_clock;
    std::optional<QPoint> m_pressOffset;
    bool m_dragged = false;
};

} // namespace vimo
