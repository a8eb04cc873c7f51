/*
 * Reads the performance counter as seconds and reports language 0, both as weak definitions.
 */
#include "app/NeighbourServices.h"

#include "platform/Clock.h"

__attribute__((weak)) float GetClockTime()
{
    // Dividing as double keeps the fraction of a second that integer division would drop.
    return float(double(platform::QueryPerformanceCounter()) / double(platform::QueryPerformanceFrequency()));
}

__attribute__((weak)) uint8_t GetLocLanguage()
{
    return 0;
}
