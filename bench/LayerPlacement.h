#pragma once
// Where bench_scene's layers land: the pixels a widget's rectangle covers on the screen, the
// pixels a draw of its picture wrote, and whether the two agree. The bench's equal work reads
// pixman's placement back from our own drawing, so this is what holds our drawing to the
// widget tree: a picture left out, moved or resized fails its scene.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace benchscene {

// Pixels x0..x1 by y0..y1 of the screen, the ends left out.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    PixelBox Within(const PixelBox& clip) const
    {
        PixelBox b{std::max(x0, clip.x0), std::max(y0, clip.y0), std::min(x1, clip.x1), std::min(y1, clip.y1)};
        return b.Empty() ? PixelBox{} : b;
    }
    std::string Text() const
    {
        if (Empty())
            return "no pixel";
        char text[64];
        std::snprintf(text, sizeof text, "%dx%d at %d,%d", x1 - x0, y1 - y0, x0, y0);
        return text;
    }
};

// The smallest box holding every pixel of `rows` (32-bit, `pitch` pixels apart) whose colour
// is not black: what a draw of self-naming texels (none of them black) onto a black screen wrote.
inline PixelBox WrittenBox(const uint32_t* rows, int width, int height, size_t pitch)
{
    PixelBox b{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = rows + size_t(y) * pitch;
        for (int x = 0; x < width; ++x)
            if (row[x] & 0xFFFFFFu) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
            }
    }
    return b.Empty() ? PixelBox{} : b;
}

// A picture as its widget places it: a rectangle of `width` x `height` screen pixels whose
// centre lies at (centreX, centreY), turned by `degrees` about that centre.
struct WidgetPlace {
    double centreX = 0, centreY = 0, width = 0, height = 0, degrees = 0;
};

// The pixels whose centres lie in the place's rectangle (its bounds when turned), within `clip`.
inline PixelBox PlaceBox(const WidgetPlace& p, const PixelBox& clip)
{
    const double a = p.degrees * 3.14159265358979323846 / 180.0;
    const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    const double halfW = 0.5 * (p.width * c + p.height * s), halfH = 0.5 * (p.width * s + p.height * c);
    // Pixel x's centre x + 0.5 lies in [left, right) for x from ceil(left - 0.5) to ceil(right - 0.5).
    auto first = [](double edge) { return int(std::ceil(edge - 0.5)); };
    const PixelBox b{first(p.centreX - halfW), first(p.centreY - halfH), first(p.centreX + halfW),
                     first(p.centreY + halfH)};
    return b.Empty() ? PixelBox{} : b.Within(clip);
}

// How far each edge of a drawn picture may lie from its place: the draws round a fractional
// place to whole pixels in their own ways (a half-pixel centre, a turned edge's samples).
constexpr int kPlaceSlack = 1;

// "" when `drawn` (the pixels a draw wrote) is the widget's `place`, each edge within
// kPlaceSlack, or with `within` anywhere inside it (a distorted picture, whose triangles have
// their corners moved into the clip, can fall short of its quad's bounds); otherwise what was
// drawn beside where the widget puts it, one line.
inline std::string PlacementProblem(const PixelBox& drawn, const PixelBox& place, bool within = false)
{
    if (drawn.Empty() && place.Empty())
        return {};
    if (drawn.Empty())
        return "not drawn, its widget places it " + place.Text();
    if (place.Empty())
        return "drawn " + drawn.Text() + ", its widget has no pixel on the screen";
    const int apart = std::max({std::abs(drawn.x0 - place.x0), std::abs(drawn.y0 - place.y0),
                                std::abs(drawn.x1 - place.x1), std::abs(drawn.y1 - place.y1)});
    const int outside = std::max({place.x0 - drawn.x0, place.y0 - drawn.y0, drawn.x1 - place.x1, drawn.y1 - place.y1});
    if (apart <= kPlaceSlack || (within && outside <= kPlaceSlack))
        return {};
    return "drawn " + drawn.Text() + ", its widget places it " + place.Text();
}

} // namespace benchscene
