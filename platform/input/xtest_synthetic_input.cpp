#include "platform/input/xtest_synthetic_input.h"

#include "platform/timer/timers.h"

#include <QList>

#include <X11/XF86keysym.h>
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

// Xlib's own handler ends the process on any protocol error; a failed request here only means
// an event was not made.
int recordError(Display*, XErrorEvent*)
{
    return 0;
}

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
    if (character < 0x20 || (character >= 0x7f && character < 0xa0) || character > 0x10ffff)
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
    static std::unique_ptr<Connection> open(const QByteArray& name)
    {
        Display* display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
        if (!display)
            return nullptr;
        XSetErrorHandler(recordError);
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
            XCloseDisplay(display);
            return nullptr;
        }
        return std::unique_ptr<Connection>(new Connection(display));
    }

    ~Connection()
    {
        releaseSpares();
        XCloseDisplay(m_display);
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::vector<DisplayInfo> monitors() const
    {
        std::vector<DisplayInfo> displays;
        int count = 0;
        XRRMonitorInfo* monitors = m_hasMonitors ? XRRGetMonitors(m_display, root(), True, &count) : nullptr;
        for (int i = 0; i < count; ++i) {
            const XRRMonitorInfo& monitor = monitors[i];
            char* name = XGetAtomName(m_display, monitor.name);
            displays.push_back({DisplayID(monitor.name), QRectF(monitor.x, monitor.y, monitor.width, monitor.height),
                                monitor.primary != 0, name && isBuiltinPanel(name)});
            XFree(name);
        }
        if (monitors)
            XRRFreeMonitors(monitors);
        if (!m_hasMonitors) {
            // Without monitor information the screen is the one display.
            const Screen* screen = DefaultScreenOfDisplay(m_display);
            displays.push_back({0, QRectF(0, 0, WidthOfScreen(screen), HeightOfScreen(screen)), true, false});
        }
        if (!displays.empty() && std::none_of(displays.begin(), displays.end(), [](const DisplayInfo& d) { return d.isMain; }))
            displays.front().isMain = true;
        return displays;
    }

    QPointF pointer() const
    {
        Window rootReturn = 0, child = 0;
        int x = 0, y = 0, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        if (!XQueryPointer(m_display, root(), &rootReturn, &child, &x, &y, &windowX, &windowY, &mask))
            return {};
        return QPointF(x, y);
    }

    // Presses (or releases) the key that makes the symbol, with Shift where its second level
    // makes it; a symbol no key makes gets a spare key. Returns false when there is no key for it.
    bool key(KeySym symbol, bool down)
    {
        const auto stroke = strokeFor(symbol);
        if (!stroke)
            return false;
        if (stroke->shifted && down)
            fakeKey(m_shift, true);
        fakeKey(stroke->keycode, down);
        if (stroke->shifted && !down)
            fakeKey(m_shift, false);
        return true;
    }

    void motion(QPointF position)
    {
        XTestFakeMotionEvent(m_display, -1, int(std::lround(position.x())), int(std::lround(position.y())), CurrentTime);
        XFlush(m_display);
    }

    void button(unsigned int number, bool down)
    {
        XTestFakeButtonEvent(m_display, number, down ? True : False, CurrentTime);
        XFlush(m_display);
    }

    bool holdsSpares() const { return !m_lent.empty(); }

    // Gives every spare key back its empty mapping.
    void releaseSpares()
    {
        for (const auto& [symbol, keycode] : m_lent)
            setSymbol(keycode, NoSymbol);
        m_lent.clear();
        XFlush(m_display);
    }

private:
    struct Stroke {
        KeyCode keycode;
        bool shifted;
    };

    explicit Connection(Display* display) : m_display(display)
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        m_hasMonitors = XRRQueryExtension(m_display, &eventBase, &errorBase) && XRRQueryVersion(m_display, &major, &minor)
                        && (major > 1 || (major == 1 && minor >= 5));
        XDisplayKeycodes(m_display, &m_minKeycode, &m_maxKeycode);
        KeySym* map = XGetKeyboardMapping(m_display, KeyCode(m_minKeycode), m_maxKeycode - m_minKeycode + 1, &m_perKeycode);
        if (map) {
            m_keymap.assign(map, map + std::size_t(m_maxKeycode - m_minKeycode + 1) * std::size_t(m_perKeycode));
            XFree(map);
        }
        for (int keycode = m_minKeycode; keycode <= m_maxKeycode; ++keycode) {
            const auto* row = symbolsOf(keycode);
            if (row && std::all_of(row, row + m_perKeycode, [](KeySym s) { return s == NoSymbol; }))
                m_spares.push_back(KeyCode(keycode));
        }
        m_shift = XKeysymToKeycode(m_display, XK_Shift_L);
    }

    Window root() const { return DefaultRootWindow(m_display); }

    // The cached symbols of one key, one per level; nullptr when the map could not be read.
    KeySym* symbolsOf(int keycode)
    {
        const std::size_t offset = std::size_t(keycode - m_minKeycode) * std::size_t(m_perKeycode);
        return offset + std::size_t(m_perKeycode) <= m_keymap.size() ? m_keymap.data() + offset : nullptr;
    }

    std::optional<Stroke> strokeFor(KeySym symbol)
    {
        if (const auto lent = m_lent.find(symbol); lent != m_lent.end())
            return Stroke{lent->second, false};
        for (int level : {0, 1}) {
            if (level >= m_perKeycode || (level == 1 && !m_shift))
                break;
            for (int keycode = m_minKeycode; keycode <= m_maxKeycode; ++keycode) {
                    const KeySym* row = symbolsOf(keycode);
                if (row && row[level] == symbol)
                    return Stroke{KeyCode(keycode), level == 1};
            }
        }
        return lendSpare(symbol);
    }

    std::optional<Stroke> lendSpare(KeySym symbol)
    {
        if (m_spares.empty())
            return std::nullopt;
        const KeyCode keycode = m_spares[m_nextSpare];
        m_nextSpare = (m_nextSpare + 1) % m_spares.size();
        std::erase_if(m_lent, [keycode](const auto& entry) { return entry.second == keycode; });
        setSymbol(keycode, symbol);
        m_lent.emplace(symbol, keycode);
        return Stroke{keycode, false};
    }

    // Every level of the key makes the symbol, so no modifier state changes what it types.
    void setSymbol(KeyCode keycode, KeySym symbol)
    {
        std::vector<KeySym> row(std::size_t(std::max(m_perKeycode, 1)), symbol);
        XChangeKeyboardMapping(m_display, keycode, int(row.size()), row.data(), 1);
        if (KeySym* cached = symbolsOf(keycode))
            std::fill(cached, cached + m_perKeycode, symbol);
    }

    void fakeKey(KeyCode keycode, bool down)
    {
        XTestFakeKeyEvent(m_display, keycode, down ? True : False, CurrentTime);
        XFlush(m_display);
    }

    Display* m_display;
    bool m_hasMonitors = false;
    int m_minKeycode = 0;
    int m_maxKeycode = 0;
    int m_perKeycode = 0;
    std::vector<KeySym> m_keymap;
    std::vector<KeyCode> m_spares;
    std::size_t m_nextSpare = 0;
    std::map<KeySym, KeyCode> m_lent;
    KeyCode m_shift = 0;
};

XTestSyntheticInput::XTestSyntheticInput(Timers& timers, QByteArray displayName)
    : m_timers(timers), m_displayName(std::move(displayName))
{
}

XTestSyntheticInput::~XTestSyntheticInput() = default;

XTestSyntheticInput::Connection* XTestSyntheticInput::connection()
{
    if (!m_tried) {
        m_tried = true;
        m_connection = Connection::open(m_displayName);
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
    if (Connection* link = connection()) {
        if (link->key(keysymFor(key), true))
            link->key(keysymFor(key), false);
    }
}

void XTestSyntheticInput::postKey(KeyboardKey key, bool down)
{
    if (Connection* link = connection())
        link->key(keysymFor(key), down);
}

void XTestSyntheticInput::typeText(QStringView text)
{
    Connection* link = connection();
    if (!link)
        return;
    for (const char32_t character : text.toUcs4()) {
        const auto symbol = keysymForCharacter(character);
        if (symbol && link->key(*symbol, true))
            link->key(*symbol, false);
    }
    if (link->holdsSpares()) {
        m_releaseSpares = m_timers.after(kSpareKeyHold, [this] {
            if (m_connection)
                m_connection->releaseSpares();
        });
    }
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
