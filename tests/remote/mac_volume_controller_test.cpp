#include "remote/mac_volume_controller.h"
#include "tests/fakes/fake_output_volume.h"

#include <gtest/gtest.h>

#include <limits>

namespace vimo {
namespace {

struct LevelCase {
    float requested;
    float written;
};

class VolumeClampTest : public ::testing::TestWithParam<LevelCase> { };

TEST_P(VolumeClampTest, WritesTheLevelHeldToTheUnitRange)
{
    test::FakeOutputVolume output;
    MacVolumeController controller(output);
    EXPECT_TRUE(controller.setVolume(GetParam().requested));
    ASSERT_EQ(output.volumeWrites.size(), 1u);
    EXPECT_FLOAT_EQ(output.volumeWrites.front(), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Levels, VolumeClampTest,
    ::testing::Values(LevelCase{-0.2f, 0.0f}, LevelCase{1.7f, 1.0f},
        LevelCase{std::numeric_limits<float>::quiet_NaN(), 0.0f},
        LevelCase{-std::numeric_limits<float>::infinity(), 0.0f}, LevelCase{0.3f, 0.3f}, LevelCase{1.0f, 1.0f}));

TEST(MacVolumeControllerTest, ReadsTheDeviceAsItReports)
{
    test::FakeOutputVolume output;
    output.level = 1.5f;
    output.muted = true;
    MacVolumeController controller(output);
    EXPECT_EQ(controller.volume(), 1.5f);
    EXPECT_EQ(controller.isMuted(), true);

    // Every call asks again: a different device (or none) is followed at once.
    output.level = 0.25f;
    output.muted = false;
    EXPECT_EQ(controller.volume(), 0.25f);
    EXPECT_EQ(controller.isMuted(), false);
}

TEST(MacVolumeControllerTest, WithoutADeviceReadsNothingAndWritesFail)
{
    test::FakeOutputVolume output;
    output.hasDevice = false;
    MacVolumeController controller(output);
    EXPECT_EQ(controller.volume(), std::nullopt);
    EXPECT_EQ(controller.isMuted(), std::nullopt);
    EXPECT_FALSE(controller.setVolume(0.5f));
    EXPECT_FALSE(controller.setMuted(true));
}

TEST(MacVolumeControllerTest, ADeviceWithoutMuteControlStillHasAVolume)
{
    test::FakeOutputVolume output;
    output.muted = std::nullopt;
    MacVolumeController controller(output);
    EXPECT_EQ(controller.isMuted(), std::nullopt);
    EXPECT_FALSE(controller.setMuted(true));
    EXPECT_EQ(controller.volume(), 0.5f);
    EXPECT_TRUE(controller.setVolume(0.7f));
}

TEST(MacVolumeControllerTest, ARefusedWriteIsFalse)
{
    test::FakeOutputVolume output;
    output.acceptsWrites = false;
    MacVolumeController controller(output);
    EXPECT_FALSE(controller.setVolume(0.7f));
    EXPECT_FALSE(controller.setMuted(true));
}

} // namespace
} // namespace vimo
