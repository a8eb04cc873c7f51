/*
 * Turns performance counter ticks since Start into seconds, scaled by a speed factor. A pause
 * freezes one game time value, and resuming adds the clock time that went by to a total that is
 * subtracted from then on.
 */
#include "studio/hxGameClock.h"

#include "platform/Clock.h"

int64_t hxGameClock::s_startCount = 0;
double hxGameClock::s_base = 0.0;
float hxGameClock::s_speed = 1.0f;
double hxGameClock::s_offset = 0.0;
double hxGameClock::s_frozenGameTime = 0.0;
double hxGameClock::s_accumulatedPause = 0.0;
double hxGameClock::s_pauseStart = 0.0;
bool hxGameClock::s_paused = false;

void hxGameClock::Start()
{
    s_startCount = platform::QueryPerformanceCounter();
    s_base = 0.0;
    s_accumulatedPause = 0.0;
    s_offset = 0.0;
    s_speed = 1.0f;
    s_frozenGameTime = 0.0;
    s_pauseStart = 0.0;
    s_paused = false;
}

double hxGameClock::GetClockTime()
{
    const int64_t now = platform::QueryPerformanceCounter();
    const int64_t freq = platform::QueryPerformanceFrequency();
    // An unusable frequency reads as 0 seconds instead of dividing by zero.
    const double seconds = freq > 0 ? double(now - s_startCount) / double(freq) : 0.0;
    return (seconds - s_base) * double(s_speed) + s_offset;
}

double hxGameClock::GetGameTime()
{
    if (s_frozenGameTime != 0.0)
        return s_frozenGameTime;
    return GetClockTime() - s_accumulatedPause;
}

void hxGameClock::Pause()
{
    s_paused = true;
    if (s_frozenGameTime == 0.0) {
        const double clock = GetClockTime();
        s_frozenGameTime = clock - s_accumulatedPause;
        s_pauseStart = clock;
    }
}

void hxGameClock::Resume()
{
    s_paused = false;
    if (s_frozenGameTime != 0.0) {
        // Paused at clock 10 with a total of 2, game time froze at 8. Resumed at clock 15 the
        // total is 7, and 15 - 7 continues at 8.
        s_accumulatedPause += GetClockTime() - s_pauseStart;
        s_frozenGameTime = 0.0;
        s_pauseStart = 0.0;
    }
}
