#pragma once

#include "platform/clock/clock.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

struct _XDisplay;
struct _XkbDesc;

namespace vimo {

// X's key codes and key symbols, without its headers, whose macros clash with other code.
using XKeyCode = unsigned char;
using XKeySym = unsigned long;

// One key press as XTest makes it: the modifier keys held around the key (0 for none).
struct KeyStroke {
    XKeyCode keycode = 0;
    std::array<XKeyCode, 2> modifiers{};
};

// Posts the stroke's press (modifiers first) or its release (modifiers last), and flushes.
void postKeyStroke(_XDisplay* display, const KeyStroke& stroke, bool down);

// The keys of an X keyboard map that have no symbols, lent to characters that no key makes.
//
// Every level of a spare key holds a character of its own, so one key holds as many characters as
// its key type has levels that Shift and the third-level key reach. The type is given explicitly
// and counts Caps Lock among its modifiers: the reader then leaves the case alone, and the press
// chooses its modifiers by the lock state, so a cased character comes out as lent whatever is
// locked.
//
// The receiver translates a key when it reads the event, with the map of that moment. So a level
// keeps its character until another character needs it, and the one lent again is the one pressed
// longest ago: a reader that falls behind still reads right until more distinct characters have
// been typed than the spares hold. A level pressed within the last kRest seconds is never lent
// again: a reader that keeps up has surely read it by then.
class SpareKeys {
public:
    static constexpr double kRest = 1.0;

    // Takes the keys that have no symbols now; the display stays the caller's.
    SpareKeys(_XDisplay* display, const Clock& clock);
    // Leaves the lent keys without symbols again.
    ~SpareKeys();
    SpareKeys(const SpareKeys&) = delete;
    SpareKeys& operator=(const SpareKeys&) = delete;

    bool isSpare(XKeyCode keycode) const;
    // How many characters the spares hold at once; 0 when the map has no key to spare.
    int capacity() const { return int(m_levels.size()); }

    // The stroke that types the symbol under the locked modifiers, counted as pressed now. A symbol
    // that no level holds gets the level pressed longest ago; nothing when every level has been
    // pressed within kRest. The map has the symbols lent here only after commit().
    std::optional<KeyStroke> strokeFor(XKeySym symbol, unsigned int lockedState);
    // Gives the server the symbols lent since the last commit, in one change of the map, and waits
    // until it has them.
    void commit();

private:
    struct KeyboardDeleter {
        void operator()(_XkbDesc* keyboard) const;
    };
    // One level of one spare key.
    struct Level {
        XKeyCode keycode;
        int reach; // index into m_reach
        XKeySym symbol = 0; // none
        TimePoint lastPressed = -1e300;
    };
    // How to reach a level of the spares' key type, with Caps Lock off and on.
    struct Reach {
        int level;
        std::array<XKeyCode, 2> unlocked{};
        std::array<XKeyCode, 2> locked{};
    };

    void chooseKeyType(XKeyCode shift, XKeyCode levelThree);
    // Writes the levels' symbols of the spare keys into the server's map, or clears the keys.
    void writeKeys(std::vector<XKeyCode> keycodes, bool clear);

    _XDisplay* m_display;
    const Clock& m_clock;
    std::unique_ptr<_XkbDesc, KeyboardDeleter> m_keyboard;
    std::vector<XKeyCode> m_keys;
    int m_keyType = -1;
    int m_width = 0;
    std::vector<Reach> m_reach;
    std::vector<Level> m_levels;
    std::vector<XKeyCode> m_changed;
};

} // namespace vimo
