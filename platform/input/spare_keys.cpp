#include "platform/input/spare_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>

namespace vimo {
namespace {

// The level a key type gives a modifier state, and whether the reader then leaves the case alone.
struct TypeLevel {
    int level = 0;
    bool lockConsumed = false;
};

TypeLevel levelOf(const XkbKeyTypeRec& type, unsigned int state)
{
    const unsigned int masked = state & type.mods.mask;
    for (int i = 0; i < type.map_count; ++i) {
        const XkbKTMapEntryRec& entry = type.map[i];
        if (entry.active && entry.mods.mask == masked) {
            const unsigned int preserved = type.preserve ? type.preserve[i].mask : 0;
            return {entry.level, (type.mods.mask & ~preserved & LockMask) != 0};
        }
    }
    return {0, (type.mods.mask & LockMask) != 0};
}

void fakeKey(Display* display, KeyCode keycode, bool down)
{
    if (keycode != 0)
        XTestFakeKeyEvent(display, keycode, down ? True : False, CurrentTime);
}

} // namespace

void postKeyStroke(Display* display, const KeyStroke& stroke, bool down)
{
    if (down) {
        for (KeyCode modifier : stroke.modifiers)
            fakeKey(display, modifier, true);
    }
    fakeKey(display, stroke.keycode, down);
    if (!down) {
        for (auto modifier = stroke.modifiers.rbegin(); modifier != stroke.modifiers.rend(); ++modifier)
            fakeKey(display, *modifier, false);
    }
    XFlush(display);
}

void SpareKeys::KeyboardDeleter::operator()(_XkbDesc* keyboard) const
{
    XkbFreeKeyboard(keyboard, XkbAllComponentsMask, True);
}

SpareKeys::SpareKeys(Display* display, const Clock& clock) : m_display(display), m_clock(clock)
{
    m_keyboard.reset(XkbGetMap(
        display, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask | XkbExplicitComponentsMask, XkbUseCoreKbd));
    if (!m_keyboard || !m_keyboard->map)
        return;
    for (int keycode = m_keyboard->min_key_code; keycode <= m_keyboard->max_key_code; ++keycode) {
        const KeySym* symbols = XkbKeySymsPtr(m_keyboard.get(), keycode);
        const int count = XkbKeyNumSyms(m_keyboard.get(), keycode);
        if (std::all_of(symbols, symbols + count, [](KeySym s) { return s == NoSymbol; }))
            m_keys.push_back(KeyCode(keycode));
    }
    chooseKeyType(XKeysymToKeycode(display, XK_Shift_L), XKeysymToKeycode(display, XK_ISO_Level3_Shift));
    for (KeyCode keycode : m_keys) {
        for (int reach = 0; reach < int(m_reach.size()); ++reach)
            m_levels.push_back({keycode, reach});
    }
}

SpareKeys::~SpareKeys()
{
    std::vector<KeyCode> lent;
    for (const Level& level : m_levels) {
        if (level.symbol != NoSymbol && std::find(lent.begin(), lent.end(), level.keycode) == lent.end())
            lent.push_back(level.keycode);
    }
    if (!lent.empty())
        writeKeys(lent, true);
}

bool SpareKeys::isSpare(KeyCode keycode) const
{
    return std::find(m_keys.begin(), m_keys.end(), keycode) != m_keys.end();
}

// The type with the most levels that Shift and the third-level key reach both with Caps Lock off
// and on, Caps Lock consumed in each; of those the narrowest. The canonical alphabetic type is
// always among them.
void SpareKeys::chooseKeyType(KeyCode shift, KeyCode levelThree)
{
    const unsigned char* modifiersOf = m_keyboard->map->modmap;
    const unsigned int shiftMask = shift != 0 && modifiersOf && (modifiersOf[shift] & ShiftMask) ? ShiftMask : 0;
    const unsigned int levelThreeMask
        = levelThree != 0 && modifiersOf ? modifiersOf[levelThree] & ~(ShiftMask | LockMask | ControlMask) : 0;
    struct Chord {
        unsigned int state;
        std::array<KeyCode, 2> keys;
    };
    std::vector<Chord> chords{{0, {}}};
    if (shiftMask)
        chords.push_back({ShiftMask, {shift, 0}});
    if (levelThreeMask) {
        chords.push_back({levelThreeMask, {levelThree, 0}});
        if (shiftMask)
            chords.push_back({ShiftMask | levelThreeMask, {shift, levelThree}});
    }
    const auto chordFor = [&chords](const XkbKeyTypeRec& type, int level, unsigned int lock) -> const Chord* {
        for (const Chord& chord : chords) {
            const TypeLevel reached = levelOf(type, chord.state | lock);
            if (reached.level == level && reached.lockConsumed)
                return &chord;
        }
        return nullptr;
    };
    for (int index = 0; index < m_keyboard->map->num_types; ++index) {
        const XkbKeyTypeRec& type = m_keyboard->map->types[index];
        if (!(type.mods.mask & LockMask))
            continue;
        std::vector<Reach> reach;
        for (int level = 0; level < type.num_levels; ++level) {
            const Chord* unlocked = chordFor(type, level, 0);
            const Chord* locked = chordFor(type, level, LockMask);
            if (unlocked && locked)
                reach.push_back({level, unlocked->keys, locked->keys});
        }
        if (reach.size() > m_reach.size() || (reach.size() == m_reach.size() && type.num_levels < m_width)) {
            m_reach = std::move(reach);
            m_keyType = index;
            m_width = type.num_levels;
        }
    }
}

std::optional<KeyStroke> SpareKeys::strokeFor(KeySym symbol, unsigned int lockedState)
{
    const TimePoint now = m_clock.now();
    auto held = std::find_if(m_levels.begin(), m_levels.end(), [symbol](const Level& l) { return l.symbol == symbol; });
    if (held == m_levels.end()) {
        held = std::min_element(m_levels.begin(), m_levels.end(),
            [](const Level& a, const Level& b) { return a.lastPressed < b.lastPressed; });
        if (held == m_levels.end() || now - held->lastPressed < kRest)
            return std::nullopt;
        held->symbol = symbol;
        if (std::find(m_changed.begin(), m_changed.end(), held->keycode) == m_changed.end())
            m_changed.push_back(held->keycode);
    }
    held->lastPressed = now;
    const Reach& reach = m_reach[std::size_t(held->reach)];
    return KeyStroke{held->keycode, (lockedState & LockMask) ? reach.locked : reach.unlocked};
}

void SpareKeys::commit()
{
    if (m_changed.empty())
        return;
    writeKeys(m_changed, false);
    m_changed.clear();
}

void SpareKeys::writeKeys(std::vector<KeyCode> keycodes, bool clear)
{
    XkbDescPtr keyboard = m_keyboard.get();
    for (KeyCode keycode : keycodes) {
        XkbSymMapRec& map = keyboard->map->key_sym_map[keycode];
        if (clear) {
            map.kt_index[0] = XkbOneLevelIndex;
            map.group_info = XkbSetNumGroups(0, 0);
            map.width = 1;
            keyboard->server->c_explicit[keycode] &= ~XkbExplicitKeyType1Mask;
            continue;
        }
        if (!XkbResizeKeySyms(keyboard, keycode, m_width))
            continue;
        map.kt_index[0] = (unsigned char)(m_keyType);
        map.group_info = XkbSetGroupInfo(1, XkbWrapIntoRange, 0);
        map.width = (unsigned char)(m_width);
        KeySym* symbols = XkbKeySymsPtr(keyboard, keycode);
        std::fill(symbols, symbols + m_width, NoSymbol);
        for (const Level& level : m_levels) {
            if (level.keycode == keycode)
                symbols[m_reach[std::size_t(level.reach)].level] = level.symbol;
        }
        keyboard->server->c_explicit[keycode] |= XkbExplicitKeyType1Mask;
    }
    // One change per run of neighbouring spares: a run holds no other key, whose symbols here may
    // be older than the server's.
    std::sort(keycodes.begin(), keycodes.end());
    for (auto run = keycodes.begin(); run != keycodes.end();) {
        auto end = run + 1;
        while (end != keycodes.end() && *end == *(end - 1) + 1)
            ++end;
        XkbMapChangesRec changes{};
        changes.changed = XkbKeySymsMask | XkbExplicitComponentsMask;
        changes.first_key_sym = changes.first_key_explicit = *run;
        changes.num_key_syms = changes.num_key_explicit = (unsigned char)(end - run);
        XkbChangeMap(m_display, keyboard, &changes);
        run = end;
    }
    XSync(m_display, False);
    // The server tells every client of the change; nothing here reads events, so they are dropped
    // rather than kept for good.
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
    }
}

} // namespace vimo
