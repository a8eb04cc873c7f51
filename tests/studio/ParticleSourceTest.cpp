#include "studio/hxParticleSim.h"
#include "studio/hxRopeSim.h"

#include "platform/Random.h"

#include <gtest/gtest.h>

namespace {

hxParticleSim SteadySource()
{
    hxParticleSim sim;
    sim.params.birthSpeed = 10;
    sim.params.tMin = sim.params.tMax = 1;
    return sim;
}

TEST(ParticleSim, RateAndLifetimeKeepASteadyCount)
{
    platform::SRand(1);
    hxParticleSim sim = SteadySource();
    for (double t = 1; t < 20; t += 1.0 / 30) {
        sim.RemoveExpired(t);
        sim.Emit(t);
    }
    EXPECT_GE(sim.particles.size(), 9u);
    EXPECT_LE(sim.particles.size(), 11u);
}

TEST(ParticleSim, LagLimitBoundsTheCatchUp)
{
    hxParticleSim sim = SteadySource();
    sim.RemoveExpired(1);
    sim.Emit(1);
    sim.particles.clear();
    // Thirty seconds without a draw: one lifetime's worth at most.
    sim.RemoveExpired(31);
    sim.Emit(31);
    EXPECT_LE(sim.particles.size(), 10u);
    EXPECT_GE(sim.particles.size(), 9u);
    // No time passed (a paused game): nobody is born.
    const size_t before = sim.particles.size();
    sim.Emit(31);
    EXPECT_EQ(sim.particles.size(), before);

    hxParticleSim slow;
    slow.params.birthSpeed = 0.5f;
    slow.params.tMax = 1;
    slow.Emit(1);
    slow.Emit(100);
    EXPECT_NEAR(100 - slow.clock, 0, 2.0 + 1e-6); // lag of at most 2 s was caught up
}

TEST(ParticleSim, StartDelayHoldsBackTheFirstEmission)
{
    hxParticleSim sim = SteadySource();
    sim.countdown = 1.5;
    sim.Emit(10);
    sim.Emit(11);
    EXPECT_TRUE(sim.particles.empty());
    sim.Emit(12);
    EXPECT_FALSE(sim.particles.empty());
}

TEST(ParticleSim, PrewarmShowsThirteenSecondsOfAges)
{
    hxParticleSim sim;
    sim.params.birthSpeed = 2;
    sim.params.tMin = sim.params.tMax = 20;
    sim.Prewarm(100);
    double oldest = 100;
    for (const hxParticle& p : sim.particles)
        oldest = std::min(oldest, p.birthTime);
    EXPECT_GE(100 - oldest, 12.5);
    EXPECT_LE(100 - oldest, 13.1);
}

TEST(ParticleSim, SizeCurveAndColourKeys)
{
    hxParticleSim sim;
    sim.params.sizeMin = 10;
    sim.params.sizeMiddle = 40;
    sim.params.sizeMax = 0;
    sim.params.opaque = 0.5f;
    std::array<Fw::Color, 4> keys = {Fw::Color(0, 0, 0, 255), Fw::Color(0, 0, 0, 255), Fw::Color(0, 0, 0, 255),
                                     Fw::Color(10, 20, 30, 200)};
    hxParticle p;
    p.lifetime = 2;
    hxParticleLook look;
    struct Case {
        double age;
        int size;
    } cases[] = {{0, 10}, {1, 40}, {2, 0}, {0.5, 25}};
    for (const Case& c : cases) {
        ASSERT_TRUE(sim.Look(p, c.age, keys, &look));
        EXPECT_EQ(look.size, c.size) << c.age;
    }
    // At 80 % of the life the last key shows exactly, without the Opaque factor.
    ASSERT_TRUE(sim.Look(p, 1.6, keys, &look));
    EXPECT_EQ(look.color, keys[3]);
    // Before that Opaque halves the alpha.
    ASSERT_TRUE(sim.Look(p, 0.1, keys, &look));
    EXPECT_EQ(look.color.alpha, 127);
    // Not yet born.
    EXPECT_FALSE(sim.Look(p, -0.1, keys, &look));
    // Lifetime 0 shows as at the end of the life.
    p.lifetime = 0;
    ASSERT_TRUE(sim.Look(p, 0, keys, &look));
    EXPECT_EQ(look.size, 0);
    EXPECT_EQ(look.color, keys[3]);
}

TEST(ParticleSim, FlightFallsAndLinkedFollowsTheEmitter)
{
    hxParticleSim sim;
    sim.params.gravity = 100;
    sim.params.sourceX = 500;
    hxParticle p;
    p.birthX = 10;
    p.lifetime = 10;
    std::array<Fw::Color, 4> keys{};
    hxParticleLook look;
    ASSERT_TRUE(sim.Look(p, 1, keys, &look));
    EXPECT_FLOAT_EQ(look.x, 10);
    EXPECT_FLOAT_EQ(look.y, 50);
    sim.params.linked = true;
    ASSERT_TRUE(sim.Look(p, 1, keys, &look));
    EXPECT_FLOAT_EQ(look.x, 510);
}

TEST(RopeSim, BuildsAStraightLineAndStaysWithoutGravity)
{
    hxRopeSim rope;
    rope.Build(0, 0);
    ASSERT_EQ(rope.nodes.size(), 31u);
    EXPECT_FLOAT_EQ(rope.segmentLength, 20);
    EXPECT_FLOAT_EQ(rope.nodes[15].x, 500);
    rope.Simulate(1);
    rope.Simulate(3);
    for (const hxRopeNode& n : rope.nodes)
        EXPECT_NEAR(n.y, 400, 1e-3);

    rope.Build(40, 10);
    EXPECT_FLOAT_EQ(rope.segmentLength, 30);
    rope.Build(10, 10);
    EXPECT_FLOAT_EQ(rope.segmentLength, 1);
}

TEST(RopeSim, CatchesUpAtMostOneSecond)
{
    hxRopeSim rope;
    rope.worldG = 100;
    rope.Build(0, 0);
    EXPECT_EQ(rope.Simulate(10), 0);
    EXPECT_EQ(rope.Simulate(15), 30);
    EXPECT_GT(rope.nodes[15].y, 400); // it sags
    EXPECT_FLOAT_EQ(rope.nodes.front().x, 200);
    EXPECT_FLOAT_EQ(rope.nodes.back().x, 800);
}

TEST(RopeSim, RawDataHoldsTheNodes)
{
    hxRopeSim rope;
    rope.Build(0, 0);
    EXPECT_EQ(rope.RawDataCount(), 63);
    EXPECT_EQ(rope.RawData(0), "31");
    EXPECT_EQ(rope.RawData(3), "220");
    EXPECT_EQ(rope.RawData(63), "");
    rope.SetRawData(3, "250");
    EXPECT_FLOAT_EQ(rope.nodes[1].x, 250);
    EXPECT_FLOAT_EQ(rope.nodes[1].prevX, 250);
    rope.SetRawData(1, "5");
    rope.Pin();
    EXPECT_FLOAT_EQ(rope.nodes[0].x, 200);

    hxRopeSim none;
    none.segmentCount = -1;
    none.Build(0, 0);
    EXPECT_EQ(none.RawDataCount(), 1);
    EXPECT_EQ(none.Simulate(5), 0);
    none.Simulate(6);
}

} // namespace
