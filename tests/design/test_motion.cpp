#include "design/Motion.h"
#include "design/Spring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(SpringTest, ResponseAndDampingFractionBecomeUnitMassConstants) {
    const Spring spring = Spring::fromResponse(0.44, 0.86);
    EXPECT_NEAR(spring.stiffness, std::pow(2 * std::numbers::pi / 0.44, 2), 1e-9);
    EXPECT_NEAR(spring.damping, 4 * std::numbers::pi * 0.86 / 0.44, 1e-9);
    EXPECT_EQ(spring.mass, 1);
    // And back: the undamped period is the response, the damping fraction is the one given.
    EXPECT_NEAR(2 * std::numbers::pi / spring.angularFrequency(), 0.44, 1e-12);
    EXPECT_NEAR(spring.dampingFraction(), 0.86, 1e-12);
}

TEST(SpringTest, MovesFromRestToOneAndSettles) {
    struct Case {
        double response, fraction;
    };
    for (const Case c :
         {Case{0.44, 0.86}, Case{0.3, 0.78}, Case{0.38, 0.58}, Case{0.5, 1.0}, Case{0.5, 1.6}}) {
        SCOPED_TRACE(c.fraction);
        const Spring spring = Spring::fromResponse(c.response, c.fraction);
        EXPECT_NEAR(spring.value(0), 0, 1e-12);
        EXPECT_NEAR(spring.velocity(0), 0, 1e-9);
        const double settle = spring.settlingTime();
        EXPECT_GT(settle, 0.1);
        EXPECT_LT(settle, 3.0);
        for (double t = settle; t < settle + 2; t += 0.01)
            EXPECT_NEAR(spring.value(t), 1, 0.001);
        EXPECT_GT(std::abs(spring.value(settle - 0.002) - 1), 0.0009);
        // Velocity is the value's rate of change.
        const double t = settle / 4, h = 1e-6;
        EXPECT_NEAR(spring.velocity(t), (spring.value(t + h) - spring.value(t - h)) / (2 * h), 1e-4);
        // Only an underdamped spring goes past its target.
        double highest = 0;
        for (double u = 0; u < settle; u += 0.001)
            highest = std::max(highest, spring.value(u));
        if (c.fraction < 1)
            EXPECT_GT(highest, 1.0);
        else
            EXPECT_LE(highest, 1.0 + 1e-9);
    }
}

TEST(SpringTest, TheEasingCurveFollowsTheMotion) {
    const Spring spring = Spring::fromResponse(0.38, 0.58);
    const QEasingCurve curve = spring.easingCurve();
    const double duration = spring.settlingTime();
    EXPECT_EQ(curve.valueForProgress(0), 0);
    EXPECT_EQ(curve.valueForProgress(1), 1);
    for (double p = 0.01; p < 1; p += 0.01)
        EXPECT_NEAR(curve.valueForProgress(p), spring.value(p * duration), 1e-9) << p;
    // One curve per spring, and copies keep it.
    EXPECT_EQ(Spring::fromResponse(0.38, 0.58).easingCurve(), curve);
    EXPECT_NE(Spring::fromResponse(0.44, 0.86).easingCurve(), curve);
    const QEasingCurve copy = curve;
    EXPECT_NEAR(copy.valueForProgress(0.2), spring.value(0.2 * duration), 1e-9);
}

TEST(MotionTest, ThePresets) {
    Motion* motion = Motion::instance();

    const AnimationPreset* smooth = motion->smooth();
    EXPECT_TRUE(smooth->isSpring());
    EXPECT_EQ(smooth->response(), 0.44);
    EXPECT_EQ(smooth->dampingFraction(), 0.86);
    EXPECT_NEAR(smooth->stiffness(), Spring::fromResponse(0.44, 0.86).stiffness, 1e-12);
    EXPECT_NEAR(smooth->duration(), Spring::fromResponse(0.44, 0.86).settlingTime() * 1000, 1);
    EXPECT_FALSE(smooth->repeatsForever());

    const AnimationPreset* fade = motion->fade();
    EXPECT_FALSE(fade->isSpring());
    EXPECT_EQ(fade->duration(), 180);
    EXPECT_FALSE(fade->repeatsForever());
    // Ease-out: fast at first, gentle at the end.
    EXPECT_GT(fade->easing().valueForProgress(0.5), 0.6);
    EXPECT_NEAR(fade->easing().valueForProgress(1), 1, 1e-9);

    const AnimationPreset* loop = motion->loop();
    EXPECT_EQ(loop->duration(), 1100);
    EXPECT_TRUE(loop->repeatsForever());
    EXPECT_NEAR(loop->easing().valueForProgress(0.3), 0.3, 1e-9);
}

TEST(MotionTest, ReduceMotionDampsEffects) {
    Motion* motion = Motion::instance();
    ASSERT_FALSE(Motion::crtLayout());
    ASSERT_FALSE(Motion::crtInterlaceSafe());
    int changes = 0;
    const auto connection = QObject::connect(motion, &Motion::dampingChanged, [&changes] { ++changes; });
    EXPECT_FALSE(motion->damped());
    motion->setReduceMotion(true);
    EXPECT_TRUE(motion->damped());
    motion->setReduceMotion(true);
    motion->setReduceMotion(false);
    EXPECT_FALSE(motion->damped());
    EXPECT_EQ(changes, 2);
    QObject::disconnect(connection);
}

} // namespace
