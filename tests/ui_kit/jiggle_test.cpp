#include "ui_kit/vimo_jiggle.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <limits>

namespace vimo {
namespace {

constexpr qreal kAngle = VimoJiggle::kAngle;

TEST(Jiggle, EachSeedSwingsAtOneOfThreePaces)
{
    const struct {
        qint64 seed;
        double seconds;
    } cases[] = {
        {0, 0.13},
        {1, 0.145},
        {2, 0.16},
        {3, 0.13},
        {4, 0.145},
        {-1, 0.115}, // the remainder keeps the seed's sign
        {std::numeric_limits<qint64>::min(), 0.1},
        {std::numeric_limits<qint64>::max(), 0.145},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(VimoJiggle::swingSeconds(c.seed), c.seconds) << c.seed;
        VimoJiggle jiggle(true, c.seed);
        jiggle.appear();
        ASSERT_NE(jiggle.runningAnimation(), nullptr);
        EXPECT_EQ(jiggle.runningAnimation()->duration(), 2 * int(std::lround(c.seconds * 1000))) << c.seed;
    }
}

TEST(Jiggle, AnInactiveCardStaysUpright)
{
    VimoJiggle jiggle(false, 7);
    jiggle.appear();
    EXPECT_EQ(jiggle.angle(), 0);
    EXPECT_FALSE(jiggle.phase());
    EXPECT_EQ(jiggle.runningAnimation(), nullptr);
}

TEST(Jiggle, AnActiveCardSwingsFromSideToSideWithoutEnd)
{
    VimoJiggle jiggle(true, 1); // 145 ms a swing
    EXPECT_DOUBLE_EQ(jiggle.angle(), -kAngle) << "shown tilted one way before the first toggle";
    QSignalSpy changes(&jiggle, &VimoJiggle::angleChanged);
    jiggle.appear();
    EXPECT_TRUE(jiggle.phase());
    QAbstractAnimation* swing = jiggle.runningAnimation();
    ASSERT_NE(swing, nullptr);

    const struct {
        int milliseconds;
        qreal angle;
    } samples[] = {
        {0, -kAngle},
        {72, 0},
        {145, kAngle},
        {217, 0},
        {290, -kAngle},
        {435, kAngle},
        {580, -kAngle},
        {145'000 + 145, kAngle},
    };
    for (const auto& sample : samples) {
        swing->setCurrentTime(sample.milliseconds);
        EXPECT_NEAR(jiggle.angle(), sample.angle, 0.03) << sample.milliseconds << " ms";
    }
    EXPECT_GT(changes.count(), 0);
    EXPECT_EQ(swing->state(), QAbstractAnimation::Running);
}

TEST(Jiggle, SwitchedOffItSettlesUprightAndStaysThere)
{
    VimoJiggle jiggle(true, 0);
    jiggle.appear();
    jiggle.runningAnimation()->setCurrentTime(130); // fully tilted
    ASSERT_NEAR(jiggle.angle(), kAngle, 1e-9);

    jiggle.setActive(false);
    EXPECT_FALSE(jiggle.phase());
    QAbstractAnimation* settle = jiggle.runningAnimation();
    ASSERT_NE(settle, nullptr);
    EXPECT_EQ(settle->duration(), VimoJiggle::kSettleMilliseconds);
    settle->setCurrentTime(VimoJiggle::kSettleMilliseconds / 2);
    EXPECT_GT(jiggle.angle(), 0);
    EXPECT_LT(jiggle.angle(), kAngle);
    settle->setCurrentTime(VimoJiggle::kSettleMilliseconds);
    EXPECT_EQ(jiggle.angle(), 0);
    EXPECT_EQ(jiggle.runningAnimation(), nullptr);
}

TEST(Jiggle, SwitchedOnAgainItTogglesThePhaseAndSwingsAgain)
{
    VimoJiggle jiggle(false, 2);
    jiggle.appear();
    jiggle.setActive(true);
    EXPECT_TRUE(jiggle.phase());
    QAbstractAnimation* swing = jiggle.runningAnimation();
    ASSERT_NE(swing, nullptr);
    swing->setCurrentTime(160);
    EXPECT_NEAR(jiggle.angle(), kAngle, 1e-9);
    swing->setCurrentTime(320);
    EXPECT_NEAR(jiggle.angle(), -kAngle, 1e-9);

    jiggle.setActive(true); // no change, no new toggle
    EXPECT_TRUE(jiggle.phase());
    EXPECT_EQ(jiggle.runningAnimation(), swing);
}

} // namespace
} // namespace vimo
