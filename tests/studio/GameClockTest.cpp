/*
 * Tests the pausable game clock against a fake clock, then the maths helpers and the spring used
 * for motion. The game clock is static state: the fixture starts it anew for each test and resumes
 * it afterwards, so a pause cannot leak into the next one. The spring tests compare UpdateSpring
 * with the same steps written out by hand, and check that it stops at its target.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "studio/hxGameClock.h"
#include "studio/hxMotion.h"

#include <cmath>

namespace {

class GameClock : public ::testing::Test {
protected:
    void SetUp() override { hxGameClock::Start(); }
    void TearDown() override { hxGameClock::Resume(); }
    // Declared before the scoped clock that refers to it, and both exist before SetUp runs, so
    // Start takes its zero from the fake time.
    platform::FakeClock clock{5000};
    platform::ScopedClock scoped{clock};
};

TEST_F(GameClock, PauseFreezesGameTimeAndResumeLagsBehind)
{
    clock.Advance(2000);
    EXPECT_DOUBLE_EQ(GetClockTime(), 2.0);
    EXPECT_DOUBLE_EQ(GetGameTime(), 2.0);
    hxGameClock::Pause();
    clock.Advance(3000);
    hxGameClock::Pause(); // a second pause keeps the first
    clock.Advance(2000);
    EXPECT_TRUE(hxGameClock::IsPaused());
    EXPECT_DOUBLE_EQ(GetGameTime(), 2.0);
    EXPECT_DOUBLE_EQ(GetClockTime(), 7.0);
    hxGameClock::Resume();
    EXPECT_DOUBLE_EQ(GetGameTime(), 2.0);
    clock.Advance(1000);
    EXPECT_DOUBLE_EQ(GetGameTime(), 3.0);
    // The lag is the whole paused time, 3 s + 2 s, since the second Pause did not restart it.
    EXPECT_DOUBLE_EQ(GetClockTime() - GetGameTime(), 5.0);
    hxGameClock::Resume(); // resuming a running clock changes nothing
    EXPECT_DOUBLE_EQ(GetGameTime(), 3.0);
}

TEST(Motion, AnglesAndRoots)
{
    const float pi = 3.14159265f;
    EXPECT_FLOAT_EQ(WrapAngle(pi), pi);
    // The range is open at -pi and closed at pi, so both ends give pi.
    EXPECT_FLOAT_EQ(WrapAngle(-pi), pi);
    EXPECT_NEAR(WrapAngle(1.5f * pi), -0.5f * pi, 1e-5f);
    // More than one turn has to come off: 5 pi + 0.25 less 6 pi is -pi + 0.25.
    EXPECT_NEAR(WrapAngle(5.0f * pi + 0.25f), -pi + 0.25f, 1e-4f);
    // Angles here run upwards from 0 rather than being signed, so straight down the y axis is 1.5
    // pi, not -0.5 pi. The zero vector gives half pi.
    EXPECT_NEAR(GetVectorAngle(0.0f, -1.0f), 1.5f * pi, 1e-5f);
    EXPECT_NEAR(GetVectorAngle(0.0f, 0.0f), 0.5f * pi, 1e-5f);
    EXPECT_NEAR(GetVectorAngle(-1.0f, 0.0f), pi, 1e-5f);
    float x1 = 0, x2 = 0;
    ASSERT_TRUE(SolveQuadratic(1, -3, 2, &x1, &x2));
    // The larger root comes first. Below, a negative discriminant is refused, and so is a zero
    // leading coefficient, although 2x + 1 = 0 has a root.
    EXPECT_FLOAT_EQ(x1, 2.0f);
    EXPECT_FLOAT_EQ(x2, 1.0f);
    EXPECT_FALSE(SolveQuadratic(1, 0, 1, &x1, &x2));
    EXPECT_FALSE(SolveQuadratic(0, 2, 1, &x1, &x2));
}

TEST(Motion, NormaliseAndEase)
{
    float v[3] = {3, 0, 4};
    EXPECT_FLOAT_EQ(NormalizeVector3(v), 5.0f);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    float tiny[3] = {3e-4f, 0, 4e-4f};
    EXPECT_NEAR(NormalizeVector3(tiny), 5e-4f, 1e-9f);
    EXPECT_NEAR(tiny[2], 0.8f, 1e-6f);
    float zero[3] = {0, 0, 0};
    EXPECT_EQ(NormalizeVector3(zero), 0.0f);
    for (float (*ease)(float) : {&SmootherStep, &CosineEase, &QuinticEase}) {
        EXPECT_NEAR(ease(0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(ease(1.0f), 1.0f, 1e-6f);
        EXPECT_NEAR(ease(0.5f), 0.5f, 1e-6f);
    }
}

TEST(Motion, SpringAdvancesAtMostATenthInSmallSteps)
{
    hxSpring a, b;
    InitSpring(a);
    a.target = 1.0f;
    // Stopping at the target would make the spring differ from the plain steps below.
    a.stopAtTarget = false;
    b = a;
    // Of the 0.35 s only 0.1 s is simulated, which is the ten steps of the loop below.
    UpdateSpring(a, 0.35f);
    // The same semi-implicit steps of 0.01 s written out.
    float delta = b.position - b.target;
    for (int i = 0; i < 10; ++i) {
        b.velocity += (-b.k * delta - b.d * b.velocity) * 0.01f;
        b.position += b.velocity * 0.01f;
        delta = b.position - b.target;
    }
    EXPECT_NEAR(a.position, b.position, 1e-6f);
    EXPECT_NEAR(a.velocity, b.velocity, 1e-5f);
    hxSpring c;
    InitSpring(c);
    c.target = 1.0f;
    c.stopAtTarget = false;
    UpdateSpring(c, 0.1f);
    EXPECT_FLOAT_EQ(a.position, c.position);
}

TEST(Motion, SpringNeverOvershootsItsTarget)
{
    hxSpring s;
    InitSpring(s);
    s.k = 2000.0f;
    s.d = 0.0f; // undamped: it would swing far past the target
    s.target = 1.0f;
    bool reached = false;
    for (int i = 0; i < 100 && !reached; ++i) {
        UpdateSpring(s, 0.05f);
        ASSERT_LE(s.position, 1.0f);
        // Exact equality is meant: the spring is set onto the target when it gets there, and its
        // velocity is cleared.
        reached = s.position == 1.0f;
    }
    EXPECT_TRUE(reached);
    EXPECT_EQ(s.velocity, 0.0f);
    UpdateSpring(s, 0.0f);
    EXPECT_EQ(s.position, 1.0f);
}

} // namespace
