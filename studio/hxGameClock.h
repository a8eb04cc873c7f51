#pragma once
// The one game clock: clock time runs with the program, game time stands still while the
// game is paused. Both read the platform performance counter, so tests drive them with a
// fake clock.
#include <cstdint>

class hxGameClock {
public:
    // Called once by the program entry before anything else (and by tests after
    // installing a fake clock).
    static void Start();
    static double GetClockTime();
    static double GetGameTime();
    // Pausing twice keeps the first pause; resuming a running clock changes nothing.
    static void Pause();
    static void Resume();
    static bool IsPaused() { return s_paused; }

    // Process-wide values; written on the main thread only. The music thread reads the
    // start count and the speed factor.
    static int64_t s_startCount;
    static double s_base;
    static float s_speed;
    static double s_offset;
    static double s_frozenGameTime; // 0 while running
    static double s_accumulatedPause;
    static double s_pauseStart;
    static bool s_paused;
};

inline double GetClockTime() { return hxGameClock::GetClockTime(); }
inline double GetGameTime() { return hxGameClock::GetGameTime(); }
