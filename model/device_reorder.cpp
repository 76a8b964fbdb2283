#include "model/device_reorder.h"

#include "model/device_order.h"
#include "model/stored_ids.h"
#include "platform/defaults/user_defaults.h"

#include <algorithm>

namespace vimo {

DeviceReorderDropDelegate::DeviceReorderDropDelegate(
    DeviceSnapshot target, DeviceList list, DraggedDeviceID& dragging, UserDefaults& standard, ReorderAnimation animate)
    : m_target(std::move(target)),
      m_list(std::move(list)),
      m_dragging(dragging),
      m_standard(standard),
      m_animate(std::move(animate))
{
}

void DeviceReorderDropDelegate::dropEntered()
{
    if (!m_dragging || *m_dragging == m_target.id)
        return;
    const auto move = [this] { return moveDraggedDevice(); };
    if (m_animate)
        m_animate(ReorderSpring{}, move);
    else
        move();
}

bool DeviceReorderDropDelegate::performDrop()
{
    m_dragging.reset();
    return true;
}

bool DeviceReorderDropDelegate::moveDraggedDevice()
{
    if (!m_dragging || *m_dragging == m_target.id)
        return false;
    QStringList ids;
    ids.reserve(m_list.size());
    for (const DeviceSnapshot& device : std::as_const(m_list))
        ids.append(device.id);
    const qsizetype from = ids.indexOf(*m_dragging);
    const qsizetype to = ids.indexOf(m_target.id);
    if (from < 0 || to < 0)
        return false;
    if (!std::all_of(ids.cbegin(), ids.cend(), [](const QString& id) { return canStoreInList(id, u","); }))
        return false;
    ids.move(from, to);

    const QString key = QString::fromLatin1(kSavedDeviceOrderKey);
    const std::optional<QString> before = m_standard.string(key);
    QStringList order = ids;
    for (const QString& saved : savedOrderIds(before.value_or(QString()))) {
        if (!ids.contains(saved))
            order.append(saved);
    }
    const QString after = order.join(u',');
    m_standard.setValue(key, after);
    return before != after;
}

std::unique_ptr<QMimeData> dragItemProvider(const DeviceSnapshot& device, DraggedDeviceID& dragging)
{
    dragging = device.id;
    auto item = std::make_unique<QMimeData>();
    item->setText(device.id);
    return item;
}

} // namespace vimo
