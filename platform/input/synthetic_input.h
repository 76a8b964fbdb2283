#pragma once

#include "platform/display/display_id.h"

#include <QPointF>
#include <QRectF>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace vimo {

// Keys that act on the system rather than on the focused window.
enum class SystemKey { brightnessUp, brightnessDown, play, next, previous, illuminationUp, illuminationDown };
enum class KeyboardKey { leftArrow, rightArrow, space, backspace, enter, tab, escape };
enum class MouseButton { left, right };

// One active display, in desktop coordinates: pixels, origin at the top left of the desktop,
// y growing downwards.
struct DisplayInfo {
    DisplayID id = 0;
    QRectF bounds;
    bool isMain = false;
    bool isBuiltin = false;

    bool operator==(const DisplayInfo&) const = default;
};

// Keyboard and pointer events as if made by the user's own devices, and the display list they
// are aimed with. Nothing here checks the user's consent (see InputTrust). When no event can be
// posted (no display server) every post does nothing and the lists are empty.
class SyntheticInput {
public:
    virtual ~SyntheticInput() = default;

    // True when events can be posted now.
    virtual bool isAvailable() = 0;
    // The active displays, the main one marked, in the display server's order.
    virtual std::vector<DisplayInfo> activeDisplays() = 0;
    // (0, 0) when it cannot be read.
    virtual QPointF pointerLocation() = 0;

    // One press: down, then up.
    virtual void pressSystemKey(SystemKey key) = 0;
    virtual void postKey(KeyboardKey key, bool down) = 0;
    // Types the text into the focused window as it is, character by character, as far as it can
    // be typed now, and returns how many UTF-16 units of it that took; the caller offers the rest
    // again a little later. Characters that nothing types count as typed.
    virtual qsizetype typeText(QStringView text) = 0;
    // Moves the pointer to a desktop position; while dragging the left button is held.
    virtual void movePointer(QPointF position, bool dragging) = 0;
    // At the pointer; clickState counts the clicks of a multiple click (1, 2, ...).
    virtual void postButton(MouseButton button, bool down, int clickState) = 0;
    // Scroll amounts in pixels; positive vertical scrolls up the content, positive horizontal
    // scrolls it left, as the wheel events of the receiving platform define them.
    virtual void scroll(std::int32_t vertical, std::int32_t horizontal) = 0;
};

} // namespace vimo
