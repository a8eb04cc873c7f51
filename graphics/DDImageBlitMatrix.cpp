// Matrix and triangle blits through the software rasteriser, and the coverage-mask span
// fill, on the display image's surface.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/swtri/SoftwareRasteriser.h"

namespace Fw {

namespace {

// Blends one colour into the surface through an 8-bit coverage mask, for 16-bit or 32-bit pixels
// as Pix selects. cf is the colour already packed into the layout that M describes. The spans are
// clipped here but mask reads are not checked, so the mask must cover every visible span pixel.
template <class Pix>
void CoverageSpans(const Span* spans, int count, const uint8_t* mask, int maskX, int maskY, int stride,
                   uint32_t cf, uint32_t alpha, const uint32_t M[3], uint8_t* base, int pitch, int surfW, int surfH)
{
    for (int i = 0; i < count; i++) {
        const Span& sp = spans[i];
        // Spans are cut to the surface; the mask position follows the cut.
        if (sp.y < 0 || sp.y >= surfH)
            continue;
        const int x0 = std::max(sp.x, 0);
        // The sum is taken in 64 bits so that a large x plus width cannot overflow before it is
        // cut to the surface width.
        const int x1 = int(std::min<int64_t>(int64_t(sp.x) + sp.width, surfW));
        if (x1 <= x0)
            continue;
        // Pitch counts bytes, so the row offset is added to the byte pointer before the cast; x0
        // then counts whole pixels.
        Pix* d = reinterpret_cast<Pix*>(base + ptrdiff_t(sp.y) * pitch) + x0;
        // maskX and maskY are the surface position of the mask's first byte. A span at x = -3 with
        // maskX = -5 starts at x0 = 0 and so reads from mask column 5.
        const uint8_t* c = mask + ptrdiff_t(sp.y - maskY) * stride + (x0 - maskX);
        for (int x = x0; x < x1; x++, d++, c++) {
            // Adding 1 lets coverage 255 pass alpha through unchanged: (256 * 255) >> 8 = 255.
            // Coverage 0 with alpha 255 gives 255 >> 8 = 0, which leaves the channels as they
            // were.
            const uint32_t s = ((uint32_t(*c) + 1) * alpha) >> 8;
            uint32_t v = 0;
            // Channels are blended in place, without shifting them down. The weights add up to
            // 256, so a mask of 0xFF0000 peaks at 0xFF000000 and still fits 32 bits. The final
            // mask drops fraction bits that would spill into the channel below; bits outside the
            // three masks end up zero.
            for (int k = 0; k < 3; k++)
                v |= ((((*d) & M[k]) * (256 - s) + (cf & M[k]) * s) >> 8) & M[k];
            *d = Pix(v);
        }
    }
}

} // namespace

bool DDImage::ConvertToPalette()
{
    if (!MemoryImage::ConvertToPalette())
        return false;
    // The palettised form is drawn from memory; the surface goes (an adopted one stays).
    if (surface && !externalSurface) {
        ReleaseSurface();
    }
    return true;
}

// Reads lockDesc, so the answer is only meaningful once a lock has filled it in. Zero tells
// callers to skip the draw.
int DDImage::RasteriserFormat() const
{
    const auto& pf = lockDesc.pixelFormat;
    if (pf.rgbBitCount == 32)
        return 0x888;
    // 565 and 555 share the same depth, so only the channel masks can tell them apart.
    if (pf.rgbBitCount == 16 && pf.rBitMask == 0xF800 && pf.gBitMask == 0x07E0 && pf.bBitMask == 0x001F)
        return 0x565;
    if (pf.rgbBitCount == 16 && pf.rBitMask == 0x7C00 && pf.gBitMask == 0x03E0 && pf.bBitMask == 0x001F)
        return 0x555;
    // The rasteriser has no writer for other layouts.
    return 0;
}

bool DDImage::DrawsMatrixQuads()
{
    if (Is3DTarget())
        return false;
    // Without a display, BlitImageMatrix hands the quad to the MemoryImage version, so no surface
    // layout has to be checked.
    if (!display)
        return true;
    // The layout is known from the lock; the draw locks the same surface. Under a lock held
    // already it is at hand.
    if (lockCount > 0)
        return RasteriserFormat() != 0;
    if (!LockSurface())
        return false;
    const bool drawn = RasteriserFormat() != 0;
    UnlockSurface();
    return drawn;
}

void DDImage::BlitImageMatrix(Image& src, float x, float y, const Matrix3x3& matrix, const Rect& clip,
                              const Color& color, int drawMode, const Rect& srcRect, bool bilinear)
{
    src.usedAsSource = true;
    if (Is3DTarget()) {
        // The quad is centred on the source rect, as the software path draws it.
        if (auto* m = src.AsMemoryImage(); m && display->renderer)
            display->renderer->BlitTransformed(*m, &clip, color, drawMode, srcRect, matrix, bilinear, x, y, true);
        return;
    }
    if (!display) {
        MemoryImage::BlitImageMatrix(src, x, y, matrix, clip, color, drawMode, srcRect, bilinear);
        return;
    }
    // A source with no memory image draws nothing, and this is settled before any lock is taken.
    auto* m = src.AsMemoryImage();
    if (!m)
        return;
    float at[4][2];
    MatrixQuadCorners(srcRect, matrix, x, y, at);
    // Under a lock already held (the widget walk holds one over its whole draw) taking it again
    // only counts, and a quad off the clip leaves the surface as the draw would.
    const bool held = lockCount > 0;
    if (held && QuadMissesClip(at, clip)) {
        if (surface)
            DropMemoryCopies();
        return;
    }
    if (!held && !LockSurface())
        return;
    // Has to follow the lock, since both the format and the size used for clipping come from
    // lockDesc.
    const int format = RasteriserFormat();
    const Rect inside = Rect::Intersection(clip, Rect(0, 0, int(lockDesc.width), int(lockDesc.height)));
    if (format && !inside.IsEmpty()) {
        // Scoped to this block, so the binding to the locked pixels ends before the surface is
        // unlocked.
        const AxisQuadExcept::Binding bound(static_cast<const Image*>(this), lockDesc.surface);
        DrawQuadAt(*m, srcRect, at, inside, color, lockDesc.surface, lockDesc.pitch, format, bilinear, drawMode == 1);
    }
    // Only a lock taken here is released; one that was held on entry stays with its owner.
    if (!held)
        UnlockSurface();
    if (surface)
        DropMemoryCopies();
}

void DDImage::BlitTriangles(Image& src, const TexturedVertex* triangles, int triangleCount, const Rect& clip,
                            const Color& color, int drawMode, float offsetX, float offsetY, bool bilinear)
{
    src.usedAsSource = true;
    if (Is3DTarget()) {
        if (auto* m = src.AsMemoryImage(); m && triangles && display->renderer)
            display->renderer->DrawTriangles(triangles, triangleCount, color, drawMode, *m, offsetX, offsetY,
                                             bilinear);
        return;
    }
    if (!display) {
        MemoryImage::BlitTriangles(src, triangles, triangleCount, clip, color, drawMode, offsetX, offsetY, bilinear);
        return;
    }
    // LockSurface comes last in the test, so an early return for a missing source or vertex list
    // leaves no lock behind.
    auto* m = src.AsMemoryImage();
    if (!m || !triangles || !LockSurface())
        return;
    const int format = RasteriserFormat();
    const Rect inside = Rect::Intersection(clip, Rect(0, 0, int(lockDesc.width), int(lockDesc.height)));
    if (format && !inside.IsEmpty())
        DrawTriangleList(*m, triangles, triangleCount, inside, color, offsetX, offsetY, lockDesc.surface,
                         lockDesc.pitch, format, bilinear, drawMode == 1);
    UnlockSurface();
    if (surface)
        DropMemoryCopies();
}

void DDImage::FillSpansCoverage(const Span* spans, int count, const Color& color, int drawMode, const uint8_t* mask,
                                int maskX, int maskY, int maskStride, int passThrough)
{
    if (count <= 0 || !spans || !mask)
        return;
    if (Is3DTarget()) {
        // Bounds are inclusive: a single span at x = 10 of width 5 gives left 10 and right 14,
        // hence the + 1 when the temporary image is sized.
        int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
        for (int i = 0; i < count; i++) {
            left = std::min(left, spans[i].x);
            top = std::min(top, spans[i].y);
            right = std::max(right, spans[i].x + spans[i].width - 1);
            bottom = std::max(bottom, spans[i].y);
        }
        // The caller's spans are moved to the temporary image's origin and stay moved.
        Span* moved = const_cast<Span*>(spans);
        for (int i = 0; i < count; i++) {
            moved[i].x -= left;
            moved[i].y -= top;
        }
        MemoryImage temp(app);
        temp.width = right - left + 1;
        temp.height = bottom - top + 1;
        temp.hasTransparency = true;
        temp.hasPartialAlpha = true;
        temp.OnPixelsChanged();
        // temp is a plain MemoryImage, so this does not come back into this method. Moving the
        // mask origin by the same amount keeps the lookup intact: x = 10 with maskX = 8 reads
        // column 2, and so does x = 0 with maskX = -2.
        temp.FillSpansCoverage(moved, count, color, drawMode, mask, maskX - left, maskY - top, maskStride,
                               passThrough);
        // The colour went into the temporary image during the fill, so the blit passes white
        // rather than applying it again.
        BlitImage(temp, left, top, Rect(0, 0, temp.width, temp.height), Color::White, drawMode);
        return;
    }
    if (!display) {
        MemoryImage::FillSpansCoverage(spans, count, color, drawMode, mask, maskX, maskY, maskStride, passThrough);
        return;
    }
    if (!LockSurface())
        return;
    const auto& pf = lockDesc.pixelFormat;
    const uint32_t M[3] = {pf.rBitMask, pf.gBitMask, pf.bBitMask};
    const uint32_t C[3] = {uint32_t(color.red), uint32_t(color.green), uint32_t(color.blue)};
    uint32_t cf = 0;
    // Scales each channel mask by its colour component to pack the colour in surface layout. Red
    // 128 under mask 0xF800 gives 0x7C00 after the shift and 0x7800 once masked.
    for (int k = 0; k < 3; k++)
        cf |= ((M[k] * C[k]) >> 8) & M[k];
    uint8_t* base = static_cast<uint8_t*>(lockDesc.surface);
    const int w = int(lockDesc.width), h = int(lockDesc.height);
    // Depths other than 16 and 32 write no pixels, but still pass through the unlock below.
    if (pf.rgbBitCount == 16)
        CoverageSpans<uint16_t>(spans, count, mask, maskX, maskY, maskStride, cf & 0xFFFF, uint32_t(color.alpha), M,
                                base, lockDesc.pitch, w, h);
    else if (pf.rgbBitCount == 32)
        CoverageSpans<uint32_t>(spans, count, mask, maskX, maskY, maskStride, cf, uint32_t(color.alpha), M, base,
                                lockDesc.pitch, w, h);
    UnlockSurface();
    if (surface)
        DropMemoryCopies();
}

} // namespace Fw
