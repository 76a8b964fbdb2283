#include "remote/remote_card_model.h"

#include "platform/input_trust/input_consent_file.h"
#include "remote/input_access.h"
#include "tests/fakes/fake_input_access.h"
#include "tests/fakes/fake_remote_control_state.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/paired_phones.h"
#include "ui_kit/tints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vimo {
namespace {

using test::phones;

RemoteCardInputs inputs(int phoneCount, bool allowed)
{
    RemoteCardInputs in;
    in.isListening = true;
    in.pairedDevices = phones(phoneCount);
    in.inputReady = allowed;
    return in;
}

TEST(RemoteCardModel, RowsLimitAndPlusCount)
{
    const struct {
        int phones;
        bool allowed;
        int rows;
        std::optional<QString> more;
        bool pairButton;
    } cases[] = {
        {0, true, 0, std::nullopt, true},
        {0, false, 0, std::nullopt, true},
        {1, true, 1, std::nullopt, false},
        {1, false, 1, std::nullopt, false}, // exactly the limit: no count
        {2, true, 2, std::nullopt, false},
        {2, false, 1, "+1", false},
        {4, true, 2, "+2", false},
        {4, false, 1, "+3", false},
        {1000, true, 2, "+998", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.phones << " phones, allowed " << c.allowed);
        const RemoteCardModel model(inputs(c.phones, c.allowed));
        EXPECT_EQ(model.rows().size(), c.rows);
        EXPECT_EQ(model.moreText(), c.more);
        EXPECT_EQ(model.showsPairButton(), c.pairButton);
        EXPECT_EQ(model.visibleRowLimit(), c.allowed ? 2 : 1);
        EXPECT_EQ(model.pairButtonSize(), c.allowed ? 96 : 72);
        EXPECT_EQ(model.showsAccessibilityRow(), !c.allowed);
    }
}

TEST(RemoteCardModel, RowsKeepStoredOrderAndConnection)
{
    RemoteCardInputs in = inputs(3, true);
    in.connectedDeviceIDs = {"p2", "p3"};
    const RemoteCardModel model(in);
    EXPECT_EQ(model.rows(), (QList<PairedPhoneRow>{{"p1", "Phone 1", false}, {"p2", "Phone 2", true}}));
    // Two connected: the header names the first in stored order, not in set order.
    EXPECT_EQ(model.connectedName(), "Phone 2");
    EXPECT_EQ(model.connectedLine(), "Connected: Phone 2");

    in.connectedDeviceIDs = {"unknown-id"};
    EXPECT_EQ(RemoteCardModel(in).connectedName(), std::nullopt);
    EXPECT_EQ(RemoteCardModel(in).connectedLine(), std::nullopt);
}

// Under the title: why the last pairing window stopped (until a new one opens), else the
// connected phone.
TEST(RemoteCardModel, HeaderLineSaysWhyPairingStoppedBeforeNamingTheConnectedPhone)
{
    using Line = RemoteCardModel::HeaderLine;
    const struct {
        const char* name;
        bool attemptsSpent;
        QSet<QString> connected;
        std::optional<Line> line;
    } cases[] = {
        {"nothing to say", false, {}, std::nullopt},
        {"a phone connected", false, {"p1"}, Line{"Connected: Phone 1", false}},
        {"attempts spent", true, {}, Line{"Pairing stopped after too many attempts", true}},
        {"attempts spent while a phone is connected", true, {"p1"},
            Line{"Pairing stopped after too many attempts", true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteCardInputs in = inputs(2, true);
        in.pairingAttemptsSpent = c.attemptsSpent;
        in.connectedDeviceIDs = c.connected;
        EXPECT_EQ(RemoteCardModel(in).headerLine(), c.line);
    }

    test::FakeInputAccess input;
    test::FakeRemoteControlState remote(input);
    test::FakeUserDefaultsDomains domains;
    remote.setPairingAttemptsSpent(true);
    EXPECT_TRUE(RemoteCardInputs::read(remote, input, domains).pairingAttemptsSpent);
}

TEST(RemoteCardModel, CardStyleFromTheStoredText)
{
    const struct {
        std::optional<QString> raw;
        CardStyle expected;
    } cases[] = {
        {std::nullopt, CardStyle::glass},
        {"glass", CardStyle::glass},
        {"soft", CardStyle::soft},
        {"outline", CardStyle::outline},
        {"Outline", CardStyle::glass},
        {"", CardStyle::glass},
    };
    for (const auto& c : cases) {
        RemoteCardInputs in;
        in.cardStyleRaw = c.raw;
        EXPECT_EQ(RemoteCardModel(in).cardStyle(), c.expected) << c.raw.value_or("(none)").toStdString();
    }
}

TEST(RemoteCardModel, PhoneTintPerPalette)
{
    const struct {
        VimoPalette palette;
        quint32 dark;
        quint32 light;
    } cases[] = {
        {VimoPalette::vimo, 0x4F8BFF, 0x2563EB},
        {VimoPalette::sunset, 0xFF7A59, 0xCC6147},
        {VimoPalette::ocean, 0x2F80FF, 0x225EBC},
        {VimoPalette::neon, 0x00D4FF, 0x0098B7},
        {VimoPalette::pastel, 0x8FB8FF, 0x58729E},
        {VimoPalette::graphite, 0xA9B4CC, 0x4C515B},
    };
    for (const auto& c : cases) {
        RemoteCardInputs in;
        in.palette = c.palette;
        const RemoteCardModel model(in);
        EXPECT_EQ(model.phoneTint(), VimoTheme::dynamicColor(c.dark, c.light)) << toString(c.palette).toStdString();
        EXPECT_NE(model.phoneTint(), VimoTheme::blue());
        EXPECT_EQ(model.accent(), VimoTheme::accent(c.palette));
    }
}

TEST(RemoteCardModel, FlippedOnlyWithCodeAndExpiry)
{
    const struct {
        std::optional<QString> code;
        std::optional<TimePoint> expiry;
        bool flipped;
    } cases[] = {
        {"ABCD2345", 100.0, true},
        {"ABCD2345", std::nullopt, false},
        {std::nullopt, 100.0, false},
        {std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        RemoteCardInputs in;
        in.pairingCode = c.code;
        in.pairingExpiresAt = c.expiry;
        const RemoteCardModel model(in);
        EXPECT_EQ(model.isFlipped(), c.flipped);
        EXPECT_EQ(model.displayedCode().has_value(), c.flipped);
        EXPECT_EQ(model.countdownText(0).has_value(), c.flipped);
    }
}

TEST(RemoteCardModel, DisplayCodeDashOnlyForEightCharacters)
{
    const struct {
        QString code;
        QString shown;
    } cases[] = {
        {"ABCD2345", "ABCD-2345"},
        {"", ""},
        {"ABCD234", "ABCD234"},
        {"ABCD23456", "ABCD23456"},
        {"A", "A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoteCardModel::displayCode(c.code), c.shown) << c.code.toStdString();
}

TEST(RemoteCardModel, LinkCarriesTheCodeAsStored)
{
    RemoteCardInputs in;
    in.pairingCode = "abCD2345";
    in.pairingExpiresAt = 10.0;
    EXPECT_EQ(RemoteCardModel(in).pairingLinkText(), "vimolink://pair?c=abCD2345");
    EXPECT_EQ(RemoteCardModel(in).displayedCode(), "abCD-2345");
}

TEST(RemoteCardModel, CountdownTruncatesTowardZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        TimePoint expiry;
        TimePoint now;
        qint64 seconds;
    } cases[] = {
        {1000, 880, 120},
        {1000, 880.4, 119},
        {1000, 999.9, 0},
        {1000, 1000, 0},
        {1000, 1000.5, 0}, // -0.5 truncates to 0, not -1
        {1000, 1300, 0},
        {std::nan(""), 0, 0},
        {-inf, 0, 0},
        {inf, 0, std::numeric_limits<qint64>::max()},
        {1e300, 0, std::numeric_limits<qint64>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoteCardModel::secondsLeft(c.expiry, c.now), c.seconds) << c.expiry << " at " << c.now;

    RemoteCardInputs in;
    in.pairingCode = "ABCD2345";
    in.pairingExpiresAt = 1000.0;
    EXPECT_EQ(RemoteCardModel(in).countdownText(942.7), "Enter on iPhone · 57s");
}

TEST(RemoteCardModel, ReadAsksTheServerTheInputAndTheDefaults)
{
    test::FakeInputAccess input;
    input.trusted = false;
    test::FakeRemoteControlState remote(input);
    remote.setListening(true);
    remote.setPairedDevices(phones(1));
    test::FakeUserDefaultsDomains domains;
    domains.standard().setValue(QString::fromLatin1(kPaletteKey), QStringLiteral("ocean"));
    domains.standard().setValue(QString::fromLatin1(kCardStyleKey), QStringLiteral("soft"));

    const RemoteCardModel model(RemoteCardInputs::read(remote, input, domains));
    EXPECT_EQ(model.cardStyle(), CardStyle::soft);
    EXPECT_EQ(model.accent(), VimoTheme::accent(VimoPalette::ocean));
    EXPECT_FALSE(model.allowed());
    EXPECT_TRUE(model.showsAccessibilityButton());
    EXPECT_EQ(model.permissionHint(), "Allow control on the Remote control card, then confirm in the dialog.");
    ASSERT_EQ(model.lamps().size(), 3u);
    EXPECT_EQ(model.lamps()[2].color, purpleTint(VimoPalette::ocean));
    EXPECT_EQ(model.lampTooltip(model.lamps()[1]), "Mac control: Needs permission");
    EXPECT_EQ(model.lampTooltip(model.lamps()[2]), "iPhone: Paired, not connected");

    // Once allowed, the lamp says how to take it back.
    input.trusted = true;
    const RemoteCardModel allowed(RemoteCardInputs::read(remote, input, domains));
    EXPECT_EQ(allowed.lampTooltip(allowed.lamps()[1]),
        "Mac control: Allowed\nTo take this back, delete the file " + InputConsentFile::defaultPath() + ".");
    EXPECT_EQ(allowed.lampTooltip(allowed.lamps()[0]), "Local network: Listening");
    input.trusted = false;

    input.sandboxed = true;
    const RemoteCardModel sandboxed(RemoteCardInputs::read(remote, input, domains));
    EXPECT_FALSE(sandboxed.showsAccessibilityButton());
    EXPECT_EQ(sandboxed.permissionHint(),
        "Mouse, keyboard and player control need the direct (non-App Store) version of Vimo Link for Mac.");
}

// Control is allowed in our own dialog: no text sends the user to settings this computer does not
// have, wherever it shows (the card, the "access" lamp, the phone's hint).
TEST(RemoteCardModel, AllowControlTextsDescribeThisComputer)
{
    test::FakeInputAccess input;
    input.trusted = false;
    test::FakeRemoteControlState remote(input);
    test::FakeUserDefaultsDomains domains;
    const RemoteCardModel model(RemoteCardInputs::read(remote, input, domains));
    ASSERT_TRUE(model.showsAccessibilityRow());
    const QString texts[] = {model.permissionHint(), model.lamps()[1].detail, RemoteCardModel::allowControlHelp(),
        inputPermissionHint(false, false).value_or(QString())};
    for (const QString& text : texts) {
        for (const char* foreign : {"System Settings", "Privacy", "Applications", "quit", "“+”"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(foreign), Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_TRUE(text.contains(u"dialog")) << text.toStdString();
    }
}

} // namespace
} // namespace vimo
