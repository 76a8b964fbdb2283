#pragma once

#include "model/device_snapshot.h"

#include <QMimeData>

#include <functional>
#include <memory>
#include <optional>

namespace vimo {

class UserDefaults;

// The spring a dragged card moves with.
struct ReorderSpring {
    double response = 0.3;
    double dampingFraction = 0.8;
    double blendDuration = 0;
};

// Runs a move inside the window's animation of the cards; the move says whether it changed the
// saved order. Without an animation the move runs unanimated.
using ReorderAnimation = std::function<void(const ReorderSpring& spring, const std::function<bool()>& move)>;

// The id of the card being dragged, shared by every card of the home window; none between drags.
using DraggedDeviceID = std::optional<QString>;

// The drop handler of one card in reorder mode, made afresh for each card whenever the section is
// drawn. The card moves while another is dragged over it and the order is saved at once, so the
// drop itself only ends the drag.
class DeviceReorderDropDelegate {
public:
    DeviceReorderDropDelegate(DeviceSnapshot target, DeviceList list, DraggedDeviceID& dragging, UserDefaults& standard,
        ReorderAnimation animate);

    // Moves the dragged card to this card's place, inside the spring, unless it is this card.
    void dropEntered();
    // A drag over a card is always a move, never a copy.
    Qt::DropAction dropUpdated() const { return Qt::MoveAction; }
    // Ends the drag and accepts it; nothing is read from the dropped item.
    bool performDrop();

    // Moves the dragged card to the target's index in the section and saves the new order, keeping
    // after it the saved ids of cards not in this section. A card dragged in from the other section
    // changes nothing. A section holding an id that the comma-joined order cannot keep (empty, or
    // with a ",") is left as it is, since saving it would pin other cards. True when the saved
    // order changed.
    bool moveDraggedDevice();

private:
    DeviceSnapshot m_target;
    DeviceList m_list;
    DraggedDeviceID& m_dragging;
    UserDefaults& m_standard;
    ReorderAnimation m_animate;
};

// Starts dragging the device: marks it as the dragged card and returns the item the drag carries,
// its id as plain text.
std::unique_ptr<QMimeData> dragItemProvider(const DeviceSnapshot& device, DraggedDeviceID& dragging);

} // namespace vimo
