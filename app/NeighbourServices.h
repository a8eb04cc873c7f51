#pragma once
// What the window code uses of the studio layer and of the localisation table. The
// definitions here are weak: the studio layer's game clock and the localisation table's
// language replace them once those are linked in.
#include <cstdint>

// Game clock in seconds from the performance counter (keeps running while paused).
float GetClockTime();
// The current language number of the localisation table (0 until one is chosen).
uint8_t GetLocLanguage();
