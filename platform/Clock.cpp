/*
 * Takes real time from the steady clock, which a change of the wall clock does not move, and holds
 * the process-wide clock pointer, atomic so that it can be swapped while others read it.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace platform {

namespace {
SystemClock gSystemClock;
std::atomic<Clock*> gClock{&gSystemClock};

int64_t SteadyMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

// The cast keeps the low 32 bits: ticks wrap after about 49.7 days, and only unsigned differences
// stay right across it.
uint32_t SystemClock::TickCount() { return uint32_t(SteadyMicroseconds() / 1000); }
int64_t SystemClock::PerformanceCounter() { return SteadyMicroseconds(); }
int64_t SystemClock::PerformanceFrequency() { return 1000000; }
uint64_t SystemClock::TimeStampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_ia32_rdtsc();
#else
    using namespace std::chrono;
    return uint64_t(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
#endif
}

void SystemClock::Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void SetClock(Clock* clock) { gClock = clock ? clock : &gSystemClock; }
Clock& GetClock() { return *gClock.load(); }

} // namespace platform
