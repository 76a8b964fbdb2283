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

// Holds the server for this client alone while it lives: no other client's request is carried
// out meanwhile, so nobody changes the keyboard map. Once made, the news of every change made
// before it has arrived.
class HeldServer {
public:
    explicit HeldServer(_XDisplay* display);
    ~HeldServer();
    HeldServer(const HeldServer&) = delete;
    HeldServer& operator=(const HeldServer&) = delete;

private:
    _XDisplay* m_display;
};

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
//
// The map is the server's, and others change it: a desktop loads a layout (another, or the same
// one again when a keyboard is plugged in or the computer resumes), the user gives a key symbols.
// After such a change the map is read again: the spares are chosen afresh among the keys that are
// empty then, and a lent key that no longer holds what it was lent is forgotten. A key is written
// only while the server is held for this client alone and the map is known to be the one read,
// so only a key that is empty, or still holds what it was lent, is ever written; at the end only
// keys that still hold what they were lent are cleared. A stroke reads as chosen only if the map
// stays as it was until the key is posted: look at the map, commit and post while the server is
// held (HeldServer).
class SpareKeys {
public:
    static constexpr double kRest = 1.0;

    // Takes the keys that have no symbols now and asks the server to tell of changes to the map;
    // the display stays the caller's.
    SpareKeys(_XDisplay* display, const Clock& clock);
    // Leaves the keys that still hold what they were lent without symbols again.
    ~SpareKeys();
    SpareKeys(const SpareKeys&) = delete;
    SpareKeys& operator=(const SpareKeys&) = delete;

    // The map as last read, for looking keys up; nullptr when it could not be read.
    _XkbDesc* keyboard() const { return m_keyboard.get(); }
    // The left Shift key of that map; 0 without one.
    XKeyCode shiftKey() const { return m_shift; }
    bool isSpare(XKeyCode keycode) const;
    // How many characters the spares hold at once; 0 when the map has no key to spare.
    int capacity() const { return int(m_levels.size()); }

    // Reads the map again when another client has changed it since the last look, and says so:
    // strokes chosen before are void then. It sees the changes made before the last reply the
    // caller had from the server.
    bool follow();
    // The stroke that types the symbol under the locked modifiers, counted as pressed now. A symbol
    // that no level holds gets the level pressed longest ago; nothing when every level has been
    // pressed within kRest. The map has the symbols lent here only after commit().
    std::optional<KeyStroke> strokeFor(XKeySym symbol, unsigned int lockedState);
    // Gives the server the symbols lent since the last commit, in one change of the map, and waits
    // until it has them. False, with nothing written, when another client had changed the map: it
    // has been read again, and every stroke chosen since the last look is void, lent or not.
    [[nodiscard]] bool commit(const HeldServer& held);

private:
    struct KeyboardDeleter {
        void operator()(_XkbDesc* keyboard) const;
    };
    // One level of one spare key.
    struct Level {
        XKeyCode keycode;
        int reach;                   // index into m_reach
        XKeySym symbol = 0;          // none
        XKeySym written = 0;         // what the server was given last
        double lastPressed = -1e300; // on the monotonic clock
    };
    // How to reach a level of the spares' key type, with Caps Lock off and on.
    struct Reach {
        int level;
        std::array<XKeyCode, 2> unlocked{};
        std::array<XKeyCode, 2> locked{};

        bool operator==(const Reach&) const = default;
    };

    // Reads the map and chooses the spares: the keys empty now, and the lent keys that still hold
    // what they were last given.
    void read();
    // Takes the events that have arrived; true when one tells of a change to the map.
    bool takeMapChanges();
    bool holdsWritten(const std::vector<Level>& levels, XKeyCode keycode) const;
    // The key that makes the symbol in the map as last read, as XKeysymToKeycode finds it; 0 for none.
    XKeyCode keycodeOf(XKeySym symbol) const;
    void chooseKeyType(XKeyCode shift, XKeyCode levelThree);
    // Writes the levels' symbols of the spare keys into the server's map, or clears the keys.
    void writeKeys(std::vector<XKeyCode> keycodes, bool clear);

    _XDisplay* m_display;
    const Clock& m_clock;
    // The type of the extension's events; -1 without the extension.
    int m_eventBase = -1;
    std::unique_ptr<_XkbDesc, KeyboardDeleter> m_keyboard;
    XKeyCode m_shift = 0;
    std::vector<XKeyCode> m_keys;
    int m_keyType = -1;
    int m_width = 0;
    std::vector<Reach> m_reach;
    std::vector<Level> m_levels;
    std::vector<XKeyCode> m_changed;
};

} // namespace vimo
