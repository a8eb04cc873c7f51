/*
 * Checks the small services behind Windows-style calls: ticks and counters, the random generator,
 * code-page conversion, user folders and debug output. The clock and log tests hold a scoped
 * object while they call free functions, which then use the fake clock or fill the capture. The
 * random test depends on reseeding before each sequence.
 */
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Clock, FakeClockAdvancesAndWrapsTicks)
{
    // Starts 16 ticks below the wrap: 0xFFFFFFF0 + 0x20 is 0x100000010, whose low 32 bits are
    // 0x10. Sleep moves the fake clock forward.
    FakeClock fake(0xFFFFFFF0u);
    ScopedClock scope(fake);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    Sleep(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);  // 32-bit wrap
    EXPECT_EQ(QueryPerformanceFrequency(), 1000000);
    // At a frequency of 1000000 one count is a microsecond, so 250 microseconds add 250.
    int64_t before = QueryPerformanceCounter();
    fake.AdvanceMicroseconds(250);
    EXPECT_EQ(QueryPerformanceCounter() - before, 250);
}

TEST(Random, FifteenBitGeneratorSeedBehaviour)
{
    // Seed 1 is the default for every thread; the first values of the classic 15-bit LCG.
    SRand(1);
    EXPECT_EQ(Rand(), 41);
    EXPECT_EQ(Rand(), 18467);
    EXPECT_EQ(Rand(), 6334);
    SRand(1);
    EXPECT_EQ(Rand(), 41);
    // Over 100000 draws the largest value must come near the top of the range without passing it,
    // which a generator of fewer bits would not reach.
    int maxSeen = 0;
    SRand(12345);
    for (int i = 0; i < 100000; ++i)
        maxSeen = std::max(maxSeen, Rand());
    EXPECT_LE(maxSeen, kRandMax);
    EXPECT_GT(maxSeen, 32000);
}

TEST(CodePage, RoundTripsAndRejects)
{
    struct Case { std::string ansi; CodePage cp; std::string utf8; };
    const Case cases[] = {
        {"abc", CodePage::Cp1252, "abc"},
        {"\x80\xE9", CodePage::Cp1252, "\xE2\x82\xAC\xC3\xA9"},        // euro, e acute
        {"\xC0\xFF", CodePage::Cp1251, "\xD0\x90\xD1\x8F"},            // A, ya
        {"\xA8\xB8", CodePage::Cp1251, "\xD0\x81\xD1\x91"},            // Yo, yo
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnsiToUtf8(c.ansi, c.cp), c.utf8);
        EXPECT_EQ(Utf8ToAnsi(c.utf8, c.cp), c.ansi);
    }
    // Malformed input gives an empty result.
    EXPECT_TRUE(Utf8ToWide("\xC3").empty());          // truncated sequence
    EXPECT_TRUE(Utf8ToWide("\xC0\x80").empty());      // overlong
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80").size(), 2u);  // surrogate pair
    EXPECT_EQ(WideToAnsi(u"\u4e2d", CodePage::Cp1252), "?");
}

TEST(Folders, OverriddenByEnvironment)
{
    EXPECT_EQ(UserDataFolder(), gvtest::ScratchRoot() / "userdata");
    EXPECT_EQ(DocumentsFolder(), gvtest::ScratchRoot() / "documents");
    EXPECT_FALSE(ProgramFolder().empty());
}

TEST(Log, CaptureCollectsDebugOutput)
{
    ScopedLogCapture cap;
    OutputDebugString("one ");
    OutputDebugString("two");
    EXPECT_EQ(cap.Text(), "one two");
}
