#pragma once
// Front end of the software triangle rasteriser: clips a strip of textured vertices to a
// clip rectangle, converts the clipped polygons to fixed point and fills their fans with the
// filler that matches the draw's flags and the destination format. It knows nothing of the
// image classes: the texture comes as a plain description.
#include "graphics/Color.h"
#include "graphics/Rect.h"
#include "graphics/TexturedVertex.h"

#include <cstddef>
#include <cstdint>

namespace Fw {

// A 32-bit ARGB texture (alpha in the high byte, colour not premultiplied).
struct SwTextureSource {
    const uint32_t* pixels = nullptr; // width texels per row, rows `pitch` bytes apart
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;           // bytes; 0 means width * 4
    bool hasTransparent = false; // some texel has alpha 0
    bool hasPartialAlpha = false; // some texel has alpha 1..254
    // Asked for the pixels the first time a triangle needs them, when `pixels` is null.
    const uint32_t* (*fetchPixels)(void* context) = nullptr;
    void* fetchContext = nullptr;
};

// Draws vertices as a triangle strip into `destination` (pixel of row 0, column 0, rows
// `pitch` bytes apart, format 0x8888, 0x888, 0x565 or 0x555). Nothing outside `clipRect` is
// written; the buffer must cover it. Fewer than 3 vertices, an unknown format code or an
// empty clip draw nothing.
void RasteriseTriangleStrip(const Rect& clipRect, const Color& colour, const TexturedVertex* vertices, int32_t count,
                            const SwTextureSource* texture, void* destination, int32_t pitch, int32_t format,
                            bool bilinear, bool vertexColours);

// Draws the four corners of a matrix draw (top-left, top-right, bottom-left, bottom-right, as a
// strip without vertex colours) when its edges lie along the axes and it is point-sampled,
// writing exactly the bytes RasteriseTriangleStrip writes for them, faster. Returns false,
// having drawn nothing, for any other quad.
bool RasteriseAxisAlignedQuad(const Rect& clipRect, const Color& colour, const TexturedVertex* corners,
                              const SwTextureSource& texture, void* destination, int32_t pitch, int32_t format,
                              bool bilinear);

// While one lives, the calling thread's along-the-axes quads drawn onto `image` (compared by
// address) leave `rect` (its pixels) unwritten; each pixel outside it gets the bytes the whole
// draw gives it. The widget walk sets one under an opaque picture drawn later over `rect`.
class AxisQuadExcept {
public:
    AxisQuadExcept(const void* image, const Rect& rect);
    ~AxisQuadExcept();
    AxisQuadExcept(const AxisQuadExcept&) = delete;
    AxisQuadExcept& operator=(const AxisQuadExcept&) = delete;

    // While one lives, a quad drawn into `pixels` is a draw onto `image`.
    class Binding {
    public:
        Binding(const void* image, const void* pixels);
        ~Binding();
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;

    private:
        const void* m_previous;
    };

private:
    const void* m_previousImage;
    Rect m_previousRect;
};

// The calling thread's kept stores of axis-aligned quads: how many they are, the budget they
// are held within, and how many quads were drawn from them and how many walked.
struct AxisAlignedQuadPlans {
    size_t keptStores = 0;
    size_t budget = 0;
    uint64_t replays = 0;
    uint64_t walks = 0;
};
AxisAlignedQuadPlans AxisAlignedQuadPlanCounts();

} // namespace Fw
