/*
 * Tests the particle, rope and wave line effects on two levels. The first half drives the
 * simulation structs directly with invented times, so ages, counts and lengths can be worked out
 * by hand. The second half sets the same values as property texts on real widgets, moves the test
 * clock and looks at the simulation inside the widget and at the recorded draw calls. Particles
 * are run by RemoveExpired and then Emit with the same time, and Look turns one particle and a
 * time into size, colour and position. Both simulations limit how much missed time they make up
 * for.
 */
#include "studio/hxParticleSim.h"
#include "studio/hxRopeSim.h"

#include "platform/Random.h"

#include <gtest/gtest.h>

namespace {

// Ten births a second, each living one second, settle at about 10 particles. Several tests below
// count on that figure.
hxParticleSim SteadySource()
{
    hxParticleSim sim;
    sim.params.birthSpeed = 10;
    sim.params.tMin = sim.params.tMax = 1;
    return sim;
}

TEST(ParticleSim, RateAndLifetimeKeepASteadyCount)
{
    // A fixed seed makes every run draw the same random numbers.
    platform::SRand(1);
    hxParticleSim sim = SteadySource();
    for (double t = 1; t < 20; t += 1.0 / 30) {
        sim.RemoveExpired(t);
        sim.Emit(t);
    }
    // One more or one less is allowed, because a birth and an expiry need not fall on the same
    // 1/30 second step.
    EXPECT_GE(sim.particles.size(), 9u);
    EXPECT_LE(sim.particles.size(), 11u);
}

TEST(ParticleSim, LagLimitBoundsTheCatchUp)
{
    hxParticleSim sim = SteadySource();
    sim.RemoveExpired(1);
    sim.Emit(1);
    // The particles of the first call are dropped, so the count below comes from the catch-up
    // alone. Without a limit, 30 seconds would bring 300 births.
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

    // Here one birth takes 1 / 0.5 = 2 s, longer than the lifetime of 1 s, so the limit has to
    // stretch to the birth interval or a slow source could never emit.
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
    // Counted from the first Emit at 10, one second has passed at 11, less than the 1.5 asked for,
    // and two have passed at 12.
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
    // A lifetime of 20 outlasts the prewarm, so nothing has expired and the oldest particle shows
    // how far back it reached.
    sim.params.tMin = sim.params.tMax = 20;
    sim.Prewarm(100);
    double oldest = 100;
    for (const hxParticle& p : sim.particles)
        oldest = std::min(oldest, p.birthTime);
    // At two births a second the oldest can be half a second short of the full 13, hence 12.5.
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
    // The size runs from sizeMin at birth over sizeMiddle at half the life to sizeMax at its end.
    // With a life of 2, age 0.5 is halfway to the middle: (10 + 40) / 2 = 25.
    for (const Case& c : cases) {
        ASSERT_TRUE(sim.Look(p, c.age, keys, &look));
        EXPECT_EQ(look.size, c.size) << c.age;
    }
    // At 80 % of the life the last key shows exactly, without the Opaque factor.
    ASSERT_TRUE(sim.Look(p, 1.6, keys, &look));
    EXPECT_EQ(look.color, keys[3]);
    // Before that Opaque halves the alpha.
    ASSERT_TRUE(sim.Look(p, 0.1, keys, &look));
    // 255 * 0.5 is 127.5, and the fraction is dropped.
    EXPECT_EQ(look.color.alpha, 127);
    // Not yet born.
    EXPECT_FALSE(sim.Look(p, -0.1, keys, &look));
    // Lifetime 0 shows as at the end of the life.
    p.lifetime = 0;
    // Age divided by a lifetime of 0 has no value, so this case must be handled apart.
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
    // A particle in free flight ignores sourceX and stays at its birth x of 10. It falls by 100 *
    // 1 * 1 / 2 = 50.
    ASSERT_TRUE(sim.Look(p, 1, keys, &look));
    EXPECT_FLOAT_EQ(look.x, 10);
    EXPECT_FLOAT_EQ(look.y, 50);
    sim.params.linked = true;
    // For a linked particle the birth position is an offset from the emitter as it is now: 500 +
    // 10 = 510.
    ASSERT_TRUE(sim.Look(p, 1, keys, &look));
    EXPECT_FLOAT_EQ(look.x, 510);
}

TEST(RopeSim, BuildsAStraightLineAndStaysWithoutGravity)
{
    hxRopeSim rope;
    rope.Build(0, 0);
    // 31 nodes bound 30 segments; at 20 each they span the 600 from x 200 to 800, which puts node
    // 15 in the middle at 500.
    ASSERT_EQ(rope.nodes.size(), 31u);
    EXPECT_FLOAT_EQ(rope.segmentLength, 20);
    EXPECT_FLOAT_EQ(rope.nodes[15].x, 500);
    rope.Simulate(1);
    rope.Simulate(3);
    for (const hxRopeNode& n : rope.nodes)
        EXPECT_NEAR(n.y, 400, 1e-3);

    rope.Build(40, 10);
    // The expected 30 is 40 - 10. For 10 and 10 the difference would be 0, and the length is held
    // at 1 instead.
    EXPECT_FLOAT_EQ(rope.segmentLength, 30);
    rope.Build(10, 10);
    EXPECT_FLOAT_EQ(rope.segmentLength, 1);
}

TEST(RopeSim, CatchesUpAtMostOneSecond)
{
    hxRopeSim rope;
    rope.worldG = 100;
    rope.Build(0, 0);
    // The first call only notes the time and does no steps. The next finds 5 seconds missing but
    // runs only 30 steps, one second's worth.
    EXPECT_EQ(rope.Simulate(10), 0);
    EXPECT_EQ(rope.Simulate(15), 30);
    EXPECT_GT(rope.nodes[15].y, 400); // it sags
    // The rope sags between its ends, while the end nodes stay fixed at source and target.
    EXPECT_FLOAT_EQ(rope.nodes.front().x, 200);
    EXPECT_FLOAT_EQ(rope.nodes.back().x, 800);
}

TEST(RopeSim, RawDataHoldsTheNodes)
{
    hxRopeSim rope;
    rope.Build(0, 0);
    // Block 0 is the node count and each node adds an x and a y: 1 + 31 * 2 = 63. Block 3 is thus
    // the x of node 1, 200 + 20 = 220.
    EXPECT_EQ(rope.RawDataCount(), 63);
    EXPECT_EQ(rope.RawData(0), "31");
    EXPECT_EQ(rope.RawData(3), "220");
    EXPECT_EQ(rope.RawData(63), "");
    rope.SetRawData(3, "250");
    EXPECT_FLOAT_EQ(rope.nodes[1].x, 250);
    // Writing a node's x sets its previous x as well, so the two positions agree.
    EXPECT_FLOAT_EQ(rope.nodes[1].prevX, 250);
    // Block 1 is the x of the first node. Pin puts that node back on the source, so a stored end
    // position cannot pull the rope off its anchor.
    rope.SetRawData(1, "5");
    rope.Pin();
    EXPECT_FLOAT_EQ(rope.nodes[0].x, 200);

    hxRopeSim none;
    // A negative count leaves no nodes, so only the count block remains, and both simulate calls
    // must cope without a first or last node.
    none.segmentCount = -1;
    none.Build(0, 0);
    EXPECT_EQ(none.RawDataCount(), 1);
    EXPECT_EQ(none.Simulate(5), 0);
    none.Simulate(6);
}

} // namespace

// ---- the widgets ---------------------------------------------------------------------

#include "studio/hxParticleSource.h"
#include "studio/hxRope.h"
#include "studio/hxSinus.h"
#include "tests/studio/WidgetTestKit.h"

namespace {

using widgettest::DrawCall;

class EffectWidgets : public widgettest::WidgetTest {
protected:
    // Starts from an empty string, so a property that writes nothing reads as "".
    static std::string Text(hxWidget* w, const char* property)
    {
        std::string out;
        w->GetPropertyTextByName(property, out);
        return out;
    }
};

TEST_F(EffectWidgets, ParticleSourceMovesItsEmitterNotItself)
{
    auto* p = Make<hxParticleSource>("Particle Source", "sparks");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetPropertyCount(), 47);
    EXPECT_EQ(p->width, 10000);
    EXPECT_EQ(Text(p, "Left"), "-168.000000");
    // The widget stays at its resting Left of -168, and the difference goes to the emitter: -158 +
    // 168 = 10. Reading Left still gives the resting value.
    p->SetPropertyTextByName("Left", "-158", 0);
    EXPECT_EQ(Text(p, "Left"), "-168.000000");
    EXPECT_EQ(p->sim.params.sourceX, 10);
    // Emitter coordinates are whole numbers, and the fraction is cut off, not rounded.
    p->SetPropertyTextByName("Top", "7.9", 0);
    EXPECT_EQ(p->sim.params.sourceY, 7);
    p->SetPropertyTextByName("Width", "50", 0);
    EXPECT_EQ(p->width, 10000);
    p->SetPropertyTextByName("angle_min", "90", 0);
    EXPECT_EQ(Text(p, "angle_min"), "90");
    // Out of range input is brought into range: 3 becomes 1 here, and the switch below turns 5
    // into 1.
    p->SetPropertyTextByName("Opaque", "3", 0);
    EXPECT_EQ(Text(p, "Opaque"), "1.000000");
    p->SetPropertyTextByName("Continious", "5", 0);
    EXPECT_EQ(Text(p, "Continious"), "1");
    p->SetPropertyTextByName("TileAnimFramesList", "2-5,9", 0);
    EXPECT_EQ(p->frameList, (std::vector<int>{2, 3, 4, 5, 9}));
}

TEST_F(EffectWidgets, EveryWholeDegreeReadsBackAsWritten)
{
    auto* p = Make<hxParticleSource>("Particle Source", "sparks");
    ASSERT_NE(p, nullptr);
    // Walking all 721 values finds the odd degree where a truncating conversion would come back
    // one too low, which a few samples could miss.
    for (const char* name : {"angle_min", "angle_max"})
        for (int degrees = -360; degrees <= 360; ++degrees) {
            const std::string text = std::to_string(degrees);
            p->SetPropertyTextByName(name, text, 0);
            ASSERT_EQ(Text(p, name), text) << name;
        }
}

TEST_F(EffectWidgets, ParticleSizesFromTheImageWithFlagEight)
{
    res.AddImage("spark", 256, 32);
    auto* p = Make<hxParticleSource>("Particle Source", "sparks");
    p->SetPropertyTextByName("TileAnimFramesCount", "4", 0);
    p->SetPropertyTextByName("Image", "spark", 0);
    // With flag 0 setting the image leaves the sizes alone; only the auto size flag lets it change
    // them.
    EXPECT_EQ(p->sim.params.sizeMax, 0);
    p->SetPropertyTextByName("Image", "spark", kPropFlagAutoSize);
    // 64 is one frame, the 256 wide image divided by 4. A negative frame count exchanges the two
    // sizes.
    EXPECT_EQ(p->sim.params.sizeMin, 64);
    EXPECT_EQ(p->sim.params.sizeMax, 256);
    p->SetPropertyTextByName("TileAnimFramesCount", "-4", kPropFlagAutoSize);
    EXPECT_EQ(p->sim.params.sizeMin, 256);
    EXPECT_EQ(p->sim.params.sizeMax, 64);
}

TEST_F(EffectWidgets, ParticlesRunOnGameTimeInsideTheDraw)
{
    res.AddImage("spark", 16, 16);
    auto* p = Make<hxParticleSource>("Particle Source", "sparks");
    p->SetPropertyTextByName("Image", "spark", 0);
    p->SetPropertyTextByName("size_min", "8", 0);
    p->SetPropertyTextByName("size_max", "8", 0);
    // The first draw gives the source its starting time, and births happen inside later draws, so
    // no update call is needed.
    Draw(p);
    AdvanceSeconds(5);
    Draw(p);
    const size_t alive = p->sim.particles.size();
    EXPECT_GE(alive, 9u);
    EXPECT_LE(alive, 11u);
    // Paused: nobody is born.
    double newest = 0;
    // The latest birth time is noted because a count alone could hide a new particle that took the
    // place of an expired one.
    for (const hxParticle& q : p->sim.particles)
        newest = std::max(newest, q.birthTime);
    hxGameClock::Pause();
    AdvanceSeconds(3);
    Draw(p);
    EXPECT_LE(p->sim.particles.size(), alive);
    for (const hxParticle& q : p->sim.particles)
        EXPECT_LE(q.birthTime, newest);
    hxGameClock::Resume();
    // Unturned, unscaled particles take the stretched blit at layout x + 168 - size / 2.
    EXPECT_FALSE(dest.Of("stretch").empty());
    EXPECT_EQ(dest.Of("stretch").back().dest.width, 8);

    auto* warm = Make<hxParticleSource>("Particle Source", "warm");
    warm->SetPropertyTextByName("t_max", "20", 0);
    warm->SetPropertyTextByName("t_min", "20", 0);
    warm->SetPropertyTextByName("ParticleBirthSpeed", "2", 0);
    // FillScreen makes the first draw prewarm the source, so particles over 12 seconds old are
    // there at once.
    warm->SetPropertyTextByName("FillScreen", "1", 0);
    Draw(warm);
    double oldest = GetGameTime();
    for (const hxParticle& q : warm->sim.particles)
        oldest = std::min(oldest, q.birthTime);
    EXPECT_GE(GetGameTime() - oldest, 12.5);
}

TEST_F(EffectWidgets, RandomStartDelaysTheFirstBirth)
{
    auto* p = Make<hxParticleSource>("Particle Source", "sparks");
    p->SetPropertyTextByName("RandomStart", "2", 0);
    EXPECT_GE(p->sim.countdown, 0);
    EXPECT_LE(p->sim.countdown, 2);
    // The delay is drawn at random from 0 to 2, so the test reads it back and times its draws by
    // it.
    const double delay = p->sim.countdown;
    Draw(p);
    AdvanceSeconds(delay * 0.9);
    Draw(p);
    // A very short delay is excused from the check.
    EXPECT_TRUE(p->sim.particles.empty() || delay < 0.2);
    // 2.5 seconds is more than the longest possible delay, so births are due whatever was drawn.
    AdvanceSeconds(2.5);
    Draw(p);
    EXPECT_FALSE(p->sim.particles.empty());
}

TEST_F(EffectWidgets, RopeRawDataAndNearerEndMoves)
{
    auto* r = Make<hxRope>("Rope", "rope");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetRawDataCount(), 63);
    EXPECT_EQ(r->GetRawData(0), "31");
    r->SetRawData(3, "250");
    EXPECT_FLOAT_EQ(r->sim.nodes[1].x, 250);
    r->SetPropertyTextByName("Width", "5", 0);
    EXPECT_EQ(r->width, 10000);

    // The mouse is nearer the target (800, 400): Left moves TargetX.
    app->widgetManager->lastMouseX = 790 + Mgr().GetScreenMarginX();
    app->widgetManager->lastMouseY = 400;
    r->SetPropertyTextByName("Left", "-158", 0);
    // The rope itself rests at -168, so the step of 10 goes to the nearer end, 800 + 10 = 810, and
    // the source stays at 200.
    EXPECT_EQ(r->sim.targetX, 810);
    EXPECT_EQ(r->sim.sourceX, 200);
    EXPECT_EQ(Text(r, "Left"), "-168.000000");
    // SegmentCount rebuilds a straight rope.
    r->SetPropertyTextByName("SegmentCount", "10", 0);
    // Ten segments need eleven nodes.
    EXPECT_EQ(r->sim.nodes.size(), 11u);
    r->SetPropertyTextByName("OffsetTop", "12.7", 0);
    EXPECT_EQ(Text(r, "OffsetTop"), "12.000000");
}

TEST_F(EffectWidgets, RopeFollowsAnAttachedWidgetAndCatchesUpOneSecond)
{
    auto* hook = Make<hxSinus>("Sinus", "hook");
    hook->SetPropertyTextByName("Left", "300", 0);
    hook->SetPropertyTextByName("Top", "100", 0);
    auto* r = Make<hxRope>("Rope", "rope");
    r->SetPropertyTextByName("SourceAttachedToWidget", "hook", 0);
    // No step runs on the first call, yet the source already moves to the hook's position.
    EXPECT_EQ(r->Simulate(), 0);
    EXPECT_EQ(r->sim.sourceX, 300);
    EXPECT_EQ(r->sim.sourceY, 100);
    AdvanceSeconds(5);
    EXPECT_EQ(r->Simulate(), 30);
    r->SetPropertyTextByName("SourceAttachedToWidget", "nobody", 0);
    r->Simulate();
    // When the named widget does not exist, the source stays where it last was.
    EXPECT_EQ(r->sim.sourceX, 300);
}

TEST_F(EffectWidgets, WaveLineDefaultsAndShapes)
{
    auto* s = Make<hxSinus>("Sinus", "wave");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetPropertyCount(), 14);
    EXPECT_EQ(Text(s, "Left"), "-168.000000");
    EXPECT_EQ(Text(s, "f_amp"), "100.000000");
    EXPECT_EQ(Text(s, "f_freq"), "1.000000");
    EXPECT_EQ(s->width, 100);
    // WaveY takes a fraction of the width. The wave swings by f_amp around half the height, so
    // with the default frequency it is 50 at 0 and 50 + 100 = 150 a quarter period later.
    EXPECT_NEAR(s->WaveY(0), 50, 1e-4);
    EXPECT_NEAR(s->WaveY(0.25f), 150, 1e-3);
    EXPECT_NEAR(s->WaveY(1.25f), 150, 1e-2); // two periods over twice the width
    s->SetPropertyTextByName("f_offset", "1.5707964", 0);
    // An offset of half pi starts the sine at its peak.
    EXPECT_NEAR(s->WaveY(0), 150, 1e-3);
    s->SetPropertyTextByName("f_type", "3", 0);
    s->SetPropertyTextByName("Height", "101", 0);
    // Type 3 gives the middle line here, and half of 101 is taken as the whole number 50.
    EXPECT_FLOAT_EQ(s->WaveY(0.3f), 50);
    s->SetPropertyTextByName("Left", "0", 0);
    Draw(s);
    // The line runs over twice the width in steps of one: 2 * 100 = 200 pieces. A width of 0 must
    // draw nothing.
    EXPECT_EQ(dest.Of("line").size(), 200u);
    dest.calls.clear();
    s->SetPropertyTextByName("Width", "0", 0);
    Draw(s);
    EXPECT_TRUE(dest.Of("line").empty());
}

} // namespace
