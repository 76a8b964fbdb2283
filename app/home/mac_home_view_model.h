#pragma once

#include "model/device_reorder.h"
#include "model/device_snapshot.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace vimo {

class SensoryFeedback;
class UserDefaults;

// The home window's view state and the operations that change it; the window content owns one and
// it starts afresh whenever the content is made. Views read it and redraw on changed().
class MacHomeViewModel : public QObject {
    Q_OBJECT
public:
    enum class Screen { home, details, diagnostics };

    // Runs a change inside an ease-in-out animation of the given length (the window's transitions).
    using Animate = std::function<void(double seconds, const std::function<void()>& change)>;

    struct Actions {
        std::function<void()> syncNow;                           // a forced sync
        std::function<void(const DeviceSnapshot&)> removeDevice; // the store's removal
    };

    MacHomeViewModel(
        UserDefaults& standard, SensoryFeedback& feedback, Actions actions, Animate animate, QObject* parent = nullptr);

    // The spring the moved cards follow; none moves them at once.
    void setReorderAnimation(ReorderAnimation animation) { m_reorderAnimation = std::move(animation); }

    Screen screen() const;
    const std::optional<QString>& selectedDeviceID() const { return m_selectedDeviceID; }
    bool showDiagnostics() const { return m_showDiagnostics; }
    bool showMinorDevices() const { return m_showMinorDevices; }
    bool reordering() const { return m_reordering; }
    bool showViewOptions() const { return m_showViewOptions; }
    double gridWidth() const { return m_gridWidth; }
    const DraggedDeviceID& draggingID() const { return m_draggingID; }
    static constexpr double kGridSpacing = 12;
    // How long the window's animations take: a switch of screens, and a change in place (reorder
    // mode, the other accessories, the density).
    static constexpr double kScreenSwitchSeconds = 0.25;
    static constexpr double kInPlaceSeconds = 0.2;

    void select(const QString& deviceID);
    void closeDetails();
    void setShowDiagnostics(bool shown);
    void reorderFromDiagnostics();
    void beginReorder();
    void endReorder();
    void toggleViewOptions();
    // The popover was dismissed (a click outside, Escape) or shown.
    void setViewOptionsShown(bool shown);
    void reorderFromOptions();
    void toggleOtherAccessories();
    void setGridWidth(double width);
    void syncNow();
    void removeDevice(const DeviceSnapshot& device);

    // Drag and drop in reorder mode. A drag starts with the item it carries; the drop handler of a
    // card moves the dragged card and saves the order; a drop on a free place of a grid, or a drag
    // that ends anywhere else, ends the drag.
    std::unique_ptr<QMimeData> startDrag(const DeviceSnapshot& device);
    void dragEnteredCard(const DeviceSnapshot& target, const DeviceList& list);
    void dropOnCard(const DeviceSnapshot& target, const DeviceList& list);
    void dropOnGrid();
    void dragEnded();

Q_SIGNALS:
    void changed();

private:
    void update(const std::function<void()>& change);
    void animated(double seconds, const std::function<void()>& change);

    UserDefaults& m_standard;
    SensoryFeedback& m_feedback;
    Actions m_actions;
    Animate m_animate;
    ReorderAnimation m_reorderAnimation;

    std::optional<QString> m_selectedDeviceID;
    bool m_showDiagnostics = false;
    bool m_showMinorDevices = false;
    bool m_reordering = false;
    bool m_showViewOptions = false;
    double m_gridWidth = 0;
    DraggedDeviceID m_draggingID;
};

} // namespace vimo
