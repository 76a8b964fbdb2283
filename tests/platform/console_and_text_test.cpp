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
    EXPECT_EQ(capture.lines(), (QStringList{QStringLiteral("🟡 [SYNC] CloudKit upload failed: offline"),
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
        EXPECT_EQ(localized(QStringView(c.format), c.arguments), QStringView(c.expected)) << QStringView(c.format).toString().toStdString();
    }
    EXPECT_EQ(localized(u"Preparing"), QStringLiteral("Preparing"));
}

} // namespace
} // namespace vimo
