/*
 * Queues time-stamped begin and end events while profiling is on and turns them into times per
 * section when they are flushed. StartProfiler clears the previous run, ProfileBegin and
 * ProfileEnd add records, and StopProfiler flushes them and converts ticks to milliseconds, after
 * which the report can be read. An interval timer and a Mersenne Twister random generator stand
 * beside this and share nothing with it. All state is global and has no locks, so the functions
 * expect to be called from one thread.
 */
#include "app/Profiler.h"

#include "base/Utils.h"
#include "platform/Clock.h"

#include <map>
#include <vector>

namespace Fw {

namespace {

struct PendingRecord {
    const char* name;
    uint64_t ticks;
    bool begin;
};

struct SectionStats {
    int64_t startTicks = 0;
    int64_t totalTicks = 0;
    double total = 0;
    // Holds ticks during a run and milliseconds once StopProfiler has rescaled it.
    double longest = 0;
    int depth = 0;
    int calls = 0;
};

struct ProfilerState {
    bool enabled = false;
    uint64_t startTicks = 0;
    uint64_t overheadTicks = 0;
    std::vector<PendingRecord> pending;
    std::map<std::string, SectionStats, StringLessNoCase> sections;
    double totalTime = 0;
    int64_t ticksPerSecond = 0;
};

ProfilerState gProfiler;

void ProcessProfileRecord(const PendingRecord& r)
{
    if (r.begin) {
        SectionStats& s = gProfiler.sections[r.name];
        ++s.calls;
        // Only the outermost begin starts the clock, so recursion is not timed twice. Begins at
        // 100 and 150 with ends at 180 and 300 count as 2 calls and one interval of 200 ticks.
        if (s.depth++ == 0)
            s.startTicks = int64_t(r.ticks);
        return;
    }
    // A lookup with find keeps an end that has no begin from creating an empty section.
    auto it = gProfiler.sections.find(r.name);
    if (it == gProfiler.sections.end())
        return;
    SectionStats& s = it->second;
    if (s.depth <= 0)
        return;  // an end without its begin
    if (--s.depth == 0) {
        int64_t interval = int64_t(r.ticks) - s.startTicks;
        s.totalTicks += interval;
        if (double(interval) > s.longest)
            s.longest = double(interval);
    }
}

// The MT19937 state.
uint32_t gMt[624];
// 625 means never seeded, and 624 means that all words are used up and must be renewed before the
// next draw.
int gMtIndex = 625;

} // namespace

int64_t CalibrateCpuTicks()
{
    const int64_t f = platform::QueryPerformanceFrequency();
    if (f <= 0)
        return 0;
    // The wait lasts a hundredth of a second, so the ticks counted are multiplied by 100 on
    // return. The loop is busy and blocks the caller for that time.
    const int64_t end = platform::QueryPerformanceCounter() + f / 100;
    const uint64_t t0 = platform::ReadTimeStampCounter();
    // A counter that stands still (a stopped clock) must not hang the caller.
    int64_t last = 0;
    long stalled = 0;
    for (int64_t now; (now = platform::QueryPerformanceCounter()) < end;) {
        stalled = now == last ? stalled + 1 : 0;
        last = now;
        if (stalled > 10000000)
            return 0;
    }
    const uint64_t t1 = platform::ReadTimeStampCounter();
    return int64_t(t1 - t0) * 100;
}

int64_t GetCpuTicksPerSecond()
{
    if (gProfiler.ticksPerSecond > 0)
        return gProfiler.ticksPerSecond;
    int64_t r = CalibrateCpuTicks();
    // Storing 1 after a failed calibration keeps the divisor in StopProfiler above zero and
    // prevents another attempt on later calls.
    gProfiler.ticksPerSecond = r > 0 ? r : 1;
    return gProfiler.ticksPerSecond;
}

void StartProfiler()
{
    gProfiler.sections.clear();
    gProfiler.pending.clear();
    gProfiler.overheadTicks = 0;
    gProfiler.enabled = true;
    // The start stamp is taken last so that clearing the old data is not counted.
    gProfiler.startTicks = platform::ReadTimeStampCounter();
}

bool IsProfilerEnabled() { return gProfiler.enabled; }

void ProfileBegin(const char* name)
{
    if (gProfiler.enabled)
        gProfiler.pending.push_back({name, platform::ReadTimeStampCounter(), true});
}

void ProfileEnd(const char* name)
{
    if (gProfiler.enabled)
        gProfiler.pending.push_back({name, platform::ReadTimeStampCounter(), false});
}

void FlushProfileRecords()
{
    const uint64_t t0 = platform::ReadTimeStampCounter();
    // Depth and start ticks stay in the sections, so a section that is open during one flush can
    // be closed by a later one.
    for (const PendingRecord& r : gProfiler.pending)
        ProcessProfileRecord(r);
    gProfiler.pending.clear();
    gProfiler.overheadTicks += platform::ReadTimeStampCounter() - t0;
}

void StopProfiler()
{
    const uint64_t t = platform::ReadTimeStampCounter();
    FlushProfileRecords();
    gProfiler.enabled = false;
    // This may calibrate and wait, which does not lengthen the run because its end stamp has
    // already been taken.
    const double r = double(GetCpuTicksPerSecond());
    gProfiler.totalTime = double(int64_t(t - gProfiler.overheadTicks - gProfiler.startTicks)) * 1000.0 / r;
    for (auto& [name, s] : gProfiler.sections) {
        s.longest = s.longest * 1000.0 / r;
        s.total = double(s.totalTicks) * 1000.0 / r;
    }
}

double GetProfilerTotalMs() { return gProfiler.totalTime; }

std::string GetProfilerReport()
{
    std::string out = FormatString("Total Time: %.2f\n", gProfiler.totalTime);
    for (const auto& [name, s] : gProfiler.sections) {
        // Shares of nested sections overlap: in a run of 10 ms, an outer section of 10 ms and an
        // inner one of 4 ms show 100 and 40. Both quotients fall back to 0 instead of dividing by
        // zero.
        const double share = gProfiler.totalTime != 0 ? s.total / gProfiler.totalTime * 100.0 : 0.0;
        const double avg = s.calls ? s.total / s.calls : 0.0;
        out += FormatString("%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n", name.c_str(), s.calls,
                            share, s.total, avg, s.longest);
    }
    return out;
}

int64_t gIntervalStart = 0;
double gIntervalMs = 0;

void MeasureIntervalMs()
{
    const int64_t now = platform::QueryPerformanceCounter();
    const int64_t f = platform::QueryPerformanceFrequency();
    // With a frequency of 10000000, a difference of 166667 counts gives about 16.67 ms.
    gIntervalMs = f > 0 ? double(now - gIntervalStart) * 1000.0 / double(f) : 0.0;
}

void SeedRandomGenerator(uint32_t seed)
{
    // Seed 0 is replaced, so it yields the same sequence as seed 4357.
    gMt[0] = seed ? seed : 4357u;
    for (uint32_t i = 1; i < 624; ++i)
        gMt[i] = 1812433253u * (gMt[i - 1] ^ (gMt[i - 1] >> 30)) + i;
    gMtIndex = 624;
}

uint32_t NextRandomNumber()
{
    if (gMtIndex >= 624) {
        if (gMtIndex > 624)
            SeedRandomGenerator(4357);
        // The words are renewed in place and the order matters: from i = 227 on, (i + 397) % 624
        // picks words already renewed in this pass.
        for (int i = 0; i < 624; ++i) {
            uint32_t y = (gMt[i] & 0x80000000u) | (gMt[(i + 1) % 624] & 0x7FFFFFFFu);
            gMt[i] = gMt[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
        }
        gMtIndex = 0;
    }
    uint32_t y = gMt[gMtIndex++];
    // These steps mix only the returned value. The stored word stays as it is, and that is what
    // RandomGeneratorWord shows.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

uint32_t RandomGeneratorWord(int i) { return (i >= 0 && i < 624) ? gMt[i] : 0; }

} // namespace Fw
