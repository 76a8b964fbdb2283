#include "platform/input/xtest_synthetic_input.h"

#include "platform/display/x_display.h"
#include "platform/input/spare_keys.h"

#include <QList>

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace vimo {
namespace {

KeySym keysymFor(SystemKey key)
{
    switch (key) {
    case SystemKey::brightnessUp: return XF86XK_MonBrightnessUp;
    case SystemKey::brightnessDown: return XF86XK_MonBrightnessDown;
    case SystemKey::play: return XF86XK_AudioPlay;
    case SystemKey::next: return XF86XK_AudioNext;
    case SystemKey::previous: return XF86XK_AudioPrev;
    case SystemKey::illuminationUp: return XF86XK_KbdBrightnessUp;
    case SystemKey::illuminationDown: return XF86XK_KbdBrightnessDown;
    }
    return NoSymbol;
}

KeySym keysymFor(KeyboardKey key)
{
    switch (key) {
    case KeyboardKey::leftArrow: return XK_Left;
    case KeyboardKey::rightArrow: return XK_Right;
    case KeyboardKey::space: return XK_space;
    case KeyboardKey::backspace: return XK_BackSpace;
    case KeyboardKey::enter: return XK_Return;
    case KeyboardKey::tab: return XK_Tab;
    case KeyboardKey::escape: return XK_Escape;
    }
    return NoSymbol;
}

// The symbol that types one character; none for control characters that no key types.
std::optional<KeySym> keysymForCharacter(char32_t character)
{
    if (character == U'\n' || character == U'\r')
        return XK_Return;
    if (character == U'\t')
        return XK_Tab;
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff))
        return KeySym(character); // Latin-1 symbols are the characters themselves
    if (character < 0x20 || (character >= 0x7f && character < 0xa0) || character > 0x10ffff
        || QChar::isSurrogate(character))
        return std::nullopt;
    return KeySym(0x01000000 + character);
}

// A far scroll is cut to a few screens' worth, so that one message cannot hold the main thread
// for long: X turns the wheel one click at a time.
constexpr std::int64_t kMostWheelClicks = 50;

bool isBuiltinPanel(const char* outputName)
{
    for (const char* prefix : {"eDP", "LVDS", "DSI"}) {
        if (qstrncmp(outputName, prefix, qstrlen(prefix)) == 0)
            return true;
    }
    return false;
}

} // namespace

class XTestSyntheticInput::Connection {
public:
    static std::unique_ptr<Connection> open(const QByteArray& name, const Clock& clock)
    {
        XDisplayHandle display = openXDisplay(name);
        if (!display)
            return nullptr;
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display.get(), &eventBase, &errorBase, &major, &minor))
            return nullptr;
        return std::unique_ptr<Connection>(new Connection(std::move(display), clock));
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::vector<DisplayInfo> monitors() const
    {
        std::vector<DisplayInfo> displays;
        int count = 0;
        XRRMonitorInfo* monitors = m_hasMonitors ? XRRGetMonitors(display(), root(), True, &count) : nullptr;
        for (int i = 0; i < count; ++i) {
            const XRRMonitorInfo& monitor = monitors[i];
            char* name = XGetAtomName(display(), monitor.name);
            displays.push_back({DisplayID(monitor.name), QRectF(monitor.x, monitor.y, monitor.width, monitor.height),
                monitor.primary != 0, name && isBuiltinPanel(name)});
            XFree(name);
        }
        if (monitors)
            XRRFreeMonitors(monitors);
        if (!m_hasMonitors) {
            // Without monitor information the screen is the one display.
            const Screen* screen = DefaultScreenOfDisplay(display());
            displays.push_back({0, QRectF(0, 0, WidthOfScreen(screen), HeightOfScreen(screen)), true, false});
        }
        if (!displays.empty()
            && std::none_of(displays.begin(), displays.end(), [](const DisplayInfo& d) { return d.isMain; }))
            displays.front().isMain = true;
        return displays;
    }

    QPointF pointer() const
    {
        Window rootReturn = 0, child = 0;
        int x = 0, y = 0, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        if (!XQueryPointer(display(), root(), &rootReturn, &child, &x, &y, &windowX, &windowY, &mask))
            return {};
        return QPointF(x, y);
    }

    // One batch of keys, the server held from the look at the map through the last key posted:
    // no other client changes the map in between, so every key reads as it was chosen.
    class Batch {
    public:
        explicit Batch(Connection& link) : m_link(link), m_held(link.display())
        {
            m_link.m_spares.follow();
            XkbStateRec state{};
            if (XkbGetState(link.display(), XkbUseCoreKbd, &state) == Success)
                m_locked = XkbBuildCoreState(state.locked_mods, state.group);
        }

        // The press that makes the symbol whatever the keyboard has locked (Caps Lock, a second
        // layout, ...): a key of the map with or without Shift where that makes it under the
        // locked state, else a spare key given the symbol; none when no key makes it and no
        // spare is free.
        std::optional<KeyStroke> strokeFor(KeySym symbol)
        {
            std::optional<KeyStroke> chosen = m_link.mappedStroke(symbol, m_locked);
            return chosen ? chosen : m_link.m_spares.strokeFor(symbol, m_locked);
        }
        bool hasSpares() const { return m_link.m_spares.capacity() > 0; }
        // Gives the spares the strokes chosen use their symbols: false when they cannot be
        // posted.
        [[nodiscard]] bool ready() { return m_link.m_spares.commit(m_held); }
        void post(const KeyStroke& stroke, bool down) { postKeyStroke(m_link.display(), stroke, down); }

    private:
        Connection& m_link;
        const HeldServer m_held;
        unsigned int m_locked = 0;
    };

    void motion(QPointF position)
    {
        XTestFakeMotionEvent(
            display(), -1, int(std::lround(position.x())), int(std::lround(position.y())), CurrentTime);
        XFlush(display());
    }

    void button(unsigned int number, bool down)
    {
        XTestFakeButtonEvent(display(), number, down ? True : False, CurrentTime);
        XFlush(display());
    }

private:
    Connection(XDisplayHandle display, const Clock& clock)
        : m_display(std::move(display)), m_spares(m_display.get(), clock)
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        m_hasMonitors = XRRQueryExtension(this->display(), &eventBase, &errorBase)
            && XRRQueryVersion(this->display(), &major, &minor) && (major > 1 || (major == 1 && minor >= 5));
    }

    Display* display() const { return m_display.get(); }
    Window root() const { return DefaultRootWindow(display()); }

    // What the receiver reads from the key under the modifiers: the key map's symbol, in capitals
    // when Caps Lock is on and the key's type leaves case to the reader.
    KeySym lookUp(KeyCode keycode, unsigned int state) const
    {
        unsigned int consumed = 0;
        KeySym symbol = NoSymbol;
        if (!XkbTranslateKeyCode(m_spares.keyboard(), keycode, state, &consumed, &symbol))
            return NoSymbol;
        if ((state & LockMask) && !(consumed & LockMask)) {
            KeySym lower = NoSymbol, upper = NoSymbol;
            XConvertCase(symbol, &lower, &upper);
            symbol = upper;
        }
        return symbol;
    }

    std::optional<KeyStroke> mappedStroke(KeySym symbol, unsigned int lockedState) const
    {
        XkbDescPtr keyboard = m_spares.keyboard();
        if (!keyboard)
            return std::nullopt;
        const KeyCode shift = m_spares.shiftKey();
        for (int keycode = keyboard->min_key_code; keycode <= keyboard->max_key_code; ++keycode) {
            const KeySym* row = XkbKeySymsPtr(keyboard, keycode);
            const int count = XkbKeyNumSyms(keyboard, keycode);
            if (m_spares.isSpare(KeyCode(keycode)) || std::find(row, row + count, symbol) == row + count)
                continue;
            if (lookUp(KeyCode(keycode), lockedState) == symbol)
                return KeyStroke{KeyCode(keycode), {}};
            if (shift && lookUp(KeyCode(keycode), lockedState | ShiftMask) == symbol)
                return KeyStroke{KeyCode(keycode), {shift, 0}};
        }
        return std::nullopt;
    }

    XDisplayHandle m_display;
    SpareKeys m_spares;
    bool m_hasMonitors = false;
};

XTestSyntheticInput::XTestSyntheticInput(const Clock& clock, QByteArray displayName)
    : m_clock(clock), m_displayName(std::move(displayName))
{
}

XTestSyntheticInput::~XTestSyntheticInput() = default;

XTestSyntheticInput::Connection* XTestSyntheticInput::connection()
{
    if (!m_tried) {
        m_tried = true;
        m_connection = Connection::open(m_displayName, m_clock);
    }
    return m_connection.get();
}

bool XTestSyntheticInput::isAvailable()
{
    return connection() != nullptr;
}

std::vector<DisplayInfo> XTestSyntheticInput::activeDisplays()
{
    Connection* link = connection();
    return link ? link->monitors() : std::vector<DisplayInfo>{};
}

QPointF XTestSyntheticInput::pointerLocation()
{
    Connection* link = connection();
    return link ? link->pointer() : QPointF();
}

void XTestSyntheticInput::pressSystemKey(SystemKey key)
{
    // One lookup for the press and its release.
    if (Connection* link = connection()) {
        Connection::Batch batch(*link);
        if (const std::optional<KeyStroke> stroke = batch.strokeFor(keysymFor(key)); stroke && batch.ready()) {
            batch.post(*stroke, true);
            batch.post(*stroke, false);
        }
    }
}

void XTestSyntheticInput::postKey(KeyboardKey key, bool down)
{
    if (Connection* link = connection()) {
        Connection::Batch batch(*link);
        if (const std::optional<KeyStroke> stroke = batch.strokeFor(keysymFor(key)); stroke && batch.ready())
            batch.post(*stroke, down);
    }
}

qsizetype XTestSyntheticInput::typeText(QStringView text)
{
    Connection* link = connection();
    if (!link)
        return text.size();
    Connection::Batch batch(*link);
    std::vector<KeyStroke> strokes;
    qsizetype typed = 0;
    while (typed < text.size()) {
        char32_t character = text[typed].unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(character) && typed + 1 < text.size() && text[typed + 1].isLowSurrogate()) {
            character = QChar::surrogateToUcs4(text[typed], text[typed + 1]);
            units = 2;
        }
        if (const auto symbol = keysymForCharacter(character)) {
            const std::optional<KeyStroke> stroke = batch.strokeFor(*symbol);
            if (!stroke && batch.hasSpares())
                break; // every spare was pressed a moment ago: the rest waits
            if (stroke)
                strokes.push_back(*stroke);
        }
        typed += units;
    }
    if (!batch.ready())
        return 0; // offered again a moment later
    for (const KeyStroke& stroke : strokes) {
        batch.post(stroke, true);
        batch.post(stroke, false);
    }
    return typed;
}

void XTestSyntheticInput::movePointer(QPointF position, bool)
{
    if (Connection* link = connection())
        link->motion(position);
}

void XTestSyntheticInput::postButton(MouseButton button, bool down, int)
{
    if (Connection* link = connection())
        link->button(button == MouseButton::left ? Button1 : Button3, down);
}

void XTestSyntheticInput::scroll(std::int32_t vertical, std::int32_t horizontal)
{
    Connection* link = connection();
    if (!link)
        return;
    // Buttons 4 and 5 turn the wheel up and down, 6 and 7 left and right.
    const auto turn = [link](std::int64_t& carry, std::int32_t amount, unsigned int positive, unsigned int negative) {
        carry += amount;
        const std::int64_t clicks = carry / kPixelsPerWheelClick;
        carry -= clicks * kPixelsPerWheelClick;
        for (std::int64_t i = 0; i < std::min(std::abs(clicks), kMostWheelClicks); ++i) {
            link->button(clicks > 0 ? positive : negative, true);
            link->button(clicks > 0 ? positive : negative, false);
        }
    };
    turn(m_verticalCarry, vertical, 4, 5);
    turn(m_horizontalCarry, horizontal, 6, 7);
}

} // namespace vimo
