// The input controller driving a real X server through XTest, read back by a plain Xlib window.
#include "platform/input/xtest_synthetic_input.h"
#include "remote/mac_input_controller.h"
#include "tests/fakes/fake_brightness_devices.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_input_trust.h"
#include "tests/fakes/fake_timers.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>

#include <QCoroTask>

#include <QDeadlineTimer>
#include <QThread>

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <memory>
#include <vector>

namespace vimo {
namespace {

// A focused window covering the screen that reads what arrives: keys as symbols and as text,
// buttons, and moves with the buttons held.
class Receiver {
public:
    struct Received {
        int type = 0;
        KeySym keysym = NoSymbol;
        QString text;
        unsigned int button = 0;
        unsigned int state = 0;
        QPoint position;
    };

    explicit Receiver(const QString& displayName) : m_display(XOpenDisplay(displayName.toLocal8Bit().constData()))
    {
        if (!m_display)
            return;
        const Window root = DefaultRootWindow(m_display);
        m_window = XCreateSimpleWindow(m_display, root, 0, 0, 1280, 800, 0, 0, 0);
        XSelectInput(m_display, m_window,
                     KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ExposureMask);
        XMapRaised(m_display, m_window);
        XSync(m_display, False);
        waitFor(Expose);
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        // Load the key map now, as a program does when it starts: Xlib loads it at the first
        // lookup and only then asks to hear of changes, so a change made meanwhile goes unseen.
        XKeysymToKeycode(m_display, XK_a);
        XSync(m_display, False);
        std::setlocale(LC_CTYPE, "C.UTF-8");
        XSetLocaleModifiers("@im=none");
        m_inputMethod = XOpenIM(m_display, nullptr, nullptr, nullptr);
        if (m_inputMethod)
            m_inputContext = XCreateIC(m_inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                                       m_window, nullptr);
        m_events.clear();
    }

    ~Receiver()
    {
        if (m_inputContext)
            XDestroyIC(m_inputContext);
        if (m_inputMethod)
            XCloseIM(m_inputMethod);
        if (m_display)
            XCloseDisplay(m_display);
    }

    bool isReady() const { return m_display && m_inputContext; }
    Display* display() const { return m_display; }

    // Reads events until one of the given type has come count times; false after 5 s without.
    bool waitFor(int type, int count = 1)
    {
        const QDeadlineTimer deadline(5'000);
        while (!deadline.hasExpired()) {
            readPending();
            if (std::count_if(m_events.begin(), m_events.end(), [type](const Received& r) { return r.type == type; }) >= count)
                return true;
            QThread::msleep(5);
        }
        return false;
    }

    // Reads what has arrived so far, as a program does when it gets round to it.
    void read() { readPending(); }

    // Reads until the typed text is this long (modifier presses do not count); false after 5 s.
    bool waitForText(qsizetype units)
    {
        const QDeadlineTimer deadline(5'000);
        while (!deadline.hasExpired()) {
            readPending();
            if (typedText().size() >= units)
                return true;
            QThread::msleep(5);
        }
        return false;
    }

    std::vector<Received> take()
    {
        readPending();
        return std::exchange(m_events, {});
    }

    QString typedText()
    {
        QString text;
        for (const Received& received : m_events) {
            if (received.type == KeyPress)
                text += received.text;
        }
        return text;
    }

private:
    void readPending()
    {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            Received received;
            received.type = event.type;
            switch (event.type) {
            case KeyPress:
            case KeyRelease: {
                received.keysym = XLookupKeysym(&event.xkey, 0);
                if (event.type == KeyPress && m_inputContext) {
                    char buffer[64] = {};
                    KeySym symbol = NoSymbol;
                    Status status = 0;
                    const int length = Xutf8LookupString(m_inputContext, &event.xkey, buffer, sizeof buffer - 1, &symbol, &status);
                    received.text = QString::fromUtf8(buffer, length);
                }
                break;
            }
            case ButtonPress:
            case ButtonRelease:
                received.button = event.xbutton.button;
                received.position = QPoint(event.xbutton.x_root, event.xbutton.y_root);
                break;
            case MotionNotify:
                received.state = event.xmotion.state;
                received.position = QPoint(event.xmotion.x_root, event.xmotion.y_root);
                break;
            case MappingNotify:
                XRefreshKeyboardMapping(&event.xmapping);
                continue;
            default:
                break;
            }
            m_events.push_back(received);
        }
    }

    Display* m_display;
    Window m_window = 0;
    XIM m_inputMethod = nullptr;
    XIC m_inputContext = nullptr;
    std::vector<Received> m_events;
};

class XTestInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new test::XvfbServer; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        if (!server->isRunning())
            GTEST_SKIP() << "Xvfb could not be started";
        receiver = std::make_unique<Receiver>(server->displayName());
        ASSERT_TRUE(receiver->isReady());
    }

    std::vector<unsigned int> buttonPresses()
    {
        std::vector<unsigned int> buttons;
        for (const auto& received : receiver->take()) {
            if (received.type == ButtonPress)
                buttons.push_back(received.button);
        }
        return buttons;
    }

    static inline test::XvfbServer* server = nullptr;
    std::unique_ptr<Receiver> receiver;
    test::FakeClock clock;
    test::FakeTimers timers{clock};
    XTestSyntheticInput input{timers, server ? server->displayName().toLocal8Bit() : QByteArray()};
    test::FakeInputTrust trust;
    test::FakeBrightnessDevices brightness;
    MacInputController controller{{input, trust, brightness, timers}};
};

TEST_F(XTestInputTest, TypedTextArrivesWhole)
{
    // "é" and "€" need a spare key in the default map; the pair lands on the 16-unit cut.
    const QString text = QStringLiteral("Hi! é€😀 ") + QString(10, u'x') + QStringLiteral("😀tail");
    controller.key(QStringLiteral("type"), text);
    timers.fireDue();
    ASSERT_TRUE(receiver->waitForText(text.size()));
    EXPECT_EQ(receiver->typedText().toStdString(), text.toStdString());
}

// Leaves only the given number of keys without symbols, as on a common desktop keyboard map, and
// puts the map back when it ends.
class FewSpareKeys {
public:
    FewSpareKeys(Display* display, int spares) : m_display(display)
    {
        int minKeycode = 0, maxKeycode = 0, perKeycode = 0;
        XDisplayKeycodes(display, &minKeycode, &maxKeycode);
        for (int keycode = maxKeycode; keycode >= minKeycode; --keycode) {
            KeySym* row = XGetKeyboardMapping(display, KeyCode(keycode), 1, &perKeycode);
            const bool empty = row && std::all_of(row, row + perKeycode, [](KeySym s) { return s == NoSymbol; });
            XFree(row);
            if (!empty)
                continue;
            if (spares > 0) {
                --spares;
                continue;
            }
            KeySym filler = XK_F35;
            XChangeKeyboardMapping(display, keycode, 1, &filler, 1);
            m_filled.push_back(KeyCode(keycode));
        }
        XSync(display, False);
    }
    ~FewSpareKeys()
    {
        for (KeyCode keycode : m_filled) {
            KeySym none = NoSymbol;
            XChangeKeyboardMapping(m_display, keycode, 1, &none, 1);
        }
        XSync(m_display, False);
    }
    FewSpareKeys(const FewSpareKeys&) = delete;
    FewSpareKeys& operator=(const FewSpareKeys&) = delete;

private:
    Display* m_display;
    std::vector<KeyCode> m_filled;
};

QString distinctCjk(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(char16_t(0x4e00 + 7 * i));
    return text;
}

TEST_F(XTestInputTest, TextInAnyScriptReadsAsSentByAReaderThatReadsLate)
{
    const FewSpareKeys fewSpares(receiver->display(), 19);
    const QString cyrillic = QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю. ");
    QString russian;
    while (russian.size() < 200)
        russian += cyrillic;
    russian.truncate(200);
    const QString texts[] = {
        russian,
        distinctCjk(100),
        QStringLiteral("Mix: 😀 naïve 東京 😺 Ωμέγα ✓ 42 🚀 end"),
    };
    for (const QString& text : texts) {
        receiver->take();
        controller.key(QStringLiteral("type"), text);
        // The reader gets round to its events only between the controller's turns; a press read
        // that late must still translate to what was typed.
        for (int turn = 0; turn < 2000 && receiver->typedText().size() < text.size(); ++turn) {
            timers.advance(0.1);
            XSync(receiver->display(), False);
            receiver->read();
        }
        EXPECT_EQ(receiver->typedText().toStdString(), text.toStdString());
    }
}

TEST_F(XTestInputTest, LockedModifiersDoNotChangeTypedText)
{
    Display* display = receiver->display();
    struct Lock {
        const char* name;
        unsigned int modifiers;
    };
    const Lock locks[] = {{"Caps Lock", LockMask}, {"Caps Lock and Num Lock", LockMask | Mod2Mask}};
    for (const Lock& lock : locks) {
        XkbLockModifiers(display, XkbUseCoreKbd, lock.modifiers, lock.modifiers);
        XSync(display, False);
        receiver->take();
        const QString text = QStringLiteral("hello World 42 ÄÖü ×");
        controller.key(QStringLiteral("type"), text);
        ASSERT_TRUE(receiver->waitForText(text.size())) << lock.name;
        EXPECT_EQ(receiver->typedText().toStdString(), text.toStdString()) << lock.name;
        XkbLockModifiers(display, XkbUseCoreKbd, lock.modifiers, 0);
        XSync(display, False);
    }
}

TEST_F(XTestInputTest, SpareKeysAreGivenBackLater)
{
    controller.key(QStringLiteral("type"), QStringLiteral("€"));
    ASSERT_TRUE(receiver->waitFor(KeyRelease));
    const KeyCode lent = XKeysymToKeycode(receiver->display(), KeySym(0x010020ac));
    ASSERT_NE(lent, 0);

    timers.advance(XTestSyntheticInput::kSpareKeyHold);
    XSync(receiver->display(), False);
    int perKeycode = 0;
    KeySym* symbols = XGetKeyboardMapping(receiver->display(), lent, 1, &perKeycode);
    ASSERT_TRUE(symbols);
    EXPECT_EQ(symbols[0], KeySym(NoSymbol));
    XFree(symbols);
}

TEST_F(XTestInputTest, NamedAndMediaKeys)
{
    const std::pair<const char*, KeySym> keys[] = {
        {"seekBack", XK_Left},          {"seekForward", XK_Right},      {"space", XK_space},
        {"backspace", XK_BackSpace},    {"enter", XK_Return},           {"tab", XK_Tab},
        {"escape", XK_Escape},          {"playPause", XF86XK_AudioPlay}, {"next", XF86XK_AudioNext},
        {"previous", XF86XK_AudioPrev},
    };
    for (const auto& [name, keysym] : keys)
        controller.key(QString::fromLatin1(name), std::nullopt);
    brightness.keyboard.acceptsWrites = false; // the direct set fails: key presses
    QCoro::waitFor(controller.setKeyboardBrightness(0.99));
    ASSERT_TRUE(receiver->waitFor(KeyRelease, int(std::size(keys)) + 16));
    std::vector<KeySym> pressed;
    for (const auto& received : receiver->take()) {
        if (received.type == KeyPress)
            pressed.push_back(received.keysym);
    }
    ASSERT_EQ(pressed.size(), std::size(keys) + 16);
    for (std::size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(pressed[i], keys[i].second) << keys[i].first;
    EXPECT_EQ(pressed.back(), KeySym(XF86XK_KbdBrightnessUp));
}

TEST_F(XTestInputTest, ClicksDragsAndWheel)
{
    controller.pointer(QStringLiteral("click"), 0, 0);
    controller.pointer(QStringLiteral("doubleClick"), 0, 0);
    controller.pointer(QStringLiteral("rightClick"), 0, 0);
    ASSERT_TRUE(receiver->waitFor(ButtonRelease, 4));
    EXPECT_EQ(buttonPresses(), (std::vector<unsigned int>{1, 1, 1, 3}));

    controller.pointer(QStringLiteral("dragBegin"), 0, 0);
    controller.pointer(QStringLiteral("move"), 30, 0);
    controller.pointer(QStringLiteral("dragEnd"), 0, 0);
    ASSERT_TRUE(receiver->waitFor(ButtonRelease));
    bool draggedWithButton = false;
    for (const auto& received : receiver->take())
        draggedWithButton |= received.type == MotionNotify && (received.state & Button1Mask);
    EXPECT_TRUE(draggedWithButton);

    // One click per 20 pixels, the rest carried: 45 is two clicks up, 15 more makes a third.
    controller.pointer(QStringLiteral("scroll"), 0, 45);
    controller.pointer(QStringLiteral("scroll"), 0, 15);
    controller.pointer(QStringLiteral("scroll"), -20, -20);
    controller.pointer(QStringLiteral("scroll"), 39.9, 0);
    ASSERT_TRUE(receiver->waitFor(ButtonRelease, 6));
    EXPECT_EQ(buttonPresses(), (std::vector<unsigned int>{4, 4, 4, 5, 7, 6}));
}

TEST_F(XTestInputTest, MovesStayInsideTheMonitors)
{
    // Two monitors: a built-in panel claiming the screen's output, and a smaller one beside it.
    Display* display = receiver->display();
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    ASSERT_TRUE(resources && resources->noutput > 0);
    const auto addMonitor = [&](const char* name, bool primary, QRect bounds, bool claimsOutput) {
        XRRMonitorInfo* monitor = XRRAllocateMonitor(display, claimsOutput ? 1 : 0);
        monitor->name = XInternAtom(display, name, False);
        monitor->primary = primary;
        monitor->x = bounds.x();
        monitor->y = bounds.y();
        monitor->width = bounds.width();
        monitor->height = bounds.height();
        if (claimsOutput)
            monitor->outputs[0] = resources->outputs[0];
        XRRSetMonitor(display, root, monitor);
        const Atom atom = monitor->name;
        XFree(monitor);
        return atom;
    };
    const Atom panel = addMonitor("eDP-1", false, QRect(0, 0, 800, 600), true);
    addMonitor("HDMI-1", true, QRect(800, 0, 400, 300), false);
    XSync(display, False);
    XRRFreeScreenResources(resources);

    EXPECT_EQ(controller.desktopBounds(), QRectF(0, 0, 1200, 600));
    EXPECT_EQ(controller.targetDisplayID(), DisplayID(panel));

    controller.pointer(QStringLiteral("move"), 5000, 5000);
    ASSERT_TRUE(receiver->waitFor(MotionNotify));
    EXPECT_EQ(input.pointerLocation(), QPointF(1199, 599));
    controller.pointer(QStringLiteral("move"), -5000, -5000);
    EXPECT_EQ(input.pointerLocation(), QPointF(0, 0));
}

TEST(XTestWithoutServerTest, NothingIsPostedAndNothingFails)
{
    test::FakeClock clock;
    test::FakeTimers timers(clock);
    XTestSyntheticInput input(timers, QByteArrayLiteral(":4093"));
    EXPECT_FALSE(input.isAvailable());
    EXPECT_TRUE(input.activeDisplays().empty());
    EXPECT_EQ(input.pointerLocation(), QPointF());
    input.typeText(u"x");
    input.pressSystemKey(SystemKey::play);
    input.scroll(100, 0);
}

} // namespace
} // namespace vimo
