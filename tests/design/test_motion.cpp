/*
 * Checks the spring mathematics and the motion presets built on it. The Spring tests go from
 * response and damping fraction to physical constants, then to position over time, then to an
 * easing curve that replays the motion over progress 0 to 1. The Motion tests hold the spring
 * presets against a Spring built from the same two numbers, and check entrance delays and the
 * Reduce Motion switch. Motion::instance() is shared, so a test that changes it must put it back.
 */
#include "design/Motion.h"
#include "design/Spring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(SpringTest, ResponseAndDampingFractionBecomeUnitMassConstants) {
    const Spring spring = Spring::fromResponse(0.44, 0.86);
    // With mass 1, stiffness is the squared angular frequency: 2 * pi / 0.44 is about 14.28, so
    // stiffness is about 203.9 and damping, 2 * 0.86 * 14.28, about 24.56.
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
        // The settling time is pinned from both sides: after it the value stays within 0.001 of 1,
        // while 2 ms earlier it is still more than 0.0009 away, so the time is no longer than
        // needed.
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
    // At the settling time the spring itself is only within 0.001 of 1, so the curve has to land
    // on exactly 1, or an animation would end slightly off its target.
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

    // The underscore keeps this local type from hiding Spring, which the loop body uses.
    struct Spring_ {
        const char* name;
        const AnimationPreset* preset;
        double response, fraction;
    };
    for (const Spring_& c :
         {Spring_{"snappy", motion->snappy(), 0.3, 0.78}, Spring_{"smooth", motion->smooth(), 0.44, 0.86},
          Spring_{"gentle", motion->gentle(), 0.58, 0.9}, Spring_{"bouncy", motion->bouncy(), 0.38, 0.58},
          Spring_{"tilt", motion->tilt(), 0.25, 0.7}}) {
        SCOPED_TRACE(c.name);
        const Spring expected = Spring::fromResponse(c.response, c.fraction);
        EXPECT_TRUE(c.preset->isSpring());
        EXPECT_EQ(c.preset->response(), c.response);
        EXPECT_EQ(c.preset->dampingFraction(), c.fraction);
        EXPECT_EQ(c.preset->stiffness(), expected.stiffness);
        EXPECT_EQ(c.preset->damping(), expected.damping);
        // Presets count in milliseconds, springs in seconds; the tolerance of 1 leaves room for
        // whole milliseconds.
        EXPECT_NEAR(c.preset->duration(), expected.settlingTime() * 1000, 1);
        EXPECT_FALSE(c.preset->repeatsForever());
        // The curve is the spring's own motion over the duration.
        for (const double p : {0.1, 0.3, 0.6})
            EXPECT_NEAR(c.preset->easing().valueForProgress(p), expected.value(p * expected.settlingTime()),
                        1e-9);
    }
    // Each spring its own curve.
    EXPECT_NE(motion->snappy()->easing(), motion->bouncy()->easing());
    EXPECT_NE(motion->smooth()->easing(), motion->gentle()->easing());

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

TEST(MotionTest, EntranceDelaysGrowPerPlaceUpToTheFifteenthItem) {
    struct Case {
        int index, delay;
    };
    // Each place adds 35 up to index 14, the fifteenth item, at 14 * 35 = 490; later items share
    // that delay, and a negative index gets 0.
    for (const Case c :
         {Case{0, 0}, Case{1, 35}, Case{5, 175}, Case{14, 490}, Case{15, 490}, Case{100, 490}, Case{-3, 0}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Motion::entranceDelay(c.index), c.delay);
    }
}

TEST(MotionTest, ReduceMotionDampsEffects) {
    Motion* motion = Motion::instance();
    // Below, damped() is expected to follow Reduce Motion alone, so neither CRT setting may be on.
    ASSERT_FALSE(Motion::crtLayout());
    ASSERT_FALSE(Motion::crtInterlaceSafe());
    int changes = 0;
    const auto connection = QObject::connect(motion, &Motion::dampingChanged, [&changes] { ++changes; });
    EXPECT_FALSE(motion->damped());
    motion->setReduceMotion(true);
    EXPECT_TRUE(motion->damped());
    // Setting the same value again emits nothing: on, on, off makes two changes, not three.
    motion->setReduceMotion(true);
    motion->setReduceMotion(false);
    EXPECT_FALSE(motion->damped());
    EXPECT_EQ(changes, 2);
    // The lambda writes to a local of this test, so it must not stay connected to the shared
    // object after the return.
    QObject::disconnect(connection);
}

} // namespace
