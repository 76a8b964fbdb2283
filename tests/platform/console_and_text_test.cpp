#include "platform/console/console.h"
#include "platform/text/localized.h"
#include "tests/fakes/console_capture.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

TEST(Console, LinesCarryTheMarkAndTheUpperCasedArea)
{
    test::ConsoleCapture capture;
    console::warning("sync", QStringLiteral("CloudKit upload failed: offline"));
    console::error("persistence", QStringLiteral("Failed to save devices: full"));
    EXPECT_EQ(capture.lines(),
        (QStringList{QStringLiteral("🟡 [SYNC] CloudKit upload failed: offline"),
            QStringLiteral("🔴 [PERSISTENCE] Failed to save devices: full")}));
}

TEST(Console, CaptureEndsWithItsScope)
{
    test::ConsoleCapture outer;
    {
        test::ConsoleCapture inner;
        console::error("widget", QStringLiteral("inside"));
        EXPECT_EQ(inner.lines().size(), 1);
    }
    console::error("widget", QStringLiteral("outside"));
    EXPECT_EQ(outer.lines(), QStringList{QStringLiteral("🔴 [WIDGET] outside")});
}

// A name from another device reaches the terminal as text: nothing in it can set the title, clear
// the screen, ring, or start a line of its own. Printable text of any script is kept as it is.
TEST(Console, ControlCharactersArePrintedEscaped)
{
    const struct {
        const char16_t* message;
        const char16_t* printed;
    } cases[] = {
        {u"Name \x1b]0;pwned\x07 set the title", u"Name \\x1B]0;pwned\\x07 set the title"},
        {u"\x1b[2J\x1b[Hcleared", u"\\x1B[2J\\x1B[Hcleared"},
        {u"Phone\n🔴 [SYNC] forged", u"Phone\\x0A🔴 [SYNC] forged"},
        {u"Phone\r\t\x7f", u"Phone\\x0D\\x09\\x7F"},
        {u"C1 \u009b31m and \u0085", u"C1 \\x9B31m and \\x85"},
        {u"Anna\u202e enohp", u"Anna\\u202E enohp"},
        {u"Annas iPhone 🔋 電池 Батарея é", u"Annas iPhone 🔋 電池 Батарея é"},
        {u"already \\x1B written out", u"already \\x1B written out"},
    };
    for (const auto& c : cases) {
        test::ConsoleCapture capture;
        console::warning("sync", QString::fromUtf16(c.message));
        EXPECT_EQ(capture.lines(), QStringList{QStringLiteral("🟡 [SYNC] ") + QString::fromUtf16(c.printed)})
            << QString::fromUtf16(c.printed).toStdString();
    }
}

TEST(Localized, SubstitutesArgumentsInOrder)
{
    struct Case {
        const char16_t* format;
        std::initializer_list<TextArgument> arguments;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"Synced • %lld devices", {3}, u"Synced • 3 devices"},
        {u"Connected to %@", {"MacBook Air"}, u"Connected to MacBook Air"},
        {u"%lldm ago", {qint64(-9'000'000'000LL)}, u"-9000000000m ago"},
        {u"%@ has %lld%% left", {"iPhone", 15}, u"iPhone has 15% left"},
        {u"no arguments %@", {}, u"no arguments "},
        {u"100%", {}, u"100%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localized(QStringView(c.format), c.arguments), QStringView(c.expected))
            << QStringView(c.format).toString().toStdString();
    }
    EXPECT_EQ(localized(u"Preparing"), QStringLiteral("Preparing"));
}

} // namespace
} // namespace vimo
