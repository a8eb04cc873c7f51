#pragma once
#include <algorithm>

namespace Fw {

// Covers the pixels x .. x + width - 1 and y .. y + height - 1.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr Rect() = default;
    constexpr Rect(int x_, int y_, int w, int h) : x(x_), y(y_), width(w), height(h) {}

    constexpr bool IsEmpty() const { return width <= 0 || height <= 0; }
    constexpr bool Contains(int px, int py) const
    {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
    constexpr bool operator==(const Rect&) const = default;

    // A result of zero width or height keeps its position; a negative one becomes all zeros.
    static constexpr Rect Intersection(const Rect& a, const Rect& b)
    {
        Rect r;
        r.x = std::max(a.x, b.x);
        r.width = std::min(a.x + a.width, b.x + b.width) - r.x;
        r.y = std::max(a.y, b.y);
        r.height = std::min(a.y + a.height, b.y + b.height) - r.y;
        if (r.width < 0 || r.height < 0)
            return Rect();
        return r;
    }
    constexpr Rect Intersection(const Rect& other) const { return Intersection(*this, other); }
};

} // namespace Fw
