// The input controller driving a real X server through XTest, read back by a plain Xlib window.
// Qt's headers come before Xlib's, whose macros clash with them.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/display/x_display.h"
#include "platform/input/xtest_synthetic_input.h"
#include "platform/input_trust/consent_input_trust.h"
#include "platform/input_trust/input_consent_file.h"
#include "remote/mac_input_controller.h"
#include "tests/fakes/fake_brightness_devices.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_input_trust.h"
#include "tests/fakes/fake_timers.h"
#include "tests/support/required_service.h"
#include "tests/support/run_task.h"
#include "tests/support/x_input_receiver.h"

#include <gtest/gtest.h>

#include <QCoroTask>

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vimo {
namespace {

class XTestInputTest : public test::XInputReceiverTest {
protected:
    std::vector<unsigned int> buttonPresses()
    {
        std::vector<unsigned int> buttons;
        for (const auto& received : receiver->take()) {
            if (received.type == ButtonPress)
                buttons.push_back(received.button);
        }
        return buttons;
    }

    test::FakeClock clock;
    test::FakeTimers timers{clock};
    XTestSyntheticInput input{clock, displayName()};
    test::FakeInputTrust trust;
    test::FakeBrightnessDevices brightness;
    MacInputController controller{{input, trust, brightness, timers}};
};

TEST_F(XTestInputTest, TypedTextArrivesWhole)
{
    struct Case {
        const char* name;
        QString text;
        QString read; // a Return reads as a carriage return
    };
    const Case cases[] = {
        // "é" and "€" need a spare key in the default map; the pair lands on the 16-unit cut.
        {"spares and a pair on the cut", QStringLiteral("Hi! é€😀 ") + QString(10, u'x') + QStringLiteral("😀tail"),
            QStringLiteral("Hi! é€😀 ") + QString(10, u'x') + QStringLiteral("😀tail")},
        {"Windows line ends", QStringLiteral("line1\r\nline2\r\n"), QStringLiteral("line1\rline2\r")},
        {"a Windows line end on the cut", QString(15, u'x') + QStringLiteral("\r\nnext"),
            QString(15, u'x') + QStringLiteral("\rnext")},
        {"lone line ends of either kind", QStringLiteral("a\rb\nc\n\rd"), QStringLiteral("a\rb\rc\r\rd")},
    };
    for (const Case& c : cases) {
        receiver->take();
        controller.key(QStringLiteral("type"), c.text);
        timers.fireDue();
        // A Return too many shifts what follows it, so reading the expected length shows it.
        ASSERT_TRUE(receiver->waitForText(c.read.size())) << c.name;
        EXPECT_EQ(receiver->typedText().toStdString(), c.read.toStdString()) << c.name;
    }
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

// Types the text through the controller, the reader reading what has come between the
// controller's turns; what it has read once the whole length has come, or after 2000 turns.
QString typeAndRead(
    MacInputController& controller, test::FakeTimers& timers, test::XInputReceiver& receiver, const QString& text)
{
    receiver.take();
    controller.key(QStringLiteral("type"), text);
    for (int turn = 0; turn < 2000 && receiver.typedText().size() < text.size(); ++turn) {
        timers.advance(0.1);
        XSync(receiver.display(), False);
        receiver.read();
    }
    return receiver.typedText();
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
    // The reader gets round to its events only between the controller's turns; a press read that
    // late must still translate to what was typed.
    for (const QString& text : texts)
        EXPECT_EQ(typeAndRead(controller, timers, *receiver, text).toStdString(), text.toStdString());
}

TEST_F(XTestInputTest, LockedModifiersDoNotChangeTypedText)
{
    Display* display = receiver->display();
    struct Lock {
        const char* name;
        unsigned int modifiers;
    };
    const Lock locks[] = {{"Caps Lock", LockMask}, {"Caps Lock and Num Lock", LockMask | Mod2Mask}};
    const QString texts[] = {
        QStringLiteral("hello World 42 ÄÖü ×"),
        QStringLiteral("ёж Съешь ЁЖ"),
        QStringLiteral("ΓΕΙΆ σου κόσμε"),
        QStringLiteral("żółć ŻÓŁĆ gęślą jaźń"),
    };
    for (const Lock& lock : locks) {
        XkbLockModifiers(display, XkbUseCoreKbd, lock.modifiers, lock.modifiers);
        XSync(display, False);
        for (const QString& text : texts) {
            receiver->take();
            controller.key(QStringLiteral("type"), text);
            ASSERT_TRUE(receiver->waitForText(text.size())) << lock.name;
            EXPECT_EQ(receiver->typedText().toStdString(), text.toStdString()) << lock.name;
        }
        XkbLockModifiers(display, XkbUseCoreKbd, lock.modifiers, 0);
        XSync(display, False);
    }
}

// A clock that does something the first time it is read after onFirstRead: the adapter reads it
// while it chooses the keys of a batch that need a spare.
class ClockWithAMoment final : public Clock {
public:
    TimePoint now() const override { return 800'000'000; }
    double monotonicNow() const override
    {
        if (const std::function<void()> moment = std::exchange(m_moment, {}))
            moment();
        return 0;
    }
    void onFirstRead(std::function<void()> moment) { m_moment = std::move(moment); }

private:
    mutable std::function<void()> m_moment;
};

// Another client changes the keyboard while a batch of keys is being chosen, as a desktop may at
// any moment. The batch was chosen for the keyboard as it was, so it goes out before the change:
// its keys come with the locks and ahead of the news of a new map that they were chosen for. Here
// the spare that "é" needs was lent before, so the batch lends nothing new.
TEST_F(XTestInputTest, AKeyboardChangedWhileABatchIsChosenChangesNothingOfIt)
{
    const XDisplayHandle other = openXDisplay(displayName());
    ASSERT_TRUE(other);
    const struct {
        const char* name;
        bool changesTheMap;
        std::function<void(KeyCode spare)> change;
        std::function<void(KeyCode spare)> undo;
    } cases[] = {
        {"Caps Lock locked", false, [&](KeyCode) { XkbLockModifiers(other.get(), XkbUseCoreKbd, LockMask, LockMask); },
            [&](KeyCode) { XkbLockModifiers(other.get(), XkbUseCoreKbd, LockMask, 0); }},
        {"the spare given a symbol", true,
            [&](KeyCode spare) {
                KeySym taken = XK_F35;
                XChangeKeyboardMapping(other.get(), spare, 1, &taken, 1);
            },
            [&](KeyCode spare) {
                KeySym none = NoSymbol;
                XChangeKeyboardMapping(other.get(), spare, 1, &none, 1);
            }},
    };
    const QString text = QStringLiteral("éabcdefghijklmn"); // one batch
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClockWithAMoment momentClock;
        XTestSyntheticInput typist(momentClock, displayName());
        receiver->take();
        ASSERT_EQ(typist.typeText(u"é"), 1);
        ASSERT_TRUE(receiver->waitForText(1));
        const KeyCode spare = XKeysymToKeycode(other.get(), XK_eacute);
        ASSERT_NE(spare, 0);
        receiver->take();

        std::promise<void> changed;
        std::thread changer;
        momentClock.onFirstRead([&] {
            changer = std::thread([&] {
                c.change(spare);
                XSync(other.get(), False);
                changed.set_value();
            });
            // A server that is not held carries the change out at once; one held for the batch
            // only after it.
            changed.get_future().wait_for(std::chrono::milliseconds(500));
        });
        EXPECT_EQ(typist.typeText(text), text.size());
        ASSERT_TRUE(changer.joinable()) << "the batch read the clock";
        changer.join();
        if (c.changesTheMap) {
            // This reader reads late, with the new map by then; one that keeps up reads the keys
            // before the news.
            ASSERT_TRUE(receiver->waitFor(MappingNotify));
            const std::vector<test::XInputReceiver::Received> events = receiver->take();
            const auto news
                = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.type == MappingNotify; });
            EXPECT_EQ(
                std::count_if(events.begin(), news, [](const auto& e) { return e.type == KeyPress; }), text.size())
                << "keys came after the news of the change";
        } else {
            EXPECT_TRUE(receiver->waitForText(text.size()));
            EXPECT_EQ(receiver->typedText().toStdString(), text.toStdString());
        }
        c.undo(spare);
        XSync(other.get(), False);
    }
}

TEST_F(XTestInputTest, AReaderThatReadsMuchLaterStillReadsTheText)
{
    const QString text = distinctCjk(60) + QStringLiteral(" é€");
    controller.key(QStringLiteral("type"), text);
    timers.fireDue();
    // The reader has not looked at its events for a minute.
    timers.advance(60);
    ASSERT_TRUE(receiver->waitForText(text.size()));
    EXPECT_EQ(receiver->typedText().toStdString(), text.toStdString());
}

TEST_F(XTestInputTest, NamedAndMediaKeys)
{
    const std::pair<const char*, KeySym> keys[] = {
        {"seekBack", XK_Left},
        {"seekForward", XK_Right},
        {"space", XK_space},
        {"backspace", XK_BackSpace},
        {"enter", XK_Return},
        {"tab", XK_Tab},
        {"escape", XK_Escape},
        {"playPause", XF86XK_AudioPlay},
        {"next", XF86XK_AudioNext},
        {"previous", XF86XK_AudioPrev},
    };
    for (const auto& [name, keysym] : keys)
        controller.key(QString::fromLatin1(name), std::nullopt);
    brightness.keyboard.acceptsWrites = false; // the direct set fails: key presses
    test::runTask(controller.setKeyboardBrightness(0.99));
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

// The user withdraws consent in the middle of a phone's drag, with nothing else asked for: the
// button is up on the X server at the next look at consent, and the phone's later moves and
// release do nothing.
TEST_F(XTestInputTest, WithdrawnConsentLetsGoOfADragsButton)
{
    QTemporaryDir folder;
    InputConsentFile consent(folder.filePath(QStringLiteral("input-consent")));
    ASSERT_TRUE(consent.grant());
    ConsentInputTrust consentTrust(
        consent, input, [] {}, QProcessEnvironment());
    MacInputController phoneInput({input, consentTrust, brightness, timers});
    const auto leftButtonDown = [this] {
        Window root = 0, child = 0;
        int x = 0, y = 0, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        XQueryPointer(receiver->display(), DefaultRootWindow(receiver->display()), &root, &child, &x, &y, &windowX,
            &windowY, &mask);
        return (mask & Button1Mask) != 0;
    };

    phoneInput.pointer(QStringLiteral("dragBegin"), 0, 0);
    phoneInput.pointer(QStringLiteral("move"), 30, 0);
    ASSERT_TRUE(receiver->waitFor(MotionNotify));
    ASSERT_TRUE(leftButtonDown());

    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("input-consent"))));
    timers.advance(MacInputController::kHeldButtonTrustCheck);
    ASSERT_TRUE(receiver->waitFor(ButtonRelease));
    EXPECT_FALSE(leftButtonDown());

    const QPointF dropped = input.pointerLocation();
    phoneInput.pointer(QStringLiteral("move"), 30, 0);
    phoneInput.pointer(QStringLiteral("dragEnd"), 0, 0);
    timers.advance(1);
    EXPECT_EQ(input.pointerLocation(), dropped);
    EXPECT_EQ(buttonPresses(), (std::vector<unsigned int>{1}));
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

// Every key's symbols as a client reads them, without the empty levels at the end.
std::vector<std::vector<KeySym>> keySymbols(Display* display)
{
    int minKeycode = 0, maxKeycode = 0, perKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    KeySym* map = XGetKeyboardMapping(display, KeyCode(minKeycode), maxKeycode - minKeycode + 1, &perKeycode);
    std::vector<std::vector<KeySym>> keys(std::size_t(maxKeycode + 1));
    for (int keycode = minKeycode; map && keycode <= maxKeycode; ++keycode) {
        const KeySym* row = map + std::ptrdiff_t(keycode - minKeycode) * perKeycode;
        auto& symbols = keys[std::size_t(keycode)];
        symbols.assign(row, row + perKeycode);
        while (!symbols.empty() && symbols.back() == NoSymbol)
            symbols.pop_back();
    }
    XFree(map);
    return keys;
}

// The keyboard map replaced or changed by another client between two texts: a desktop loads a
// layout (another one, or the same again when a keyboard is plugged in or the computer resumes),
// or the user gives a key symbols. The suite has an X server of its own: no other test meets a
// changed map.
class KeyboardMapChangeTest : public test::XInputReceiverTest {
protected:
    void SetUp() override
    {
        XInputReceiverTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        VIMO_REQUIRE_SERVICE(!QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty(), "setxkbmap");
    }

    bool setLayout(const char* layout)
    {
        QProcess run;
        run.start(QStringLiteral("setxkbmap"),
            {QStringLiteral("-display"), server->displayName(), QStringLiteral("-layout"), QLatin1String(layout)});
        const bool done
            = run.waitForFinished(10'000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
        XSync(receiver->display(), False);
        return done;
    }

    test::FakeClock clock;
    test::FakeTimers timers{clock};
    test::FakeInputTrust trust;
    test::FakeBrightnessDevices brightness;
};

TEST_F(KeyboardMapChangeTest, TextThroughSparesReadsAsSentAcrossAChangeAndTheChangedMapIsLeftAsItIs)
{
    Display* display = receiver->display();
    ASSERT_TRUE(setLayout("us"));
    const std::vector<std::vector<KeySym>> usMap = keySymbols(display);
    // Enough distinct characters to lend every spare up to key 97, which Brazilian and Japanese
    // layouts use for a key of their own.
    const auto firstSpare = KeyCode(std::find(usMap.begin() + 8, usMap.end(), std::vector<KeySym>{}) - usMap.begin());
    ASSERT_TRUE(usMap.at(97).empty());
    const int sparesUpTo97 = int(std::count(usMap.begin() + 8, usMap.begin() + 98, std::vector<KeySym>{}));
    const QString first = distinctCjk(4 * sparesUpTo97) + QStringLiteral("жä€ ok");
    const QString second = QStringLiteral("жä€ ok, yz ") + first + QStringLiteral("ñ");

    const struct {
        const char* name;
        std::function<bool()> change;
    } changes[] = {
        {"the same layout again", [&] { return setLayout("us"); }},
        {"another layout", [&] { return setLayout("de"); }},
        {"a layout with key 97", [&] { return setLayout("br"); }},
        {"the user gives a lent key a symbol",
            [&] {
                KeySym symbol = XK_F35;
                XChangeKeyboardMapping(display, firstSpare, 1, &symbol, 1);
                XSync(display, False);
                return true;
            }},
    };
    for (const auto& change : changes) {
        // After the last text the change is seen only by the adapter's close.
        for (const bool afterTheLastText : {false, true}) {
            SCOPED_TRACE(std::string(change.name) + (afterTheLastText ? ", after the last text" : ", between texts"));
            // What the change makes of the map when nothing is lent: what must be left at the end.
            ASSERT_TRUE(setLayout("us"));
            ASSERT_TRUE(change.change());
            const std::vector<std::vector<KeySym>> changedMap = keySymbols(display);
            ASSERT_TRUE(setLayout("us"));
            {
                XTestSyntheticInput input(clock, displayName());
                MacInputController controller({input, trust, brightness, timers});
                ASSERT_EQ(typeAndRead(controller, timers, *receiver, first).toStdString(), first.toStdString());
                ASSERT_TRUE(change.change());
                if (!afterTheLastText) {
                    EXPECT_EQ(typeAndRead(controller, timers, *receiver, second).toStdString(), second.toStdString());
                }
            }
            XSync(display, False);
            EXPECT_EQ(keySymbols(display), changedMap) << "every key as the change left it";
        }
    }
}

TEST(XTestWithoutServerTest, NothingIsPostedAndNothingFails)
{
    test::FakeClock clock;
    test::FakeTimers timers(clock);
    XTestSyntheticInput input(clock, QByteArrayLiteral(":4093"));
    EXPECT_FALSE(input.isAvailable());
    EXPECT_TRUE(input.activeDisplays().empty());
    EXPECT_EQ(input.pointerLocation(), QPointF());
    input.typeText(u"x");
    input.pressSystemKey(SystemKey::play);
    input.scroll(100, 0);
}

} // namespace
} // namespace vimo
