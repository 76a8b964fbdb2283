#include "remote/mac_input_controller.h"
#include "tests/fakes/fake_brightness_devices.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_input_trust.h"
#include "tests/fakes/fake_synthetic_input.h"
#include "tests/fakes/fake_timers.h"
#include "tests/support/run_task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoroTask>

#include <functional>
#include <limits>

namespace vimo {
namespace {

using Input = test::FakeSyntheticInput;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sets the sandbox marker for one test.
class SandboxMarker {
public:
    SandboxMarker() { qputenv("APP_SANDBOX_CONTAINER_ID", "test"); }
    ~SandboxMarker() { qunsetenv("APP_SANDBOX_CONTAINER_ID"); }
};

std::vector<Input::Event> presses(SystemKey key, int count)
{
    return std::vector<Input::Event>(std::size_t(count), Input::KeyPress{key});
}

QString typedText(const std::vector<Input::Event>& events)
{
    QString typed;
    for (const auto& event : events) {
        if (const auto* text = std::get_if<Input::Text>(&event))
            typed += text->text;
    }
    return typed;
}

class MacInputControllerTest : public ::testing::Test {
protected:
    test::FakeSyntheticInput input;
    test::FakeInputTrust trust;
    test::FakeBrightnessDevices brightness;
    test::FakeClock clock;
    test::FakeTimers timers{clock};
    MacInputController controller{{input, trust, brightness, timers}};
};

TEST_F(MacInputControllerTest, ReadinessAndHint)
{
    EXPECT_TRUE(controller.inputReady());
    EXPECT_EQ(controller.permissionHint(), std::nullopt);

    trust.trusted = false;
    EXPECT_FALSE(controller.inputReady());
    EXPECT_EQ(controller.permissionHint(),
        QStringLiteral("Allow control on the Remote control card, then confirm in the dialog."));
    controller.requestAccessibilityPrompt();
    EXPECT_EQ(trust.trustRequests, 1);

    // Sandboxed: trust is never asked and no prompt is offered.
    const SandboxMarker sandbox;
    trust.trusted = true;
    trust.trustQuestions = 0;
    EXPECT_TRUE(controller.isSandboxed());
    EXPECT_FALSE(controller.inputReady());
    EXPECT_EQ(controller.permissionHint(),
        QStringLiteral(
            "Mouse, keyboard and player control need the direct (non-App Store) version of Vimo Link for Mac."));
    controller.requestAccessibilityPrompt();
    controller.pointer(QStringLiteral("click"), 0, 0);
    EXPECT_EQ(trust.trustRequests, 1);
    EXPECT_EQ(trust.trustQuestions, 0);
    EXPECT_TRUE(input.events.empty());
}

TEST_F(MacInputControllerTest, GatedCallsDoNothing)
{
    trust.trusted = false;
    controller.key(QStringLiteral("space"), std::nullopt);
    controller.key(QStringLiteral("type"), QStringLiteral("hello"));
    controller.pointer(QStringLiteral("dragBegin"), 0, 0);
    controller.pointer(QStringLiteral("move"), 5, 5);
    EXPECT_FALSE(controller.isDragging());
    EXPECT_TRUE(input.events.empty());
}

TEST_F(MacInputControllerTest, NamedKeys)
{
    using Key = Input::Key;
    struct Case {
        const char* name;
        std::vector<Input::Event> events;
    };
    const Case cases[] = {
        {"playPause", {Input::KeyPress{SystemKey::play}}},
        {"next", {Input::KeyPress{SystemKey::next}}},
        {"previous", {Input::KeyPress{SystemKey::previous}}},
        {"seekBack", {Key{KeyboardKey::leftArrow, true}, Key{KeyboardKey::leftArrow, false}}},
        {"seekForward", {Key{KeyboardKey::rightArrow, true}, Key{KeyboardKey::rightArrow, false}}},
        {"space", {Key{KeyboardKey::space, true}, Key{KeyboardKey::space, false}}},
        {"backspace", {Key{KeyboardKey::backspace, true}, Key{KeyboardKey::backspace, false}}},
        {"enter", {Key{KeyboardKey::enter, true}, Key{KeyboardKey::enter, false}}},
        {"tab", {Key{KeyboardKey::tab, true}, Key{KeyboardKey::tab, false}}},
        {"escape", {Key{KeyboardKey::escape, true}, Key{KeyboardKey::escape, false}}},
        {"Space", {}},
        {"seekBackward", {}},
        {"type", {}}, // without text
        {"", {}},
    };
    for (const Case& c : cases) {
        input.events.clear();
        controller.key(QString::fromLatin1(c.name), std::nullopt);
        EXPECT_EQ(input.events, c.events) << c.name;
    }
}

TEST_F(MacInputControllerTest, TextIsCutIntoWholePiecesOfSixteenUnits)
{
    struct Case {
        QString text;
        std::vector<qsizetype> pieces;
    };
    const QString pair = QStringLiteral("😀");
    const Case cases[] = {
        {QString(33, u'a'), {16, 16, 1}},
        {QString(16, u'a'), {16}},
        {QString(15, u'a') + pair + u'b', {15, 3}}, // the pair would straddle the cut
        {QString(14, u'a') + pair + u'b', {16, 1}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        input.events.clear();
        controller.key(QStringLiteral("type"), c.text);
        QString joined;
        std::vector<qsizetype> sizes;
        for (const auto& event : input.events) {
            joined += std::get<Input::Text>(event).text;
            sizes.push_back(std::get<Input::Text>(event).text.size());
        }
        EXPECT_EQ(sizes, c.pieces) << c.text.toStdString();
        EXPECT_EQ(joined, c.text);
    }
}

TEST_F(MacInputControllerTest, ALongTextIsPostedInBatchesAndKeysWaitBehindIt)
{
    controller.key(QStringLiteral("type"), QString(16 * 10, u'x'));
    controller.key(QStringLiteral("enter"), std::nullopt);
    EXPECT_EQ(input.events.size(), 4u);
    timers.fireDue();
    EXPECT_EQ(input.events.size(), 12u);
    EXPECT_EQ(input.events.back(), (Input::Event{Input::Key{KeyboardKey::enter, false}}));
    EXPECT_EQ(timers.pendingCount(), 0);
}

TEST_F(MacInputControllerTest, PointerActionsWaitBehindText)
{
    using Button = Input::Button;
    controller.key(QStringLiteral("type"), QString(16 * 10, u'x'));
    controller.pointer(QStringLiteral("dragBegin"), 0, 0);
    controller.pointer(QStringLiteral("move"), 10, 0);
    controller.pointer(QStringLiteral("click"), 0, 0);
    controller.pointer(QStringLiteral("scroll"), 0, 40);
    EXPECT_TRUE(controller.isDragging()); // the state is the requested one at once
    EXPECT_EQ(input.events.size(), 4u);
    timers.fireDue();
    ASSERT_EQ(input.events.size(), 15u);
    EXPECT_TRUE(std::holds_alternative<Input::Text>(input.events[9]));
    EXPECT_THAT(std::vector(input.events.begin() + 10, input.events.end()),
        ElementsAre(Button{MouseButton::left, true, 1}, Input::Move{QPointF(110, 100), true},
            Button{MouseButton::left, true, 1}, Button{MouseButton::left, false, 1}, Input::Scroll{40, 0}));

    // With nothing waiting they happen at once.
    input.events.clear();
    controller.pointer(QStringLiteral("dragEnd"), 0, 0);
    EXPECT_THAT(input.events, ElementsAre(Button{MouseButton::left, false, 1}));
}

TEST_F(MacInputControllerTest, TextThatCannotBeTypedYetIsOfferedAgainLater)
{
    input.typeLimit = 5; // the adapter is short of keys
    controller.key(QStringLiteral("type"), QStringLiteral("abcdefghijkl"));
    controller.key(QStringLiteral("enter"), std::nullopt);
    controller.pointer(QStringLiteral("click"), 0, 0);
    ASSERT_EQ(input.events.size(), 1u);
    timers.fireDue();
    EXPECT_EQ(input.events.size(), 1u); // not retried in a tight loop
    input.typeLimit = 0;
    timers.advance(1);
    EXPECT_EQ(input.events.size(), 1u);
    input.typeLimit = 5;
    timers.advance(1);
    EXPECT_EQ(typedText(input.events), QStringLiteral("abcdefghijkl"));
    ASSERT_EQ(input.events.size(), 3u + 2u + 2u);
    EXPECT_EQ(input.events[3], (Input::Event{Input::Key{KeyboardKey::enter, true}}));
    EXPECT_EQ(input.events.back(), (Input::Event{Input::Button{MouseButton::left, false, 1}}));
    EXPECT_EQ(timers.pendingCount(), 0);
}

// Input waits to be posted in short batches. What still waits when its phone's session ends, or
// when the user withdraws consent, is never posted, and whoever awaits it is let go.
TEST_F(MacInputControllerTest, WaitingInputIsDroppedWithItsSourceOrWhenConsentEnds)
{
    const char phoneA = 'a';
    const char phoneB = 'b';
    struct Case {
        const char* name;
        std::function<void()> end;
        qsizetype typedA;
        qsizetype typedB;
    };
    const Case cases[] = {
        {"phone A's session ends", [&] { controller.dropPendingInput(&phoneA); }, 64, 160},
        {"consent is withdrawn", [&] { trust.trusted = false; }, 64, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input.events.clear();
        trust.trusted = true;
        const QCoro::Task<void> typingA = controller.key(&phoneA, QStringLiteral("type"), QString(160, u'a'));
        const QCoro::Task<void> typingB = controller.key(&phoneB, QStringLiteral("type"), QString(160, u'b'));
        EXPECT_FALSE(typingA.isReady());
        c.end();
        timers.advance(1);
        const QString typed = typedText(input.events);
        EXPECT_EQ(typed.count(u'a'), c.typedA);
        EXPECT_EQ(typed.count(u'b'), c.typedB);
        EXPECT_TRUE(typingA.isReady());
        EXPECT_TRUE(typingB.isReady());
        EXPECT_EQ(timers.pendingCount(), 0);
    }
}

TEST_F(MacInputControllerTest, OnePhonesLongTextTakesTurnsWithAnothersPointer)
{
    const char phoneA = 'a';
    const char phoneB = 'b';
    const QCoro::Task<void> typing = controller.key(&phoneA, QStringLiteral("type"), QString(16 * 10, u'x'));
    const QCoro::Task<void> clicking = controller.pointer(&phoneB, QStringLiteral("click"), 0, 0);
    EXPECT_FALSE(clicking.isReady()) << "behind the batch already under way";
    timers.fireDue();
    const auto click = std::find_if(input.events.begin(), input.events.end(),
        [](const Input::Event& event) { return std::holds_alternative<Input::Button>(event); });
    EXPECT_EQ(std::count_if(input.events.begin(), click,
                  [](const Input::Event& event) { return std::holds_alternative<Input::Text>(event); }),
        8)
        << "in the next batch, not after the whole text";
    EXPECT_EQ(typedText(input.events), QString(16 * 10, u'x'));
    EXPECT_TRUE(typing.isReady());
    EXPECT_TRUE(clicking.isReady());
}

TEST_F(MacInputControllerTest, Clicks)
{
    using Button = Input::Button;
    controller.pointer(QStringLiteral("doubleClick"), 0, 0);
    EXPECT_THAT(input.events,
        ElementsAre(Button{MouseButton::left, true, 1}, Button{MouseButton::left, false, 1},
            Button{MouseButton::left, true, 2}, Button{MouseButton::left, false, 2}));
    input.events.clear();
    controller.pointer(QStringLiteral("rightClick"), 0, 0);
    controller.pointer(QStringLiteral("click"), 0, 0);
    controller.pointer(QStringLiteral("tap"), 0, 0);
    EXPECT_THAT(input.events,
        ElementsAre(Button{MouseButton::right, true, 1}, Button{MouseButton::right, false, 1},
            Button{MouseButton::left, true, 1}, Button{MouseButton::left, false, 1}));
}

TEST_F(MacInputControllerTest, MovesStayOnTheDesktop)
{
    // Two displays side by side, the second lower and taller: the union is (0, 0) to (3360, 1200).
    input.displays = {{1, QRectF(0, 0, 1440, 900), true, true}, {2, QRectF(1440, 100, 1920, 1100), false, false}};
    struct Case {
        QPointF from;
        double dx, dy;
        QPointF to;
    };
    const Case cases[] = {
        {{100, 100}, 10.5, -20, {110.5, 80}}, {{100, 100}, -500, -500, {0, 0}},
        {{3000, 1000}, 1000, 1000, {3359, 1199}},
        {{1400, 50}, 100, 0, {1500, 50}}, // into the union's empty corner: only the union counts
    };
    for (const Case& c : cases) {
        input.pointer = c.from;
        input.events.clear();
        controller.pointer(QStringLiteral("move"), c.dx, c.dy);
        EXPECT_THAT(input.events, ElementsAre(Input::Move{c.to, false})) << c.dx << ", " << c.dy;
    }

    input.displays.clear();
    controller.displaysChanged();
    input.events.clear();
    controller.pointer(QStringLiteral("move"), 10, 10);
    EXPECT_TRUE(input.events.empty());
    EXPECT_TRUE(controller.desktopBounds().isNull());
}

TEST_F(MacInputControllerTest, OnlyTheFirstEightDisplaysCount)
{
    input.displays.clear();
    for (DisplayID id = 1; id <= 9; ++id)
        input.displays.push_back({id, QRectF((id - 1) * 100.0, 0, 100, 100), id == 1, id == 9});
    EXPECT_EQ(controller.desktopBounds(), QRectF(0, 0, 800, 100));
    EXPECT_EQ(controller.targetDisplayID(), 1u); // the built-in one is ninth: the main one wins
}

TEST_F(MacInputControllerTest, TargetDisplay)
{
    input.displays = {{7, QRectF(0, 0, 10, 10), true, false}, {8, QRectF(10, 0, 10, 10), false, true}};
    EXPECT_EQ(controller.targetDisplayID(), 8u);
    input.displays[1].isBuiltin = false;
    controller.displaysChanged();
    EXPECT_EQ(controller.targetDisplayID(), 7u);
    input.displays.clear();
    controller.displaysChanged();
    EXPECT_EQ(controller.targetDisplayID(), 0u);

    input.displays = {{5, QRectF(0, 0, 10, 10), false, true}};
    controller.displaysChanged();
    ASSERT_TRUE(controller.displayBrightness());
    EXPECT_THAT(brightness.display.displaysAsked, ElementsAre(5u));
}

TEST_F(MacInputControllerTest, TheDisplayListIsAskedForAgainOnlyOnceItHasChanged)
{
    input.displays = {{3, QRectF(0, 0, 10, 10), true, true}};
    for (int reply = 0; reply < 5; ++reply) {
        ASSERT_TRUE(controller.displayBrightness());
        controller.pointer(QStringLiteral("move"), 1, 1);
    }
    EXPECT_EQ(input.displayQuestions, 1);

    // A display comes: the next reply aims at it, after one more question.
    input.displays.push_back({4, QRectF(10, 0, 10, 10), false, false});
    input.displays[0].isBuiltin = false;
    input.displays[1].isBuiltin = true;
    controller.displaysChanged();
    ASSERT_TRUE(controller.displayBrightness());
    ASSERT_TRUE(controller.displayBrightness());
    EXPECT_EQ(input.displayQuestions, 2);
    EXPECT_THAT(brightness.display.displaysAsked, ElementsAre(3u, 3u, 3u, 3u, 3u, 4u, 4u));
}

TEST_F(MacInputControllerTest, DragHoldsTheLeftButton)
{
    using Button = Input::Button;
    controller.pointer(QStringLiteral("dragBegin"), 0, 0);
    EXPECT_TRUE(controller.isDragging());
    controller.pointer(QStringLiteral("move"), 5, 0);
    controller.pointer(QStringLiteral("dragEnd"), 0, 0);
    controller.pointer(QStringLiteral("move"), 5, 0);
    EXPECT_THAT(input.events,
        ElementsAre(Button{MouseButton::left, true, 1}, Input::Move{{105, 100}, true},
            Button{MouseButton::left, false, 1}, Input::Move{{110, 100}, false}));
    EXPECT_FALSE(controller.isDragging());
}

TEST_F(MacInputControllerTest, ReleasingTheHeldButton)
{
    controller.releaseHeldButton();
    EXPECT_TRUE(input.events.empty());

    controller.pointer(QStringLiteral("dragBegin"), 0, 0);
    input.events.clear();
    controller.releaseHeldButton();
    EXPECT_THAT(input.events, ElementsAre(Input::Button{MouseButton::left, false, 1}));
    EXPECT_FALSE(controller.isDragging());

    // Consent withdrawn mid-drag with nothing else asked for: the button goes up at the next look
    // at trust, once; the phone's own moves and release are refused, and its session's end lets go
    // of nothing more.
    controller.pointer(QStringLiteral("dragBegin"), 0, 0);
    controller.pointer(QStringLiteral("move"), 5, 0);
    timers.advance(1);
    trust.trusted = false;
    input.events.clear();
    timers.advance(MacInputController::kHeldButtonTrustCheck);
    EXPECT_THAT(input.events, ElementsAre(Input::Button{MouseButton::left, false, 1}));
    EXPECT_FALSE(controller.isDragging());
    controller.pointer(QStringLiteral("move"), 5, 0);
    controller.pointer(QStringLiteral("dragEnd"), 0, 0);
    controller.releaseHeldButton();
    timers.advance(1);
    EXPECT_THAT(input.events, ElementsAre(Input::Button{MouseButton::left, false, 1}));
    EXPECT_EQ(timers.pendingCount(), 0) << "nothing is looked at once nothing is held";

    trust.trusted = true;
    controller.pointer(QStringLiteral("dragBegin"), 0, 0);
    const QCoro::Task<void> typing = controller.key(nullptr, QStringLiteral("type"), QString(160, u'a'));
    trust.trusted = false;
    input.events.clear();
    timers.advance(1);
    EXPECT_THAT(input.events, ElementsAre(Input::Button{MouseButton::left, false, 1}));
    EXPECT_TRUE(typing.isReady());
    EXPECT_FALSE(controller.isDragging());
}

TEST_F(MacInputControllerTest, ScrollAmounts)
{
    struct Case {
        double dx, dy;
        std::int32_t horizontal, vertical;
    };
    const Case cases[] = {
        {-2.2, 3.7, -2, 3},
        {1e12, -1e12, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()},
        {kNaN, std::numeric_limits<double>::infinity(), 0, 0},
    };
    for (const Case& c : cases) {
        input.events.clear();
        controller.pointer(QStringLiteral("scroll"), c.dx, c.dy);
        EXPECT_THAT(input.events, ElementsAre(Input::Scroll{c.vertical, c.horizontal})) << c.dx << ", " << c.dy;
    }
}

TEST_F(MacInputControllerTest, DisplayBrightnessDirect)
{
    struct Case {
        double requested;
        float written;
    };
    for (const Case& c : {Case{1.5, 1.0f}, Case{-0.2, 0.0f}, Case{kNaN, 0.0f}, Case{0.3, 0.3f}}) {
        brightness.display.writes.clear();
        EXPECT_TRUE(test::runTask(controller.setDisplayBrightness(c.requested)));
        EXPECT_THAT(brightness.display.writes, ElementsAre(c.written)) << c.requested;
    }
    EXPECT_TRUE(input.events.empty());

    // Not gated: direct writes need neither trust nor the sandbox's leave.
    const SandboxMarker sandbox;
    EXPECT_TRUE(test::runTask(controller.setDisplayBrightness(0.6)));
}

TEST_F(MacInputControllerTest, DisplayBrightnessKeyFallback)
{
    brightness.display.acceptsWrites = false;
    struct Case {
        float current;
        double target;
        bool result;
        std::vector<Input::Event> events;
    };
    const Case cases[] = {
        {0.5f, 0.8, true, presses(SystemKey::brightnessUp, 5)}, // 4.8 rounds to 5
        {0.5f, 0.53, false, {}},                                // 0.48 rounds to 0
        {1.0f, 0.0, true, presses(SystemKey::brightnessDown, 16)},
        {0.0f, 5.0, true, presses(SystemKey::brightnessUp, 16)},
        {0.5f, 0.5 + 1.5 / 16, true, presses(SystemKey::brightnessUp, 2)}, // a half rounds away from zero
    };
    for (const Case& c : cases) {
        brightness.display.reading = c.current;
        input.events.clear();
        EXPECT_EQ(test::runTask(controller.setDisplayBrightness(c.target)), c.result) << c.target;
        EXPECT_EQ(input.events, c.events) << c.target;
    }
}

TEST_F(MacInputControllerTest, DisplayBrightnessFallbackNeedsTrustAReadingAndADevice)
{
    brightness.display.acceptsWrites = false;
    brightness.display.reading = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(test::runTask(controller.setDisplayBrightness(0.9)));
    brightness.display.reading = std::nullopt;
    EXPECT_FALSE(test::runTask(controller.setDisplayBrightness(0.9)));
    brightness.display.reading = 0.1f;
    trust.trusted = false;
    EXPECT_FALSE(test::runTask(controller.setDisplayBrightness(0.9)));
    EXPECT_TRUE(input.events.empty());
}

TEST(MacInputControllerDevicesTest, DevicesAreLookedForOnceOnly)
{
    test::FakeSyntheticInput input;
    test::FakeInputTrust trust;
    test::FakeBrightnessDevices brightness;
    brightness.displayPresent = false;
    brightness.keyboardPresent = false;
    test::FakeClock clock;
    test::FakeTimers timers(clock);
    MacInputController controller({input, trust, brightness, timers});
    EXPECT_EQ(brightness.displayOpens + brightness.keyboardOpens, 0);

    EXPECT_EQ(controller.displayBrightness(), std::nullopt);
    EXPECT_FALSE(test::runTask(controller.setDisplayBrightness(0.9))); // no device: no key either
    EXPECT_EQ(controller.keyboardBrightness(), std::nullopt);
    brightness.displayPresent = true; // appears later: not looked for again
    brightness.keyboardPresent = true;
    EXPECT_EQ(controller.displayBrightness(), std::nullopt);
    EXPECT_FALSE(test::runTask(controller.setKeyboardBrightnessDirect(0.5)));
    EXPECT_EQ(brightness.displayOpens, 1);
    EXPECT_EQ(brightness.keyboardOpens, 1);
    EXPECT_TRUE(input.events.empty());
}

TEST_F(MacInputControllerTest, KeyboardBrightnessReading)
{
    struct Case {
        std::optional<float> reading;
        std::optional<double> result;
    };
    const Case cases[] = {
        {0.25f, 0.25},
        {1.5f, 1.0},
        {-1.0f, 0.0},
        {std::numeric_limits<float>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<float>::infinity(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        brightness.keyboard.reading = c.reading;
        EXPECT_EQ(controller.keyboardBrightness(), c.result);
    }
}

TEST_F(MacInputControllerTest, KeyboardBacklightDirect)
{
    test::runTask(controller.setKeyboardBrightness(0.3));
    EXPECT_THAT(brightness.keyboard.writes, ElementsAre(0.3f));
    EXPECT_DOUBLE_EQ(controller.keyboardEstimate(), 0.3);
    test::runTask(controller.setKeyboardBrightness(kNaN));
    EXPECT_DOUBLE_EQ(controller.keyboardEstimate(), 0.0);
    EXPECT_TRUE(input.events.empty());
}

TEST_F(MacInputControllerTest, KeyboardBacklightKeyFallback)
{
    brightness.keyboard.acceptsWrites = false;
    struct Case {
        double estimate;
        double level;
        std::vector<Input::Event> events;
        double estimateAfter;
    };
    const Case cases[] = {
        {0.5, 0.005, presses(SystemKey::illuminationDown, 16), 0.005},
        {0.5, 0.01, presses(SystemKey::illuminationDown, 16), 0.01},
        {0.5, 0.995, presses(SystemKey::illuminationUp, 16), 0.995},
        {0.5, 0.99, presses(SystemKey::illuminationUp, 16), 0.99},
        {0.5, 0.2, presses(SystemKey::illuminationDown, 5), 0.2},
        {0.5, 0.52, {}, 0.52},
        {0.1, 0.9, presses(SystemKey::illuminationUp, 13), 0.9},
    };
    for (const Case& c : cases) {
        test::runTask(controller.setKeyboardBrightness(c.estimate)); // leaves the estimate where the case starts
        input.events.clear();
        brightness.keyboard.acceptsWrites = false;
        test::runTask(controller.setKeyboardBrightness(c.level));
        EXPECT_EQ(input.events, c.events) << c.estimate << " -> " << c.level;
        EXPECT_DOUBLE_EQ(controller.keyboardEstimate(), c.estimateAfter);
        brightness.keyboard.acceptsWrites = true;
    }
}

TEST_F(MacInputControllerTest, KeyboardBacklightFallbackWhileSandboxedKeepsTheEstimate)
{
    brightness.keyboard.acceptsWrites = false;
    const SandboxMarker sandbox;
    test::runTask(controller.setKeyboardBrightness(0.9));
    EXPECT_TRUE(input.events.empty());
    EXPECT_DOUBLE_EQ(controller.keyboardEstimate(), 0.5);
}

} // namespace
} // namespace vimo
