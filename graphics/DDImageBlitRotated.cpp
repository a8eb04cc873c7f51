// The rotated (and sub-pixel placed) bilinear blit onto the display image's surface.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "graphics/DDImageBlitPixels.h"
#include "graphics/DDInterface.h"

namespace Fw {

using namespace blitpx;

namespace {

// Logical right shift that yields 0 for a shift of the whole word (a channel without bits).
inline uint32_t Shr(uint32_t v, int n) { return n >= 32 ? 0u : n <= 0 ? v : v >> n; }
inline uint32_t Shl(uint32_t v, int n) { return n >= 32 || n < 0 ? 0u : v << n; }

inline int Trunc32(double v)
{
    if (!(v == v))
        return 0;
    return int(std::clamp(v, -2147483648.0, 2147483647.0));
}

// White on any mask layout.
struct RotWhiteMask {
    const Format* f;
    uint32_t Pixel(uint32_t d, const Samples& s) const
    {
        const Sums t = Weigh(s);
        const Format& F = *f;
        return (Shl(Shr(t.SR8, 32 - F.b[0]), F.s[0]) + Fade(d, F.m[0], t.W)) |
               (Shl(Shr(t.SG, 24 - F.b[1]), F.s[1]) + Fade(d, F.m[1], t.W)) |
               (Shl(Shr(t.SB8, 16 - F.b[2]), F.s[2]) + Fade(d, F.m[2], t.W));
    }
};

// Colourised, every layout.
struct RotColour {
    const Format* f;
    uint32_t r, g, b, a;
    uint32_t Pixel(uint32_t d, const Samples& s) const
    {
        const Sums t = Weigh(s, a);
        const Format& F = *f;
        return (Shl(Shr(((t.SR8 >> 8) * (r + 1)), 32 - F.b[0]), F.s[0]) + Fade(d, F.m[0], t.W)) |
               (Shl(Shr(((t.SG >> 8) * (g + 1)), 24 - F.b[1]), F.s[1]) + Fade(d, F.m[1], t.W)) |
               (Shl(Shr(((t.SB8 >> 8) * (b + 1)), 16 - F.b[2]), F.s[2]) + Fade(d, F.m[2], t.W));
    }
};

// Additive, saturating, every layout.
struct RotAdd {
    const Format* f;
    uint32_t k[3];
    uint32_t Pixel(uint32_t d, const Samples& s) const
    {
        const Sums t = Weigh(s);
        const Format& F = *f;
        return Shl(F.Sat(0, ((Shr(t.SR8, 32 - F.b[0]) * k[0]) >> 8) + ((d & F.m[0]) >> F.s[0])), F.s[0]) |
               Shl(F.Sat(1, Shr(t.SG * k[1], 32 - F.b[1]) + ((d & F.m[1]) >> F.s[1])), F.s[1]) |
               Shl(F.Sat(2, Shr(t.SB8 * k[2], 24 - F.b[2]) + ((d & F.m[2]) >> F.s[2])), F.s[2]);
    }
};

struct RotSource {
    const uint8_t* idx;
    const uint32_t* p;  // colour table when idx is set, else the 32-bit pixels
    int width;          // of the source image
    Rect sr;
};

struct RotGeometry {
    RectDouble box;
    double cosA, sinA, x, y, cx, cy;
    int du, dv;
    int surfW, surfH;
};

template <class Pix, bool Pal, class Op>
void RotatedRows(const RotSource& src, const RotGeometry& g, uint8_t* base, int pitch, const Op& op)
{
    const int X0 = int(g.box.x);
    const int E = int(g.box.width - 1);
    const int Y0 = int(g.box.y);
    const int64_t W = src.sr.width, H = src.sr.height;
    const int64_t W16 = W * 65536, H16 = H * 65536;
    const int64_t du = g.du, dv = g.dv;
    auto fetch = [&](int sx, int sy) {
        const size_t at = size_t(src.sr.y + sy) * size_t(src.width) + size_t(src.sr.x + sx);
        return Pal ? src.p[src.idx[at]] : src.p[at];
    };
    for (int row = 0; double(row) < g.box.height; row++) {
        const int Y = Y0 + row;
        if (Y < 0 || Y >= g.surfH)
            continue;
        const double dx = double(X0) - g.cx - g.x, dy = double(Y) - g.cy - g.y;
        const int64_t u0 = Trunc32((dx * g.cosA - dy * g.sinA + g.cx) * 65536);
        const int64_t v0 = Trunc32((dy * g.cosA + g.cy + dx * g.sinA) * 65536);
        int64_t first = 0, last = E;
        if (du < 0) {
            if (u0 < 0)
                continue;
            first = std::max(first, (W16 - u0 - 0x27FFF) / du);
            last = std::min(last, (0x7FFF - u0) / du);
        } else if (du == 0) {
            if (!(u0 >= 0 && u0 < W16 - 65536))
                continue;
        } else {
            if ((u0 >> 16) >= W - 1)
                continue;
            first = std::max(first, (0x10000 - u0) / du);
            last = std::min(last, (W16 - u0 - 0x17FFF) / du);
        }
        if (dv < 0) {
            if (v0 < 0)
                continue;
            first = std::max(first, (H16 - v0 - 0x27FFF) / dv);
            last = std::min(last, -(v0 / dv));
        } else if (dv == 0) {
            if (!(v0 >= 0 && v0 < H16 - 65536))
                continue;
        } else {
            if ((v0 >> 16) >= H - 1)
                continue;
            first = std::max(first, (0x10000 - v0) / dv);
            last = std::min(last, (H16 - v0 - 0x17FFF) / dv);
        }
        // The bounds above are exact for the sample footprint; these guards only keep a
        // rounding slip at the ends from reading or writing outside the source or surface.
        auto fits = [&](int64_t i) {
            const int64_t sx = (u0 + i * du) >> 16, sy = (v0 + i * dv) >> 16;
            const int64_t X = X0 + i;
            return sx >= 0 && sx < W - 1 && sy >= 0 && sy < H - 1 && X >= 0 && X < g.surfW;
        };
        while (first <= last && !fits(first))
            first++;
        while (last >= first && !fits(last))
            last--;
        if (last < first)
            continue;
        uint32_t u = uint32_t(u0 + first * du), v = uint32_t(v0 + first * dv);
        Pix* d = reinterpret_cast<Pix*>(base + ptrdiff_t(Y) * pitch) + X0 + first;
        for (int64_t i = first; i <= last; i++, d++) {
            const int sx = int32_t(u) >> 16, sy = int32_t(v) >> 16;
            const uint32_t fu = (u & 0xFFFE) | 1, fv = (v & 0xFFFE) | 1;
            Samples s;
            s.p[0] = fetch(sx, sy);
            s.p[1] = fetch(sx + 1, sy);
            s.p[2] = fetch(sx, sy + 1);
            s.p[3] = fetch(sx + 1, sy + 1);
            if constexpr (requires { op.Empty(uint32_t(0)); }) {
                // Transparent corners of a rotated sprite: no sums to form.
                if (((s.p[0] | s.p[1] | s.p[2] | s.p[3]) >> 24) == 0) {
                    *d = Pix(op.Empty(*d));
                    u += uint32_t(g.du);
                    v += uint32_t(g.dv);
                    continue;
                }
            }
            s.b[0] = ((0x10000 - fu) * (0x10000 - fv)) >> 16;
            s.b[1] = (fu * (0x10000 - fv)) >> 16;
            s.b[2] = ((0x10000 - fu) * fv) >> 16;
            s.b[3] = (fu * fv) >> 16;
            *d = Pix(op.Pixel(*d, s));
            u += uint32_t(g.du);
            v += uint32_t(g.dv);
        }
    }
}

template <class Pix, class Op>
void RotatedAny(const RotSource& src, const RotGeometry& g, uint8_t* base, int pitch, const Op& op)
{
    if (src.idx)
        RotatedRows<Pix, true>(src, g, base, pitch, op);
    else
        RotatedRows<Pix, false>(src, g, base, pitch, op);
}

} // namespace

void DDImage::BlitImageRotated(Image& src, float x, float y, const Rect& srcRect, const Rect& clip,
                               const Color& color, int drawMode, double angle, float centerX, float centerY)
{
    src.usedAsSource = true;
    if (noLock)
        return;
    AnalyseAlpha();
    if (Is3DTarget()) {
        if (auto* m = dynamic_cast<MemoryImage*>(&src); m && display->renderer)
            display->renderer->BlitRotated(*m, x, y, srcRect, clip, color, drawMode, angle, centerX, centerY);
        return;
    }
    if (hasPartialAlpha || hasTransparency || DisplayIn3D() || !display) {
        MemoryImage::BlitImageRotated(src, x, y, srcRect, clip, color, drawMode, angle, centerX, centerY);
        return;
    }
    // The clip is held to the image so that every written pixel lies on the surface.
    const Rect bounded = Rect::Intersection(clip, Rect(0, 0, width, height));
    RotGeometry g;
    if (!RotatedBounds(srcRect, bounded, angle, x, y, centerX, centerY, g.box))
        return;
    auto* m = dynamic_cast<MemoryImage*>(&src);
    if (!m)
        return;
    m->AnalyseAlpha();
    // A source rect reaching outside the source image would sample outside its pixels.
    if (srcRect.x < 0 || srcRect.y < 0 || srcRect.x + srcRect.width > m->width ||
        srcRect.y + srcRect.height > m->height)
        return;
    RotSource s;
    s.idx = m->ColorTable() && m->PaletteIndices() ? m->PaletteIndices() : nullptr;
    s.p = s.idx ? m->ColorTable() : m->GetPixels();
    s.width = m->width;
    s.sr = srcRect;
    if (!s.p)
        return;
    g.cosA = std::cos(angle);
    g.sinA = std::sin(angle);
    g.du = Trunc32(g.cosA * 65536);
    g.dv = Trunc32(g.sinA * 65536);
    g.x = x;
    g.y = y;
    g.cx = centerX;
    g.cy = centerY;
    if (!LockSurface())
        return;
    const uint32_t bits = lockDesc.pixelFormat.rgbBitCount;
    g.surfW = int(lockDesc.width);
    g.surfH = int(lockDesc.height);
    if (bits == 16 || bits == 32) {
        const uint32_t gm = lockDesc.pixelFormat.gBitMask;
        const Format fmt(display->channels, lockDesc.pixelFormat.rBitMask, gm, lockDesc.pixelFormat.bBitMask);
        const Tint t(color);
        const bool standard = display->channels.standardOrder;
        uint8_t* base = static_cast<uint8_t*>(lockDesc.surface);
        const int pitch = lockDesc.pitch;
        auto go = [&](const auto& op) {
            if (bits == 16)
                RotatedAny<uint16_t>(s, g, base, pitch, op);
            else
                RotatedAny<uint32_t>(s, g, base, pitch, op);
        };
        if (drawMode != 0)
            go(RotAdd{&fmt, {t.k[0], t.k[1], t.k[2]}});
        else if (!(color == Color::White))
            go(RotColour{&fmt, t.r, t.g, t.b, t.a});
        else if (bits == 16 && standard && gm == 0x07E0)
            go(RotWhitePacked<L565>{});
        else if (bits == 16 && standard && gm == 0x03E0)
            go(RotWhitePacked<L555>{});
        else if (bits == 32 && standard)
            go(RotWhite32{});
        else
            go(RotWhiteMask{&fmt});
    }
    UnlockSurface();
    if (surface)
        DropMemoryCopies();
}

} // namespace Fw
