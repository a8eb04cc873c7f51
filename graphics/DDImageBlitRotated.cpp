// The rotated (and sub-pixel placed) bilinear blit onto the display image's surface.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "graphics/DDImageBlitPixels.h"
#include "graphics/DDInterface.h"

namespace Fw {

using namespace blitpx;

namespace {

// Logical right shift that yields 0 for a shift of the whole word (a channel without bits).
inline uint32_t Shr(uint32_t v, int n) { return n >= 32 ? 0u : n <= 0 ? v : v >> n; }
// A shift of 32 or more is undefined in C++, so it gives 0 here. A negative count also gives 0,
// whereas Shr treats a count of zero or less as no shift at all.
inline uint32_t Shl(uint32_t v, int n) { return n >= 32 || n < 0 ? 0u : v << n; }

// Converting a double outside the int range is undefined, so the value is clamped first: 1e12
// becomes 2147483647. Within the range the fraction is cut toward zero.
inline int Trunc32(double v)
{
    // NaN is the one value unequal to itself, and clamp would let it through to the cast.
    if (!(v == v))
        return 0;
    return int(std::clamp(v, -2147483648.0, 2147483647.0));
}

// White on any mask layout.
struct RotWhiteMask {
    // Not owned: it points at the Format on BlitImageRotated's stack, so the operation must not
    // outlive that call.
    const Format* f;
    uint32_t Pixel(uint32_t d, const Samples& s) const
    {
        // The red sum has its top bit at bit 31, green at bit 23 and blue at bit 15, hence the 32,
        // 24 and 16 in the shifts below. With 5 red bits the shift is 27, which leaves the five
        // highest bits ready to move to the channel's place.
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
        // The tint's alpha goes into the weights themselves, so the source sums and the W that
        // fades the destination stay in step.
        const Sums t = Weigh(s, a);
        const Format& F = *f;
        // The sum drops its low 8 bits before the multiplication so that the product still fits 32
        // bits. Adding 1 makes 255 neutral: times 256 restores the scale the shift took away, and
        // the channel shifts stay those of the white form.
        return (Shl(Shr(((t.SR8 >> 8) * (r + 1)), 32 - F.b[0]), F.s[0]) + Fade(d, F.m[0], t.W)) |
               (Shl(Shr(((t.SG >> 8) * (g + 1)), 24 - F.b[1]), F.s[1]) + Fade(d, F.m[1], t.W)) |
               (Shl(Shr(((t.SB8 >> 8) * (b + 1)), 16 - F.b[2]), F.s[2]) + Fade(d, F.m[2], t.W));
    }
};

// Additive, saturating, every layout.
struct RotAdd {
    const Format* f;
    // Channel factors in 256ths, applied to the source alone.
    uint32_t k[3];
    uint32_t Pixel(uint32_t d, const Samples& s) const
    {
        // W is not used: the destination is added at full strength instead of being faded.
        const Sums t = Weigh(s);
        const Format& F = *f;
        // Red is cut to its channel width before the multiplication, because its sum already
        // reaches bit 31 and would overflow. Green and blue have headroom and multiply first, and
        // the 8 bits of the factor are folded into the larger shift. Each total goes through Sat
        // before it is moved to its place, so it cannot spill into the neighbouring channel.
        return Shl(F.Sat(0, ((Shr(t.SR8, 32 - F.b[0]) * k[0]) >> 8) + ((d & F.m[0]) >> F.s[0])), F.s[0]) |
               Shl(F.Sat(1, Shr(t.SG * k[1], 32 - F.b[1]) + ((d & F.m[1]) >> F.s[1])), F.s[1]) |
               Shl(F.Sat(2, Shr(t.SB8 * k[2], 24 - F.b[2]) + ((d & F.m[2]) >> F.s[2])), F.s[2]);
    }
};

struct RotSource {
    // Null selects direct pixels. When it is set, each sample is an index into p.
    const uint8_t* idx;
    const uint32_t* p;  // colour table when idx is set, else the 32-bit pixels
    int width;          // of the source image
    Rect sr;
};

// The destination box plus the mapping back to the source. A destination pixel is taken relative
// to the centre (x + cx, y + cy), rotated, and moved to source coordinates by adding cx and cy
// again.
struct RotGeometry {
    RectDouble box;
    double cosA, sinA, x, y, cx, cy;
    // Source steps for one destination pixel to the right, in 16.16 fixed point. At angle 0 they
    // are 65536 and 0, one whole source pixel across and none down.
    int du, dv;
    int surfW, surfH;
};

#if GV_BLIT_AVX2
// The weight sums of Weigh for eight destination pixels, each lane the per-pixel arithmetic in
// 32-bit words (the all-transparent footprint included: its sums are 0 as well). p is the
// source rect's top-left pixel; indices stay within 32 bits (checked by the caller).
struct RotSums8 {
    // SRB carries red in its upper 16 bits and blue in its lower 16. They can share a word because
    // the four weights add up to at most 255, so a channel sum stays within 255 * 255 = 65025 and
    // never carries.
    __m256i W, SRB, SG;
};

__attribute__((target("avx2"))) inline RotSums8 RotWeighAvx2(uint32_t u, uint32_t v, __m256i stepU, __m256i stepV,
                                                           const uint32_t* p, int width)
{
    const __m256i low = _mm256_set1_epi32(0xFFFE), one = _mm256_set1_epi32(1), full = _mm256_set1_epi32(0x10000);
    const __m256i rb = _mm256_set1_epi32(0x00FF00FF), g = _mm256_set1_epi32(0x0000FF00);
    const __m256i U = _mm256_add_epi32(_mm256_set1_epi32(int(u)), stepU);
    const __m256i V = _mm256_add_epi32(_mm256_set1_epi32(int(v)), stepV);
    const __m256i at =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(V, 16), _mm256_set1_epi32(width)), _mm256_srai_epi32(U, 16));
    // Forcing the lowest bit on keeps both fractions and their complements between 1 and 65535.
    // With a fraction of 0 the complement would be 65536, and 65536 * 65536 wraps to 0 in 32 bits,
    // losing the pixel at whole positions.
    const __m256i fu = _mm256_or_si256(_mm256_and_si256(U, low), one);
    const __m256i fv = _mm256_or_si256(_mm256_and_si256(V, low), one);
    const __m256i iu = _mm256_sub_epi32(full, fu), iv = _mm256_sub_epi32(full, fv);
    // The order is upper left, upper right, lower left, lower right, and the weights in b follow
    // it. The caller's span guarantees that the right and lower neighbours exist.
    const __m256i px[4] = {_mm256_i32gather_epi32(reinterpret_cast<const int*>(p), at, 4),
                           _mm256_i32gather_epi32(reinterpret_cast<const int*>(p + 1), at, 4),
                           _mm256_i32gather_epi32(reinterpret_cast<const int*>(p + width), at, 4),
                           _mm256_i32gather_epi32(reinterpret_cast<const int*>(p + width + 1), at, 4)};
    const __m256i b[4] = {_mm256_srli_epi32(_mm256_mullo_epi32(iu, iv), 16),
                          _mm256_srli_epi32(_mm256_mullo_epi32(fu, iv), 16),
                          _mm256_srli_epi32(_mm256_mullo_epi32(iu, fv), 16),
                          _mm256_srli_epi32(_mm256_mullo_epi32(fu, fv), 16)};
    RotSums8 t{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    for (int k = 0; k < 4; k++) {
        // The position weight is scaled by the sample's alpha. An opaque sample at a whole
        // position has b = 65534 and so w = 254, not 255, which leaves a keep factor of 2 out of
        // 256 for the destination.
        const __m256i w = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(px[k], 24), b[k]), 16);
        t.W = _mm256_add_epi32(t.W, w);
        t.SRB = _mm256_add_epi32(t.SRB, _mm256_mullo_epi32(_mm256_and_si256(px[k], rb), w));
        t.SG = _mm256_add_epi32(t.SG, _mm256_mullo_epi32(_mm256_and_si256(px[k], g), w));
    }
    return t;
}

// RotWhite32 (Pix 32 bits) or RotWhitePacked<L> (16 bits) eight destination pixels at a time.
// Steps i from first while eight fit before last + 1 and returns where it stopped; d, u and v
// move along.
template <class Pix, class L>
__attribute__((target("avx2"))) int64_t RotWhiteAvx2(Pix*& d, int64_t i, int64_t last, uint32_t& u, uint32_t& v,
                                                     uint32_t du, uint32_t dv, const uint32_t* p, int width)
{
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i stepU = _mm256_mullo_epi32(lane, _mm256_set1_epi32(int(du)));
    const __m256i stepV = _mm256_mullo_epi32(lane, _mm256_set1_epi32(int(dv)));
    const __m256i rb = _mm256_set1_epi32(0x00FF00FF), g = _mm256_set1_epi32(0x0000FF00);
    const __m256i rbHigh = _mm256_set1_epi32(int(0xFF00FF00u)), gHigh = _mm256_set1_epi32(int(0xFFFF0000u));
    const __m256i red = _mm256_set1_epi32(0x00FF0000), c256 = _mm256_set1_epi32(256);
    // With i = 0 and last = 9 one block covers 0 to 7, and pixels 8 and 9 are left to the caller's
    // scalar loop.
    for (; i + 8 <= last + 1; i += 8) {
        const RotSums8 t = RotWeighAvx2(u, v, stepU, stepV, p, width);
        const __m256i keep = _mm256_sub_epi32(c256, t.W);
        if constexpr (sizeof(Pix) == 4) {
            const __m256i dq = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
            // Each channel has 16 bits of room, and 255 * keep plus 255 * W is at most 65280, so
            // neither field carries into the next. The masks leave the top byte of the stored
            // pixel at 0.
            const __m256i outRB = _mm256_and_si256(
                _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(dq, rb), keep), _mm256_and_si256(t.SRB, rbHigh)),
                rbHigh);
            const __m256i outG = _mm256_and_si256(
                _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(dq, g), keep), _mm256_and_si256(t.SG, gHigh)), red);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_srli_epi32(_mm256_or_si256(outRB, outG), 8));
        } else {
            // RotWhitePacked: the spread destination faded, plus the sums cut to the layout.
            const __m256i K = _mm256_set1_epi32(int(L::K));
            const __m256i d32 = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)));
            const __m256i spread = _mm256_and_si256(_mm256_or_si256(d32, _mm256_slli_epi32(d32, 16)), K);
            // The fade factor is reduced to 32nds to fit the gaps between the spread channels. A
            // keep of 256 gives 32 and leaves the destination unchanged, while a keep of 2 gives 0
            // and drops it.
            const __m256i faded =
                _mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi32(spread, _mm256_srli_epi32(keep, 3)), 5), K);
            const __m256i C = _mm256_srli_epi32(
                _mm256_or_si256(_mm256_and_si256(t.SRB, rbHigh), _mm256_and_si256(t.SG, red)), 8);
            // L::E: ((C & 0xFC00) << 11 for 5-6-5, 0xF800 << 10 for 5-5-5) | blue | red.
            const __m256i e = _mm256_or_si256(
                _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(C, _mm256_set1_epi32(L::GMax == 63 ? 0xFC00 : 0xF800)),
                                                  L::GMax == 63 ? 11 : 10),
                                _mm256_and_si256(_mm256_srli_epi32(C, 3), _mm256_set1_epi32(0x1F))),
                _mm256_and_si256(_mm256_srli_epi32(C, L::GMax == 63 ? 8 : 9), _mm256_set1_epi32(L::GMax == 63 ? 0xF800 : 0x7C00)));
            const __m256i r = _mm256_add_epi32(faded, e);
            // Green was moved to the upper half to make room, and this brings it back between red
            // and blue.
            const __m256i folded =
                _mm256_and_si256(_mm256_or_si256(r, _mm256_srli_epi32(r, 16)), _mm256_set1_epi32(0xFFFF));
            // The pack works on each 128-bit half separately, so the eight results land in
            // quarters 0 and 2. The permutation puts those side by side in the low half, which is
            // what gets stored.
            const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(folded, folded), 0xD8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed));
        }
        d += 8;
        u += 8 * du;
        v += 8 * dv;
    }
    return i;
}
#endif

// Each destination row is one straight line through the source. The row's start is computed in
// floating point, the part of the line that has a full 2 by 2 footprint is found by division, and
// that span is then walked in fixed point without bounds checks per pixel.
template <class Pix, bool Pal, class Op>
void RotatedRows(const RotSource& src, const RotGeometry& g, uint8_t* base, int pitch, const Op& op)
{
    const int X0 = int(g.box.x);
    const int E = int(g.box.width - 1);
    const int Y0 = int(g.box.y);
    const int64_t W = src.sr.width, H = src.sr.height;
    // The 64-bit type matters: differences such as W16 - u0 can exceed 32 bits when u0 has been
    // clamped to an extreme.
    const int64_t W16 = W * 65536, H16 = H * 65536;
    const int64_t du = g.du, dv = g.dv;
#if GV_BLIT_AVX2
    // The eight-wide form indexes the source with 32-bit offsets.
    [[maybe_unused]] const bool wide =
        !Pal && uint64_t(src.width) * uint64_t(src.sr.y + src.sr.height + 1) < (uint64_t(1) << 30);
    [[maybe_unused]] const uint32_t* origin =
        Pal ? nullptr : src.p + size_t(src.sr.y) * size_t(src.width) + size_t(src.sr.x);
#endif
    auto fetch = [&](int sx, int sy) {
        const size_t at = size_t(src.sr.y + sy) * size_t(src.width) + size_t(src.sr.x + sx);
        return Pal ? src.p[src.idx[at]] : src.p[at];
    };
    // The comparison is made in double so that a fractional height keeps its last, partly covered
    // row: 10.5 gives rows 0 to 10.
    for (int row = 0; double(row) < g.box.height; row++) {
        const int Y = Y0 + row;
        if (Y < 0 || Y >= g.surfH)
            continue;
        const double dx = double(X0) - g.cx - g.x, dy = double(Y) - g.cy - g.y;
        // Starting each row afresh from the angle keeps the truncation error of du and dv from
        // building up down the image. With angle 0, x = 10.5 and X0 = 10, u0 is -32768, half a
        // source pixel before the edge.
        const int64_t u0 = Trunc32((dx * g.cosA - dy * g.sinA + g.cx) * 65536);
        const int64_t v0 = Trunc32((dy * g.cosA + g.cy + dx * g.sinA) * 65536);
        int64_t first = 0, last = E;
        if (du < 0) {
            if (u0 < 0)
                continue;
            // The line runs leftward, so the right edge decides where it enters. With W = 10, u0
            // at column 20 and du = -65536 this gives 12, where the sample column is 8, the last
            // one with a right neighbour.
            first = std::max(first, (W16 - u0 - 0x27FFF) / du);
            last = std::min(last, (0x7FFF - u0) / du);
        } else if (du == 0) {
            // The column is the same along the whole row, so the row is taken or dropped as one,
            // and the divisions by du are avoided.
            if (!(u0 >= 0 && u0 < W16 - 65536))
                continue;
        } else {
            if ((u0 >> 16) >= W - 1)
                continue;
            first = std::max(first, (0x10000 - u0) / du);
            // With W = 10, u0 at column -2 and du = 65536 this gives 10, which samples column 8
            // and, as its neighbour, column 9.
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
            // The limits are W - 1 and H - 1 because the footprint also reads the next column and
            // row. A source rect one pixel wide or high therefore draws nothing.
            return sx >= 0 && sx < W - 1 && sy >= 0 && sy < H - 1 && X >= 0 && X < g.surfW;
        };
        // Testing the two ends is enough: sx, sy and X each move in one direction along the row,
        // so whatever lies between two fitting ends fits as well.
        while (first <= last && !fits(first))
            first++;
        while (last >= first && !fits(last))
            last--;
        if (last < first)
            continue;
        // Unsigned 32-bit words let negative steps wrap in a defined way, and inside the span the
        // values fit.
        uint32_t u = uint32_t(u0 + first * du), v = uint32_t(v0 + first * dv);
        Pix* d = reinterpret_cast<Pix*>(base + ptrdiff_t(Y) * pitch) + X0 + first;
        int64_t i = first;
#if GV_BLIT_AVX2
        // The vector path is compiled just for the operations whose arithmetic it repeats, and run
        // when the processor has AVX2. L565 merely fills the template parameter here, as the
        // 32-bit branch does not read it.
        if constexpr (!Pal && std::is_same_v<Op, RotWhite32> && sizeof(Pix) == 4) {
            if (wide && HasAvx2())
                i = RotWhiteAvx2<Pix, L565>(d, i, last, u, v, uint32_t(g.du), uint32_t(g.dv), origin, src.width);
        } else if constexpr (!Pal && sizeof(Pix) == 2 &&
                             (std::is_same_v<Op, RotWhitePacked<L565>> || std::is_same_v<Op, RotWhitePacked<L555>>)) {
            if (wide && HasAvx2())
                i = RotWhiteAvx2<Pix, std::conditional_t<std::is_same_v<Op, RotWhitePacked<L565>>, L565, L555>>(
                    d, i, last, u, v, uint32_t(g.du), uint32_t(g.dv), origin, src.width);
        }
#endif
        for (; i <= last; i++, d++) {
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
                    // The continue skips the steps at the loop's end, so the source position has
                    // to move here too, or the rest of the row would sample the wrong place.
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

// Settles the palette question once per blit, so the pixel loop is compiled separately for indexed
// and direct sources.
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
    // The alpha flags tested further down are brought up to date first, since they decide whether
    // the surface path may be used.
    AnalyseAlpha();
    if (Is3DTarget()) {
        if (auto* m = dynamic_cast<MemoryImage*>(&src); m && display->renderer)
            display->renderer->BlitRotated(*m, x, y, srcRect, clip, color, drawMode, angle, centerX, centerY);
        return;
    }
    // An image with alpha of its own is drawn by the memory version, because the surface
    // operations below write colour channels and keep no destination alpha.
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
    // Both the table and the indices are needed for an indexed source. With either absent the
    // 32-bit pixels are used.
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
    // The lock comes after the checks that can give up, so none of those returns has to unlock.
    // lockDesc is read from here until UnlockSurface.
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
        // The depth is known only at run time, so each operation is compiled for both pixel sizes
        // and one is chosen here. At other depths nothing is drawn, but the surface is still
        // unlocked.
        auto go = [&](const auto& op) {
            if (bits == 16)
                RotatedAny<uint16_t>(s, g, base, pitch, op);
            else
                RotatedAny<uint32_t>(s, g, base, pitch, op);
        };
        // The order matters: a draw mode other than 0 is additive even for white, then any tint
        // takes the colour form, and plain white gets the fixed layouts. A green mask of 0x07E0
        // means 5-6-5 and 0x03E0 means 5-5-5, and other masks fall through to RotWhiteMask.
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
    // The pixels just written make copies held in memory out of date.
    if (surface)
        DropMemoryCopies();
}

} // namespace Fw
