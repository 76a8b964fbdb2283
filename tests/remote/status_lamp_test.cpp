#include "remote/status_lamp.h"

#include "tests/fakes/fake_input_access.h"
#include "tests/fakes/fake_remote_control_state.h"
#include "ui_kit/vimo_theme.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace vimo {
namespace {

struct LampLine {
    QString state;
    DynamicColor color;
};

LampLine lineOf(const StatusLamp& lamp)
{
    return {lamp.state, lamp.color};
}

bool operator==(const LampLine& a, const LampLine& b)
{
    return a.state == b.state && a.color == b.color;
}

void PrintTo(const LampLine& line, std::ostream* out)
{
    *out << line.state.toStdString() << " " << line.color.dark.name().toStdString();
}

TEST(StatusLamps, AlwaysThreeInOrderWithTheirTitles)
{
    for (bool listening : {false, true}) {
        const std::vector<StatusLamp> lamps
            = remoteStatusLamps({.isListening = listening, .isTrusted = [] { return true; }});
        ASSERT_EQ(lamps.size(), 3u);
        EXPECT_EQ(lamps[0].id, "network");
        EXPECT_EQ(lamps[0].title, "Local network");
        EXPECT_EQ(lamps[1].id, "access");
        EXPECT_EQ(lamps[1].title, "Mac control");
        EXPECT_EQ(lamps[2].id, "iphone");
        EXPECT_EQ(lamps[2].title, "iPhone");
    }
}

TEST(StatusLamps, NetworkLamp)
{
    const auto on = remoteStatusLamps({.isListening = true, .isTrusted = [] { return true; }})[0];
    EXPECT_EQ(lineOf(on), (LampLine{"Listening", VimoTheme::chargingGreen()}));
    EXPECT_EQ(on.detail, "Vimo Link is waiting for your iPhone on your Wi-Fi.");
    // A stopped listener is red whatever the other lamps show.
    const auto off = remoteStatusLamps(
        {.isListening = false, .anyConnected = true, .anyPaired = true, .isTrusted = [] { return true; }})[0];
    EXPECT_EQ(lineOf(off), (LampLine{"Stopped", VimoTheme::lowRed()}));
    EXPECT_EQ(off.detail, "Remote control is not running. Quit and open Vimo Link again.");
}

TEST(StatusLamps, AccessLampAsksTrustOnlyWhenNotSandboxed)
{
    const QString settingsText = "Allow control on the Remote control card, then confirm in the dialog.";
    const struct {
        bool sandboxed;
        bool trusted;
        int expectedTrustReads;
        LampLine expected;
        QString detail;
    } cases[] = {
        {false, true, 1, {"Allowed", VimoTheme::chargingGreen()}, "Mouse, keyboard and player control are allowed."},
        {false, false, 1, {"Needs permission", VimoTheme::orange()}, settingsText},
        {true, true, 0, {"Needs permission", VimoTheme::orange()}, settingsText},
        {true, false, 0, {"Needs permission", VimoTheme::orange()}, settingsText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sandboxed " << c.sandboxed << " trusted " << c.trusted);
        int reads = 0;
        const StatusLamp lamp = remoteStatusLamps({.isSandboxed = c.sandboxed, .isTrusted = [&] {
                                                       ++reads;
                                                       return c.trusted;
                                                   }})[1];
        EXPECT_EQ(lineOf(lamp), c.expected);
        EXPECT_EQ(lamp.detail, c.detail);
        EXPECT_EQ(reads, c.expectedTrustReads);
    }
}

TEST(StatusLamps, PhoneLampConnectedBeforePaired)
{
    const struct {
        bool connected;
        bool paired;
        VimoPalette palette;
        LampLine expected;
        const char* detail;
    } cases[] = {
        {true, true, VimoPalette::vimo, {"Connected", VimoTheme::chargingGreen()},
            "Your iPhone is connected and can control this Mac."},
        // A connected id without a listed phone still counts as connected.
        {true, false, VimoPalette::ocean, {"Connected", VimoTheme::chargingGreen()},
            "Your iPhone is connected and can control this Mac."},
        {false, true, VimoPalette::vimo, {"Paired, not connected", VimoTheme::violet()},
            "Open Vimo Link on your iPhone, on the same Wi-Fi as this Mac."},
        {false, true, VimoPalette::graphite,
            {"Paired, not connected", VimoTheme::dynamicColor(0xA9B4CC, VimoTheme::scaledHex(0xA9B4CC, 0.45))},
            "Open Vimo Link on your iPhone, on the same Wi-Fi as this Mac."},
        {false, false, VimoPalette::sunset, {"Not paired yet", VimoTheme::foregroundTertiary()},
            "Tap + and enter the code in Vimo Link on your iPhone."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "connected " << c.connected << " paired " << c.paired);
        const StatusLamp lamp = remoteStatusLamps({.anyConnected = c.connected,
            .anyPaired = c.paired,
            .isTrusted = [] { return true; },
            .palette = c.palette})[2];
        EXPECT_EQ(lineOf(lamp), c.expected);
        EXPECT_EQ(lamp.detail, c.detail);
    }
}

TEST(InputPermissionHint, SandboxFirstThenTrust)
{
    EXPECT_EQ(inputPermissionHint(true, true),
        "Mouse, keyboard and player control need the direct (non-App Store) version of Vimo Link for Mac.");
    EXPECT_EQ(inputPermissionHint(true, false), inputPermissionHint(true, true));
    EXPECT_EQ(
        inputPermissionHint(false, false), "Allow control on the Remote control card, then confirm in the dialog.");
    EXPECT_EQ(inputPermissionHint(false, true), std::nullopt);
}

// The fake stands in for the server in view tests, so it must keep the server's promises: lamps
// from the shared function, and change signals only on a real change.
TEST(FakeRemoteControlState, LampsFollowItsStateAndSignalsFireOnlyOnChange)
{
    test::FakeInputAccess input;
    input.sandboxed = true;
    test::FakeRemoteControlState state(input);
    QSignalSpy listening(&state, &RemoteControlState::isListeningChanged);
    QSignalSpy paired(&state, &RemoteControlState::pairedDevicesChanged);
    state.setListening(true);
    state.setListening(true);
    state.setPairedDevices({{"p1", "Phone", 1}});
    state.setPairedDevices({{"p1", "Phone", 1}});
    EXPECT_EQ(listening.count(), 1);
    EXPECT_EQ(paired.count(), 1);
    EXPECT_EQ(state.statusLamps(VimoPalette::vimo),
        remoteStatusLamps(
            {.isListening = true, .anyPaired = true, .isSandboxed = true, .isTrusted = [] { return true; }}));
    EXPECT_EQ(input.trustReads, 0);
}

} // namespace
} // namespace vimo
