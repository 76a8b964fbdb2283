// Spare keys lent on a real X server, the text read back by a plain Xlib window.
#include "platform/display/x_display.h"
#include "platform/input/spare_keys.h"
#include "tests/fakes/fake_clock.h"
#include "tests/support/x_input_receiver.h"

#include <gtest/gtest.h>

#include <QString>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace vimo {
namespace {

// Latin-1 symbols are the characters themselves, the others are offset.
KeySym symbolOf(char32_t character)
{
    return character <= 0xff ? KeySym(character) : KeySym(0x01000000 + character);
}

QString distinctCjk(int count, int from = 0)
{
    QString text;
    for (int i = from; i < from + count; ++i)
        text += QChar(char16_t(0x4e00 + 7 * i));
    return text;
}

int keysWithoutSymbols(Display* display)
{
    int minKeycode = 0, maxKeycode = 0, perKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    KeySym* map = XGetKeyboardMapping(display, KeyCode(minKeycode), maxKeycode - minKeycode + 1, &perKeycode);
    int empty = 0;
    for (int key = 0; map && key <= maxKeycode - minKeycode; ++key)
        empty += std::all_of(
            map + key * perKeycode, map + (key + 1) * perKeycode, [](KeySym s) { return s == NoSymbol; });
    XFree(map);
    return empty;
}

class SpareKeysTest : public test::XInputReceiverTest {
protected:
    void SetUp() override
    {
        XInputReceiverTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        display = openXDisplay(displayName());
        ASSERT_TRUE(display);
        spares = std::make_unique<SpareKeys>(display.get(), clock);
    }

    void TearDown() override
    {
        spares.reset();
        display.reset();
    }

    // Lends and presses what it can of the text, with the lock state given, as the adapter does:
    // the server held from the look at the map through the last press. Returns how many
    // characters (all in the Basic Multilingual Plane) that was.
    qsizetype type(const QString& text, unsigned int lockedState = 0)
    {
        std::vector<KeyStroke> strokes;
        {
            const HeldServer held(display.get());
            spares->follow();
            for (const QChar character : text) {
                const std::optional<KeyStroke> stroke = spares->strokeFor(symbolOf(character.unicode()), lockedState);
                if (!stroke)
                    break;
                strokes.push_back(*stroke);
            }
            EXPECT_TRUE(spares->commit(held)) << "nobody else changes the map here";
            for (const KeyStroke& stroke : strokes) {
                postKeyStroke(display.get(), stroke, true);
                postKeyStroke(display.get(), stroke, false);
            }
        }
        XSync(display.get(), False);
        return qsizetype(strokes.size());
    }

    // What the receiver reads of the presses made so far, read now.
    QString readNow()
    {
        XSync(receiver->display(), False);
        receiver->read();
        QString text = receiver->typedText();
        receiver->take();
        return text;
    }

    test::FakeClock clock;
    XDisplayHandle display;
    std::unique_ptr<SpareKeys> spares;
};

TEST_F(SpareKeysTest, EverySpareKeyHoldsFourCharacters)
{
    EXPECT_EQ(spares->capacity(), 4 * keysWithoutSymbols(receiver->display()));
}

TEST_F(SpareKeysTest, AReaderFarBehindReadsRightWhileTheSparesHoldEveryCharacter)
{
    const QString text = distinctCjk(spares->capacity());
    ASSERT_EQ(type(text), text.size());
    // Nothing is read for an hour; then the same characters again, on the same keys.
    clock.advance(3600);
    ASSERT_EQ(type(text), text.size());
    EXPECT_EQ(readNow().toStdString(), QString(text + text).toStdString());
}

TEST_F(SpareKeysTest, TheCharacterPressedLongestAgoGivesUpItsKey)
{
    // Every level lent, one after another.
    const QString held = distinctCjk(spares->capacity());
    std::vector<KeyStroke> strokes;
    for (const QChar character : held) {
        strokes.push_back(spares->strokeFor(symbolOf(character.unicode()), 0).value());
        clock.advance(0.01);
    }
    ASSERT_TRUE(spares->commit(HeldServer(display.get())));
    const auto sameStroke = [](const std::optional<KeyStroke>& a, const KeyStroke& b) {
        return a && a->keycode == b.keycode && a->modifiers == b.modifiers;
    };
    clock.advance(SpareKeys::kRest);
    const QString newcomers = distinctCjk(2, spares->capacity());
    EXPECT_TRUE(sameStroke(spares->strokeFor(symbolOf(newcomers[0].unicode()), 0), strokes[0]));
    // The second is typed again, as a common letter is: the third goes next.
    EXPECT_TRUE(sameStroke(spares->strokeFor(symbolOf(held[1].unicode()), 0), strokes[1]));
    EXPECT_TRUE(sameStroke(spares->strokeFor(symbolOf(newcomers[1].unicode()), 0), strokes[2]));

    const QString text = newcomers + held[1] + held[3];
    ASSERT_EQ(type(text), text.size());
    EXPECT_EQ(readNow().toStdString(), text.toStdString());
}

TEST_F(SpareKeysTest, AKeyPressedAMomentAgoIsNotLentAgain)
{
    const QString held = distinctCjk(spares->capacity());
    ASSERT_EQ(type(held), held.size());
    const KeySym newcomer = symbolOf(distinctCjk(1, spares->capacity())[0].unicode());
    // The rest is kept on the run's own time: a wall clock corrected meanwhile neither ends it early
    // (a key still being read would change under its reader) nor holds it for the hours of the jump.
    const struct {
        double after;
        double wallClockJump;
        bool lent;
    } cases[]
        = {{0, 0, false}, {0, 3600, false}, {SpareKeys::kRest / 2, -7200, false}, {SpareKeys::kRest / 2, 0, true}};
    for (const auto& step : cases) {
        clock.advance(step.after);
        clock.jumpWallClock(step.wallClockJump);
        EXPECT_EQ(spares->strokeFor(newcomer, 0).has_value(), step.lent) << step.after << " " << step.wallClockJump;
    }
}

TEST_F(SpareKeysTest, ManyMoreCharactersThanSparesAreTypedInRoundsForAReaderThatKeepsUp)
{
    const QString text = distinctCjk(3 * spares->capacity() + 5);
    QString read;
    int rounds = 0;
    for (qsizetype typed = 0; typed < text.size() && rounds < 10; ++rounds) {
        typed += type(text.mid(typed));
        read += readNow();
        clock.advance(SpareKeys::kRest);
    }
    EXPECT_EQ(rounds, 4);
    EXPECT_EQ(read.toStdString(), text.toStdString());
}

TEST_F(SpareKeysTest, LettersKeepTheirCaseWhateverIsLocked)
{
    const struct {
        const char* name;
        unsigned int locked;
    } locks[] = {{"nothing", 0}, {"Caps Lock", LockMask}, {"Caps Lock and Num Lock", LockMask | Mod2Mask}};
    const QString texts[]
        = {QStringLiteral("ёж ЁЖ Съешь"), QStringLiteral("żółć ŻÓŁĆ gęślą"), QStringLiteral("ΓΕΙΆ σου κόσμε")};
    for (const auto& lock : locks) {
        XkbLockModifiers(display.get(), XkbUseCoreKbd, LockMask | Mod2Mask, lock.locked);
        XSync(display.get(), False);
        for (const QString& text : texts) {
            ASSERT_EQ(type(text, lock.locked), text.size());
            EXPECT_EQ(readNow().toStdString(), text.toStdString()) << lock.name;
        }
    }
    XkbLockModifiers(display.get(), XkbUseCoreKbd, LockMask | Mod2Mask, 0);
    XSync(display.get(), False);
}

// A character lent before keeps its key, so typing it again lends nothing new. The stroke is good
// for the map it was chosen against and no other: when another client changes the map between the
// look and the commit, the commit refuses it.
TEST_F(SpareKeysTest, AStrokeChosenBeforeAnotherClientChangedTheMapIsVoidEvenWithNothingNewLent)
{
    const QString character = distinctCjk(1);
    const KeySym symbol = symbolOf(character[0].unicode());
    ASSERT_EQ(type(character), 1);
    readNow();
    KeyCode lent = 0;
    {
        const HeldServer held(display.get());
        spares->follow();
        lent = spares->strokeFor(symbol, 0).value().keycode;
        EXPECT_TRUE(spares->commit(held)) << "nothing changed";
    }

    Display* other = receiver->display();
    KeySym taken = XK_F35;
    XChangeKeyboardMapping(other, lent, 1, &taken, 1);
    XSync(other, False);
    EXPECT_EQ(spares->strokeFor(symbol, 0).value().keycode, lent) << "chosen against the map as last read";
    EXPECT_FALSE(spares->commit(HeldServer(display.get()))) << "the stroke is for a key given another symbol";
    // Chosen again against the map read anew: another key, and the other client's key is left alone.
    ASSERT_EQ(type(character), 1);
    EXPECT_EQ(readNow().toStdString(), character.toStdString());
    EXPECT_EQ(XkbKeycodeToKeysym(other, lent, 0, 0), XK_F35);

    KeySym none = NoSymbol;
    XChangeKeyboardMapping(other, lent, 1, &none, 1);
    XSync(other, False);
}

TEST_F(SpareKeysTest, TheKeysAreLeftWithoutSymbolsAtTheEnd)
{
    const int before = keysWithoutSymbols(receiver->display());
    ASSERT_EQ(type(distinctCjk(spares->capacity())), spares->capacity());
    EXPECT_EQ(keysWithoutSymbols(receiver->display()), 0);
    spares.reset();
    EXPECT_EQ(keysWithoutSymbols(receiver->display()), before);
}

} // namespace
} // namespace vimo
