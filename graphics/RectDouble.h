/*
 * Holds a rectangle in floating-point coordinates and intersects two by taking the larger left and
 * top edges and the smaller right and bottom ones.
 */
#pragma once
#include <algorithm>

namespace Fw {

struct RectDouble {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr RectDouble() = default;
    constexpr RectDouble(double x_, double y_, double w, double h) : x(x_), y(y_), width(w), height(h) {}
    constexpr bool operator==(const RectDouble&) const = default;

    static constexpr RectDouble Intersection(const RectDouble& a, const RectDouble& b)
    {
        RectDouble r;
        r.x = std::max(a.x, b.x);
        r.width = std::min(a.x + a.width, b.x + b.width) - r.x;
        r.y = std::max(a.y, b.y);
        r.height = std::min(a.y + a.height, b.y + b.height) - r.y;
        // Spans 0..2 and 2..5 merely touch and keep a width of 0 at x = 2.
        if (r.width < 0 || r.height < 0)
            return RectDouble();
        return r;
    }
};

} // namespace Fw
