#include "app/home/mac_home_view_model.h"

#include "model/device_order.h"
#include "platform/defaults/user_defaults.h"
#include "platform/feedback/sensory_feedback.h"
#include "platform/launch/launch_arguments.h"

#include <QMimeData>

namespace vimo {

MacHomeViewModel::MacHomeViewModel(
    UserDefaults& standard, SensoryFeedback& feedback, Actions actions, Animate animate, QObject* parent)
    : QObject(parent),
      m_standard(standard),
      m_feedback(feedback),
      m_actions(std::move(actions)),
      m_animate(std::move(animate))
{
    connect(&m_standard, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1StringView(kSavedDeviceOrderKey) && m_reordering)
            m_feedback.selection();
    });
}

MacHomeViewModel::Screen MacHomeViewModel::screen() const
{
    if (m_selectedDeviceID)
        return Screen::details;
    return m_showDiagnostics ? Screen::diagnostics : Screen::home;
}

void MacHomeViewModel::update(const std::function<void()>& change)
{
    change();
    Q_EMIT changed();
}

void MacHomeViewModel::animated(double seconds, const std::function<void()>& change)
{
    if (m_animate)
        m_animate(seconds, [this, change] { update(change); });
    else
        update(change);
}

void MacHomeViewModel::select(const QString& deviceID)
{
    animated(kScreenSwitchSeconds, [this, deviceID] { m_selectedDeviceID = deviceID; });
}

void MacHomeViewModel::closeDetails()
{
    animated(kScreenSwitchSeconds, [this] { m_selectedDeviceID.reset(); });
}

void MacHomeViewModel::setShowDiagnostics(bool shown)
{
    animated(kScreenSwitchSeconds, [this, shown] { m_showDiagnostics = shown; });
}

void MacHomeViewModel::reorderFromDiagnostics()
{
    animated(kScreenSwitchSeconds, [this] {
        m_showDiagnostics = false;
        m_reordering = true;
    });
}

void MacHomeViewModel::beginReorder()
{
    animated(kInPlaceSeconds, [this] { m_reordering = true; });
}

void MacHomeViewModel::endReorder()
{
    animated(kInPlaceSeconds, [this] {
        m_reordering = false;
        m_draggingID.reset();
    });
}

void MacHomeViewModel::toggleViewOptions()
{
    update([this] { m_showViewOptions = !m_showViewOptions; });
}

void MacHomeViewModel::setViewOptionsShown(bool shown)
{
    if (shown != m_showViewOptions)
        update([this, shown] { m_showViewOptions = shown; });
}

void MacHomeViewModel::reorderFromOptions()
{
    update([this] { m_showViewOptions = false; });
    beginReorder();
}

void MacHomeViewModel::toggleOtherAccessories()
{
    animated(kInPlaceSeconds, [this] { m_showMinorDevices = !m_showMinorDevices; });
}

void MacHomeViewModel::setGridWidth(double width)
{
    if (width != m_gridWidth)
        update([this, width] { m_gridWidth = width; });
}

void MacHomeViewModel::syncNow()
{
    if (!isScreenshotMode() && m_actions.syncNow)
        m_actions.syncNow();
}

void MacHomeViewModel::removeDevice(const DeviceSnapshot& device)
{
    if (m_actions.removeDevice)
        m_actions.removeDevice(device);
}

std::unique_ptr<QMimeData> MacHomeViewModel::startDrag(const DeviceSnapshot& device)
{
    const DraggedDeviceID before = m_draggingID;
    auto item = dragItemProvider(device, m_draggingID);
    if (m_draggingID && m_draggingID != before)
        m_feedback.impact();
    Q_EMIT changed();
    return item;
}

void MacHomeViewModel::dragEnteredCard(const DeviceSnapshot& target, const DeviceList& list)
{
    DeviceReorderDropDelegate(target, list, m_draggingID, m_standard, m_reorderAnimation).dropEntered();
}

void MacHomeViewModel::dropOnCard(const DeviceSnapshot& target, const DeviceList& list)
{
    update(
        [&] { DeviceReorderDropDelegate(target, list, m_draggingID, m_standard, m_reorderAnimation).performDrop(); });
}

void MacHomeViewModel::dropOnGrid()
{
    update([this] { m_draggingID.reset(); });
}

void MacHomeViewModel::dragEnded()
{
    if (m_draggingID)
        update([this] { m_draggingID.reset(); });
}

} // namespace vimo
