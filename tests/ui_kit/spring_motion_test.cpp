#include "ui_kit/spring_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vimo {
namespace {

// Steps the oscillator's equation numerically, as an independent check of the closed form.
double integrated(double response, double damping, double from, double to, double seconds)
{
    const double w = 2 * std::numbers::pi / response;
    double x = from - to;
    double v = 0;
    const double dt = 1e-5;
    for (double t = 0; t < seconds; t += dt) {
        const double a = -2 * damping * w * v - w * w * x;
        v += a * dt;
        x += v * dt;
    }
    return to + x;
}

TEST(SpringMotion, FollowsTheDampedOscillator)
{
    for (double damping : {0.82, 1.0, 1.6}) {
        SpringMotion spring(0.55, damping, 0);
        spring.retarget(180, 10);
        for (double t : {0.0, 0.05, 0.15, 0.3, 0.6, 1.2}) {
            SCOPED_TRACE(testing::Message() << "damping " << damping << " t " << t);
            EXPECT_NEAR(spring.position(10 + t), integrated(0.55, damping, 0, 180, t), 0.05);
        }
    }
}

TEST(SpringMotion, UnderdampedOvershootsThenSettles)
{
    SpringMotion spring(0.55, 0.82, 0);
    spring.retarget(180, 0);
    double peak = 0;
    for (double t = 0; t < 1.5; t += 0.01)
        peak = std::max(peak, spring.position(t));
    EXPECT_GT(peak, 180);
    EXPECT_LT(peak, 185); // damping 0.82 overshoots by about 1 %
    EXPECT_FALSE(spring.isSettled(0.3));
    EXPECT_TRUE(spring.isSettled(3));
    EXPECT_NEAR(spring.position(3), 180, 1e-3);
}

TEST(SpringMotion, RetargetMidFlightKeepsPositionAndVelocity)
{
    SpringMotion spring(0.55, 0.82, 0);
    spring.retarget(180, 0);
    const double before = spring.position(0.2);
    const double speed = spring.velocity(0.2);
    ASSERT_GT(speed, 0);
    spring.retarget(0, 0.2);
    EXPECT_DOUBLE_EQ(spring.position(0.2), before);
    EXPECT_NEAR(spring.velocity(0.2), speed, 1e-9);
    // It keeps going forward a moment, then turns back and comes to rest at the new target.
    EXPECT_GT(spring.position(0.21), before);
    EXPECT_NEAR(spring.position(4), 0, 1e-3);
}

TEST(SpringMotion, ResetJumpsToRest)
{
    SpringMotion spring(0.55, 0.82, 0);
    spring.retarget(180, 0);
    spring.reset(180);
    EXPECT_EQ(spring.position(0.1), 180);
    EXPECT_EQ(spring.velocity(0.1), 0);
    EXPECT_TRUE(spring.isSettled(0.1));
}

} // namespace
} // namespace vimo
