#pragma once
// Conversions of numbers that came from data (layouts, animations, saves) to pixels and
// counts: a plain float-to-int cast of 1e30 or nan is undefined.
namespace Fw {

// Truncation toward zero that stays defined for any value: nan gives 0, values past the
// int range give its ends.
inline int ToIntSaturated(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return int(v);
}

// A pixel coordinate for drawing: saturated well inside the int range, so that adding a
// width or height to it cannot overflow.
inline int ToPixel(double v)
{
    constexpr double kLimit = 1 << 24;
    if (!(v == v))
        return 0;
    return v >= kLimit ? int(kLimit) : v <= -kLimit ? -int(kLimit) : int(v);
}

} // namespace Fw
