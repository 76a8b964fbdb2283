#include "platform/input/spare_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <utility>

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

constexpr unsigned int kMapEvents = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;

bool hasNoSymbols(XkbDescPtr keyboard, int keycode)
{
    const KeySym* symbols = XkbKeySymsPtr(keyboard, keycode);
    const int count = XkbKeyNumSyms(keyboard, keycode);
    return std::all_of(symbols, symbols + count, [](KeySym s) { return s == NoSymbol; });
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

HeldServer::HeldServer(Display* display) : m_display(display)
{
    XGrabServer(display);
    // Every change made before the grab has told of itself by the end of this round trip.
    XSync(display, False);
}

HeldServer::~HeldServer()
{
    XUngrabServer(m_display);
    XFlush(m_display);
}

void SpareKeys::KeyboardDeleter::operator()(_XkbDesc* keyboard) const
{
    XkbFreeKeyboard(keyboard, XkbAllComponentsMask, True);
}

SpareKeys::SpareKeys(Display* display, const Clock& clock) : m_display(display), m_clock(clock)
{
    int opcode = 0, errorBase = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(display, &opcode, &m_eventBase, &errorBase, &major, &minor))
        XkbSelectEvents(display, XkbUseCoreKbd, kMapEvents, kMapEvents);
    else
        m_eventBase = -1;
    read();
}

SpareKeys::~SpareKeys()
{
    const auto written = [](const Level& level) { return level.written != NoSymbol; };
    if (std::none_of(m_levels.begin(), m_levels.end(), written))
        return;
    const HeldServer held(m_display);
    // A key that was given other symbols meanwhile is the new owner's.
    follow();
    std::vector<KeyCode> lent;
    for (const Level& level : m_levels) {
        if (written(level) && std::find(lent.begin(), lent.end(), level.keycode) == lent.end())
            lent.push_back(level.keycode);
    }
    if (!lent.empty())
        writeKeys(lent, true);
}

void SpareKeys::read()
{
    const std::vector<Level> before = std::exchange(m_levels, {});
    const std::vector<Reach> reachBefore = std::exchange(m_reach, {});
    const int typeBefore = std::exchange(m_keyType, -1);
    const int widthBefore = std::exchange(m_width, 0);
    m_keys.clear();
    m_changed.clear();
    m_shift = 0;
    m_keyboard.reset(XkbGetMap(
        m_display, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask | XkbExplicitComponentsMask, XkbUseCoreKbd));
    if (!m_keyboard || !m_keyboard->map)
        return;
    m_shift = keycodeOf(XK_Shift_L);
    chooseKeyType(m_shift, keycodeOf(XK_ISO_Level3_Shift));
    // A kept level is pressed as before only when its key type reaches it as before.
    const bool sameLevels = m_keyType == typeBefore && m_width == widthBefore && m_reach == reachBefore;
    for (int keycode = m_keyboard->min_key_code; keycode <= m_keyboard->max_key_code; ++keycode) {
        if (sameLevels && holdsWritten(before, KeyCode(keycode))) {
            // Each level keeps what the server has and when it was pressed; a lend not yet
            // written is void.
            for (const Level& level : before) {
                if (level.keycode == keycode) {
                    m_levels.push_back(level);
                    m_levels.back().symbol = level.written;
                }
            }
            m_keys.push_back(KeyCode(keycode));
        } else if (hasNoSymbols(m_keyboard.get(), keycode)) {
            m_keys.push_back(KeyCode(keycode));
            for (int reach = 0; reach < int(m_reach.size()); ++reach)
                m_levels.push_back({KeyCode(keycode), reach});
        }
    }
}

bool SpareKeys::holdsWritten(const std::vector<Level>& levels, KeyCode keycode) const
{
    std::vector<KeySym> expected(std::size_t(m_width), NoSymbol);
    bool lent = false;
    for (const Level& level : levels) {
        if (level.keycode == keycode && level.written != NoSymbol) {
            expected[std::size_t(m_reach[std::size_t(level.reach)].level)] = level.written;
            lent = true;
        }
    }
    XkbDescPtr keyboard = m_keyboard.get();
    return lent && XkbKeyNumGroups(keyboard, keycode) == 1 && XkbKeyKeyTypeIndex(keyboard, keycode, 0) == m_keyType
        && XkbKeyGroupsWidth(keyboard, keycode) == m_width
        && std::equal(expected.begin(), expected.end(), XkbKeySymsPtr(keyboard, keycode));
}

bool SpareKeys::takeMapChanges()
{
    bool changed = false;
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        // Only the map's events are asked for from the extension.
        changed = changed || event.type == MappingNotify || (m_eventBase >= 0 && event.type == m_eventBase);
    }
    return changed;
}

bool SpareKeys::follow()
{
    if (!takeMapChanges())
        return false;
    read();
    return true;
}

KeyCode SpareKeys::keycodeOf(KeySym symbol) const
{
    XkbDescPtr keyboard = m_keyboard.get();
    if (!keyboard || !keyboard->map || symbol == NoSymbol)
        return 0;
    // Level by level, as the core lookup goes: a symbol's plain key before one it shares a key with.
    for (int column = 0;; ++column) {
        bool anyWider = false;
        for (int keycode = keyboard->min_key_code; keycode <= keyboard->max_key_code; ++keycode) {
            if (column >= XkbKeyNumSyms(keyboard, keycode))
                continue;
            anyWider = true;
            if (XkbKeySymsPtr(keyboard, keycode)[column] == symbol)
                return KeyCode(keycode);
        }
        if (!anyWider)
            return 0;
    }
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
    // The rest is an interval within the run: a corrected wall clock neither shortens nor stretches it.
    const double now = m_clock.monotonicNow();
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

bool SpareKeys::commit(const HeldServer&)
{
    // Every stroke chosen since the last look is good for that map alone, spare or not.
    if (follow())
        return false;
    if (m_changed.empty())
        return true;
    writeKeys(m_changed, false);
    for (Level& level : m_levels)
        level.written = level.symbol;
    m_changed.clear();
    return true;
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
    // The server tells every client of the change, this one too: written while the server is
    // held, it is the only change they tell of.
    takeMapChanges();
}

} // namespace vimo
