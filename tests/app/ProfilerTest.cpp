/*
 * Drives the section profiler, the interval timer and the random number generator and compares the
 * results with fixed expectations. The profiler and timer tests install a FakeClock through a
 * ScopedClock, so time passes only as the test says. Both profiler tests calibrate the tick rate
 * before StartProfiler.
 */
#include "app/Profiler.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace Fw;

TEST(Profiler, NestedSectionsOnTheFakeClock)
{
    platform::FakeClock clock(1000);
    platform::ScopedClock scope(clock);
    // Calibration needs a clock that moves between readings. The step goes back to 0 afterwards,
    // so that only Advance adds time to the sections.
    clock.SetAutoStepMicroseconds(1);
    GetCpuTicksPerSecond();  // calibrates once: the fake counters both run at 1 MHz
    clock.SetAutoStepMicroseconds(0);

    StartProfiler();
    ProfileBegin("Draw");
    clock.Advance(2);
    ProfileBegin("draw");  // same section regardless of case, nested
    clock.Advance(3);
    ProfileEnd("DRAW");
    clock.Advance(5);
    ProfileEnd("Draw");
    ProfileEnd("Never");  // an end without a begin is ignored
    ProfileBegin("Update");
    clock.Advance(10);
    ProfileEnd("Update");
    StopProfiler();

    EXPECT_NEAR(GetProfilerTotalMs(), 20.0, 0.5);
    const std::string report = GetProfilerReport();
    EXPECT_NE(report.find("Total Time: 20.0"), std::string::npos) << report;
    // Draw runs from its outer begin to its outer end, 2 + 3 + 5 = 10 ms; the nested 3 ms are not
    // added again. Both begins count as calls, so the average is 10 / 2 = 5, and 10 of 20 ms is 50
    // percent.
    EXPECT_NE(report.find("Draw (2 calls, %50.00 time): 10.00 (5.00 avg, 10.00 longest)"), std::string::npos)
        << report;
    EXPECT_NE(report.find("Update (1 calls"), std::string::npos) << report;
    EXPECT_EQ(report.find("Never"), std::string::npos);
}

TEST(Profiler, StoppedWithoutSectionsReportsOnlyTheTotal)
{
    platform::FakeClock clock;
    platform::ScopedClock scope(clock);
    clock.SetAutoStepMicroseconds(1);
    GetCpuTicksPerSecond();
    clock.SetAutoStepMicroseconds(0);
    StartProfiler();
    clock.Advance(4);
    StopProfiler();
    const std::string report = GetProfilerReport();
    EXPECT_EQ(report.rfind("Total Time: ", 0), 0u);
    // The only newline is the last character, so no section rows follow the total.
    EXPECT_EQ(report.find('\n'), report.size() - 1);
}

TEST(Profiler, IntervalTimer)
{
    platform::FakeClock clock;
    platform::ScopedClock scope(clock);
    gIntervalStart = platform::QueryPerformanceCounter();
    clock.AdvanceMicroseconds(16500);
    MeasureIntervalMs();
    EXPECT_DOUBLE_EQ(gIntervalMs, 16.5);
}

TEST(RandomGenerator, SeedZeroEqualsDefaultSeed)
{
    SeedRandomGenerator(0);
    // The state words are read before the first draw here and after the second seeding, so both
    // runs are compared at the same point.
    uint32_t w1 = RandomGeneratorWord(1), w623 = RandomGeneratorWord(623);
    uint32_t first = NextRandomNumber();
    SeedRandomGenerator(4357);
    EXPECT_EQ(RandomGeneratorWord(1), w1);
    EXPECT_EQ(RandomGeneratorWord(623), w623);
    EXPECT_EQ(NextRandomNumber(), first);

    SeedRandomGenerator(5489);  // the reference seed of the generator
    EXPECT_EQ(NextRandomNumber(), 3499211612u);
}
