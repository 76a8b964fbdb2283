#include "store/accessory_memory.h"
#include "tests/support/device_builder.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

constexpr TimePoint kStart = 700'000'000;

DeviceSnapshot accessory(
    TimePoint at, qint64 level, std::optional<QString> detail = std::nullopt, QString seenOn = QStringLiteral("Studio"))
{
    DeviceSnapshot reading = test::device(QStringLiteral("audio-aabbccddeeff"), at, level);
    reading.batteryState = level < 0 ? DeviceBatteryState::unknown : DeviceBatteryState::unplugged;
    reading.detail = std::move(detail);
    reading.seenOn = std::move(seenOn);
    return reading;
}

TEST(AccessoryMemory, AnUnreadableLevelIsBridgedBy1800SecondsAfterTheLastValidReading)
{
    const struct {
        double after;
        bool recalled;
    } cases[] = {{600, true}, {1'799.9, true}, {1'800, false}, {5'000, false}, {-60, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        AccessoryMemory memory;
        const DeviceSnapshot good = accessory(kStart, 70, QStringLiteral("Connected to Studio"));
        ASSERT_EQ(memory.remember(good, kStart), good);

        const DeviceSnapshot unread
            = accessory(kStart + c.after, -1, QStringLiteral("Connected to Den"), QStringLiteral("Den"));
        const DeviceSnapshot result = memory.remember(unread, kStart + c.after);
        if (c.recalled) {
            DeviceSnapshot expected = good; // its old time and detail, seen where it is now
            expected.seenOn = QStringLiteral("Den");
            EXPECT_EQ(result, expected);
        } else {
            EXPECT_EQ(result, unread);
        }
    }
}

TEST(AccessoryMemory, ARecalledReadingIsNotWrittenBack)
{
    AccessoryMemory memory;
    memory.remember(accessory(kStart, 70), kStart);
    EXPECT_EQ(memory.remember(accessory(kStart + 1'000, -1), kStart + 1'000).batteryLevel, 70);
    // Were the recall stored with a new time, this would still be bridged.
    EXPECT_EQ(memory.remember(accessory(kStart + 1'900, -1), kStart + 1'900).batteryLevel, -1);
    // Out-of-range levels count as unread too, and an unknown id has nothing to recall.
    EXPECT_EQ(memory.remember(accessory(kStart + 1'901, 101), kStart + 1'901).batteryLevel, 101);
    DeviceSnapshot stranger = accessory(kStart, -1);
    stranger.id = QStringLiteral("audio-other");
    EXPECT_EQ(memory.remember(stranger, kStart), stranger);
}

TEST(AccessoryMemory, ACaseLevelKeepsShowingFor21600Seconds)
{
    const struct {
        double after;
        std::optional<QString> detail;
        std::optional<QString> expected;
    } cases[] = {
        {60, QStringLiteral("L 80% \u2022 R 75%"), QStringLiteral("L 80% \u2022 R 75% \u2022 Case 40%")},
        {21'599, std::nullopt, QStringLiteral("Case 40%")},
        {21'600, QStringLiteral("Connected to Studio"), QStringLiteral("Connected to Studio")},
        {30'000, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        AccessoryMemory memory;
        memory.remember(accessory(kStart, 75, QStringLiteral("L 80% \u2022 R 75% \u2022 Case 40%")), kStart);
        const DeviceSnapshot later = accessory(kStart + c.after, 74, c.detail);
        EXPECT_EQ(memory.remember(later, kStart + c.after).detail, c.expected);
    }
}

TEST(AccessoryMemory, AFreshCaseLevelReplacesTheOldOne)
{
    AccessoryMemory memory;
    memory.remember(accessory(kStart, 75, QStringLiteral("Case 40%")), kStart);
    memory.remember(accessory(kStart + 100, 74, QStringLiteral("Case 55%")), kStart + 100);
    EXPECT_EQ(memory.remember(accessory(kStart + 200, 73), kStart + 200).detail, QStringLiteral("Case 55%"));

    EXPECT_EQ(memory.remember(accessory(kStart + 30'000, 60), kStart + 30'000).detail, std::nullopt);
    // A recalled reading carries the case text it was returned with.
    memory.remember(accessory(kStart + 30'010, 61, QStringLiteral("Case 30%")), kStart + 30'010);
    EXPECT_EQ(memory.remember(accessory(kStart + 30'020, -1), kStart + 30'020).detail, QStringLiteral("Case 30%"));
}

TEST(AccessoryMemory, RememberAllUsesOneTimeForEveryReading)
{
    AccessoryMemory memory;
    DeviceSnapshot buds = accessory(kStart, 50, QStringLiteral("Case 20%"));
    DeviceSnapshot speaker = accessory(kStart, 90);
    speaker.id = QStringLiteral("audio-speaker");
    EXPECT_EQ(memory.rememberAll({buds, speaker}, kStart), (DeviceList{buds, speaker}));

    buds.detail.reset();
    speaker.batteryLevel = -1;
    const DeviceList later = memory.rememberAll({buds, speaker}, kStart + 1'000);
    ASSERT_EQ(later.size(), 2);
    EXPECT_EQ(later[0].detail, QStringLiteral("Case 20%"));
    EXPECT_EQ(later[1].batteryLevel, 90);
}

TEST(AccessoryMemory, CaseLevelIsTheFirstCaseTextOfADetail)
{
    const struct {
        std::optional<QString> detail;
        std::optional<qint64> level;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("L 80% \u2022 R 75% \u2022 Case 60%"), 60},
        {QStringLiteral("Case 0% \u2022 Case 9%"), 0},
        {QStringLiteral("Case 250%"), 250},
        {QStringLiteral("case 60%"), std::nullopt},
        {QStringLiteral("Case %"), std::nullopt},
        {QStringLiteral("Case 99999999999999999999%"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(AccessoryMemory::caseLevel(c.detail), c.level);
    }
}

} // namespace
} // namespace vimo
