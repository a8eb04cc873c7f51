// The matrix draw of a bitmap whose edges lie along the axes (one to one, scaled, mirrored),
// row by row. The triangles, their edges and the texture coordinates of every span come from
// the rasteriser's own front end and walker set-up; only the way a span's texels are read
// differs: along an axis-aligned quad a span stays on one texel row, so where it also stays
// inside the texture it is drawn straight from that row without the general span's range
// divisions. The stores are the fillers' own, so the bytes are the same.
#include "graphics/swtri/FillerStages.h"
#include "graphics/swtri/FrontEnd.h"
#include "graphics/swtri/SoftwareRasteriser.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SWTRI_AVX2 1
#endif

namespace Fw {

namespace {

using namespace swtri;

constexpr int kCarried = 2; // u, v
constexpr int kFields[kCarried] = {kFieldU, kFieldV};
// Each strip triangle clips to at most seven vertices, a fan of five.
constexpr int kMaxFan = 5;

// The corners top-left, top-right, bottom-left, bottom-right as the matrix draw makes them.
bool AlongTheAxes(const TexturedVertex* v)
{
    return v[0].y == v[1].y && v[2].y == v[3].y && v[0].x == v[2].x && v[1].x == v[3].x && v[0].v == v[1].v &&
           v[2].v == v[3].v && v[0].u == v[2].u && v[1].u == v[3].u;
}

#if defined(SWTRI_AVX2)
// What both runs make of eight texels: the colour without its alpha, tinted, the weight A
// each pixel is drawn with (the texel's alpha scaled by the tint's when blended, the tint's
// alone otherwise), and which pixels are opaque and which are kept as they are.
struct Avx2Texels {
    __m256i colour, A, opaqueValue, opaque, keep;
};

struct Avx2Tinting {
    __m256i tintRb, tintG, greenByte, fixedA, ta, ones, ff, zero;
    bool white;
    __attribute__((target("avx2"))) Avx2Tinting(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
        : tintRb(_mm256_set1_epi32(int((r << 16) | b))), tintG(_mm256_set1_epi32(int(g))),
          greenByte(_mm256_set1_epi32(0x0000FF00)),
          fixedA(_mm256_set1_epi32(int((255u * a) >> 8))), ta(_mm256_set1_epi32(int(a))),
          ones(_mm256_set1_epi32(0x00010101)), ff(_mm256_set1_epi32(int(0xFF000000u))), zero(_mm256_setzero_si256()),
          white(r == 255 && g == 255 && b == 255)
    {
    }
    // Decodes eight texels into `t`; true when they are done with: every pixel opaque (stored)
    // or, blended, every one too faint to change its destination (left).
    template <bool Blended, bool Tinted>
    __attribute__((target("avx2"), always_inline)) bool Decide(__m256i s, __m256i* dst, Avx2Texels& t) const
    {
        Decode<Blended, Tinted>(s, t);
        if (_mm256_movemask_epi8(t.opaque) == -1) {
            _mm256_storeu_si256(dst, t.opaqueValue);
            return true;
        }
        return Blended && _mm256_movemask_epi8(t.keep) == -1;
    }
    // The colour of eight texels tinted, alpha 0: per channel floor(c * t / 256). Blue and red
    // are the high products of each 16-bit half with the channel moved into its high byte;
    // green is the low product, its high byte in place.
    __attribute__((target("avx2"), always_inline)) __m256i Tint(__m256i s) const
    {
        if (white)
            return _mm256_subs_epu8(_mm256_andnot_si256(ff, s), ones);
        const __m256i rb = _mm256_mulhi_epu16(_mm256_slli_epi16(s, 8), tintRb);
        const __m256i g = _mm256_mullo_epi16(_mm256_srli_epi16(s, 8), tintG);
        return _mm256_or_si256(rb, _mm256_and_si256(g, greenByte));
    }
    template <bool Blended, bool Tinted>
    __attribute__((target("avx2"), always_inline)) void Decode(__m256i s, Avx2Texels& t) const
    {
        const __m256i alpha = _mm256_srli_epi32(s, 24);
        t.colour = _mm256_andnot_si256(ff, s);
        t.A = alpha;
        if constexpr (Tinted) {
            t.colour = Tint(s);
            t.A = Blended ? _mm256_srli_epi32(_mm256_mullo_epi16(alpha, ta), 8) : fixedA;
        }
        t.opaqueValue = _mm256_or_si256(t.colour, ff);
        t.opaque = _mm256_cmpgt_epi32(t.A, _mm256_set1_epi32(239));
        t.keep = Blended ? _mm256_cmpgt_epi32(_mm256_set1_epi32(9), alpha) : zero;
    }
};

// The blended, opaque and kept lanes of eight pixels put together.
__attribute__((target("avx2"), always_inline)) inline __m256i Avx2Choose(const Avx2Texels& t, __m256i blended,
                                                                          __m256i d)
{
    const __m256i out = _mm256_blendv_epi8(blended, t.opaqueValue, t.opaque);
    return _mm256_blendv_epi8(out, d, t.keep);
}

// Eight pixels as Blend888 makes them of the colours weighted by A: per channel
// floor(c * A / 256) + floor(d * (255 - A) / 256), alpha 255. Red and blue in the 16-bit
// halves of each pixel, green (and the alpha byte, which the result sets anyway) in the
// others: no unpacking, and A in both halves of its pixel.
__attribute__((target("avx2"), always_inline)) inline __m256i Avx2BlendOntoRgb(const Avx2Texels& t, __m256i d)
{
    const __m256i low = _mm256_set1_epi32(0x00FF00FF);
    const __m256i A16 = _mm256_or_si256(t.A, _mm256_slli_epi32(t.A, 16));
    const __m256i inv16 = _mm256_sub_epi16(_mm256_set1_epi16(255), A16);
    const __m256i rb =
        _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(t.colour, low), A16), 8),
                         _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, low), inv16), 8));
    const __m256i g =
        _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(t.colour, 8), A16), 8),
                         _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(d, 8), inv16), 8));
    const __m256i out =
        _mm256_or_si256(_mm256_or_si256(rb, _mm256_slli_epi16(g, 8)), _mm256_set1_epi32(int(0xFF000000u)));
    return Avx2Choose(t, out, d);
}

// Eight ARGB pixels as Blend8888 makes them over opaque ones with weights of 1 and more: per
// channel floor(c * A / 256) + floor(floor(d * 255 / 256) * (256 - A) / 256), alpha 255.
__attribute__((target("avx2"), always_inline)) inline __m256i Avx2BlendOntoOpaqueArgb(const Avx2Texels& t,
                                                                                       __m256i d)
{
    const __m256i low = _mm256_set1_epi32(0x00FF00FF);
    const __m256i n255 = _mm256_set1_epi16(255);
    const __m256i A16 = _mm256_or_si256(t.A, _mm256_slli_epi32(t.A, 16));
    const __m256i inv16 = _mm256_sub_epi16(_mm256_set1_epi16(256), A16);
    const __m256i dRb = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, low), n255), 8);
    const __m256i dG = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(d, 8), n255), 8);
    const __m256i rb =
        _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(t.colour, low), A16), 8),
                         _mm256_srli_epi16(_mm256_mullo_epi16(dRb, inv16), 8));
    const __m256i g =
        _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(t.colour, 8), A16), 8),
                         _mm256_srli_epi16(_mm256_mullo_epi16(dG, inv16), 8));
    const __m256i out =
        _mm256_or_si256(_mm256_or_si256(rb, _mm256_slli_epi16(g, 8)), _mm256_set1_epi32(int(0xFF000000u)));
    return Avx2Choose(t, out, d);
}

// The largest step along a texel row for which eight pixels read within sixteen texels from
// their first: 7 steps and a fraction short of a texel stay under 16 texels.
constexpr uint32_t kMaxPairStep = (15u << 16) / 7;

// The texels row[at] of eight pixels stepping gu along a texel row, the first at `base`, with
// `available` texels from `row` on: magnified, from one load of the eight from the first;
// shrunk to no less than 7/15, from two of the sixteen; else (and near the texture's end)
// gathered, lanes outside `mask` left 0.
__attribute__((target("avx2"), always_inline)) inline __m256i Avx2SteppedTexels(const uint32_t* row, uint32_t base,
                                                                                __m256i at, uint32_t gu,
                                                                                uint64_t available, __m256i mask)
{
    const __m256i index = _mm256_sub_epi32(at, _mm256_set1_epi32(int(base)));
    const auto* first = reinterpret_cast<const __m256i*>(row + base);
    if (gu <= 0x10000u && uint64_t(base) + 8 <= available)
        return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(first), index);
    if (gu <= kMaxPairStep && uint64_t(base) + 16 <= available)
        return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(first), index),
                                  _mm256_permutevar8x32_epi32(_mm256_loadu_si256(first + 1), index),
                                  _mm256_cmpgt_epi32(index, _mm256_set1_epi32(7)));
    return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(row), at, mask, 4);
}

// The texels of eight pixels at a time stepping at most a texel each along one row: the
// lanes' positions kept in a vector, each eight one load from its first texel, permuted.
// Fits says whether n pixels from u can be drawn so: magnified, without wrapping, and every
// whole eight's texels among the `available` from the row's first.
struct Avx2Magnified {
    __m256i position, eightSteps;
    uint32_t u, gu8;

    static bool Fits(uint32_t u, uint32_t gu, int64_t n, uint64_t available)
    {
        const int64_t eights = n & ~int64_t(7);
        return gu <= 0x10000u && eights > 0 && uint64_t(u) + uint64_t(n - 1) * gu <= UINT32_MAX &&
               ((uint64_t(u) + uint64_t(eights - 8) * gu) >> 16) + 8 <= available;
    }
    __attribute__((target("avx2"))) Avx2Magnified(uint32_t first, uint32_t gu, __m256i laneSteps)
        : position(_mm256_add_epi32(_mm256_set1_epi32(int(first)), laneSteps)),
          eightSteps(_mm256_set1_epi32(int(8 * gu))), u(first), gu8(8 * gu)
    {
    }
    __attribute__((target("avx2"), always_inline)) __m256i Next(const uint32_t* row)
    {
        const __m256i at = _mm256_srli_epi32(position, 16);
        const __m256i index = _mm256_sub_epi32(at, _mm256_broadcastd_epi32(_mm256_castsi256_si128(at)));
        const __m256i s =
            _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + (u >> 16))), index);
        position = _mm256_add_epi32(position, eightSteps);
        u += gu8;
        return s;
    }
};

// Eight 32-bit RGB pixels at a time from consecutive texels, lane for lane what the stage's
// Shade4 stores; returns how many pixels it drew (a multiple of eight). The tint factors
// are bytes here. A white tint (a fade) scales each channel by 255 / 256, which floors to
// one less for every non-zero byte: a saturating subtraction instead of the products.
// Stepped, the texels are row[(u + j * gu) >> 16] in 32-bit steps as the stage's Run<false>
// takes them, `available` texels from the row's first on, else texel[j].
template <bool Blended, bool Tinted, bool Stepped = false>
__attribute__((target("avx2"))) int64_t Avx2RunRGB(uint32_t* p, const uint32_t* texel, int64_t n, uint32_t ta,
                                                   uint32_t tr, uint32_t tg, uint32_t tb, uint32_t u = 0,
                                                   uint32_t gu = 0, uint64_t available = 0)
{
    const Avx2Tinting tinting(ta, tr, tg, tb);
    const __m256i laneSteps = _mm256_mullo_epi32(_mm256_set1_epi32(int(gu)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    int64_t j = 0;
    if (Stepped && Avx2Magnified::Fits(u, gu, n, available)) {
        Avx2Magnified texels(u, gu, laneSteps);
        for (const int64_t eights = n & ~int64_t(7); j < eights; j += 8) {
            auto* dst = reinterpret_cast<__m256i*>(p + j);
            Avx2Texels t;
            if (tinting.Decide<Blended, Tinted>(texels.Next(texel), dst, t))
                continue;
            _mm256_storeu_si256(dst, Avx2BlendOntoRgb(t, _mm256_loadu_si256(dst)));
        }
        return j;
    }
    for (; j + 8 <= n; j += 8) {
        auto* dst = reinterpret_cast<__m256i*>(p + j);
        __m256i s;
        if constexpr (Stepped) {
            const uint32_t uj = u + uint32_t(j) * gu;
            const __m256i at = _mm256_srli_epi32(_mm256_add_epi32(_mm256_set1_epi32(int(uj)), laneSteps), 16);
            s = Avx2SteppedTexels(texel, uj >> 16, at, gu, available, _mm256_set1_epi32(-1));
        } else {
            s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texel + j));
        }
        Avx2Texels t;
        if (tinting.Decide<Blended, Tinted>(s, dst, t))
            continue;
        _mm256_storeu_si256(dst, Avx2BlendOntoRgb(t, _mm256_loadu_si256(dst)));
    }
    return j;
}

// Eight ARGB pixels at a time over opaque destination pixels, lane for lane what the stage's
// Store writes there. Stops (returning how many it drew, a multiple of eight) at the first
// eight with a blended pixel that is not opaque or has a weight of 0, which the stage's own
// store takes.
template <bool Blended, bool Tinted>
__attribute__((target("avx2"))) int64_t Avx2RunARGBOverOpaque(uint32_t* p, const uint32_t* texel, int64_t n,
                                                              uint32_t ta, uint32_t tr, uint32_t tg, uint32_t tb)
{
    const Avx2Tinting tinting(ta, tr, tg, tb);
    const __m256i ff = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i all = _mm256_set1_epi32(-1);
    int64_t j = 0;
    for (; j + 8 <= n; j += 8) {
        auto* dst = reinterpret_cast<__m256i*>(p + j);
        Avx2Texels t;
        if (tinting.Decide<Blended, Tinted>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(texel + j)), dst, t))
            continue;
        const __m256i d = _mm256_loadu_si256(dst);
        const __m256i blendLanes = _mm256_andnot_si256(_mm256_or_si256(t.opaque, t.keep), all);
        const __m256i odd = _mm256_or_si256(_mm256_cmpeq_epi32(t.A, _mm256_setzero_si256()),
                                            _mm256_xor_si256(_mm256_cmpeq_epi32(_mm256_and_si256(d, ff), ff), all));
        if (_mm256_movemask_epi8(_mm256_and_si256(blendLanes, odd)) != 0)
            break;
        _mm256_storeu_si256(dst, Avx2BlendOntoOpaqueArgb(t, d));
    }
    return j;
}

// Opaque copies onto either 32-bit layout: the texel (tinted) with its alpha set, eight at a
// time.
template <bool Tinted>
__attribute__((target("avx2"))) int64_t Avx2CopyOpaque(uint32_t* p, const uint32_t* texel, int64_t n, uint32_t ta,
                                                       uint32_t tr, uint32_t tg, uint32_t tb)
{
    const Avx2Tinting tinting(ta, tr, tg, tb);
    const __m256i ff = _mm256_set1_epi32(int(0xFF000000u));
    int64_t j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texel + j));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + j), _mm256_or_si256(Tinted ? tinting.Tint(s) : s, ff));
    }
    return j;
}

// A tint without blending stores every pixel opaque when its alpha leaves a weight of 240 or
// more, as the fillers' store has it.
inline bool OpaqueTint(uint32_t ta)
{
    return ((255u * ta) >> 8) >= 240u;
}

// Asked once at start-up: the row stores ask for every row.
const bool kHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

inline bool HasAvx2()
{
    return kHasAvx2;
}
#endif

// One store of the row walk, from the destination's first pixel and the texture's first
// texel: b runs of n consecutive texels, the first from texel a, each next one c texels and
// d pixels after the one before (the rows of a picture drawn one to one are one record); a
// run stepping along one texel row (a: the row's first texel, b: u, c: its step); or a span
// the filler draws itself (a, b: u and v, c, d: their steps).
struct PlannedStore {
    enum Kind : uint8_t { kRun, kStepped, kSpan };
    int64_t pixel;
    int32_t n;
    uint32_t a, b, c, d;
    Kind kind;
};

#if defined(SWTRI_AVX2)
// From this many pixels a run's vector stores start on a 32-byte boundary.
constexpr int64_t kLongRun = 256;
// The lanes below `count` (0 to 8) of a mask.
__attribute__((target("avx2"), always_inline)) inline __m256i Avx2FirstLanes(int64_t count)
{
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(int(count)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// The runs and stepped runs of a plan replayed in one loop, lane for lane what the stage's
// Shade stores: opaque copies (Copy) or blended and tinted pixels onto 32-bit RGB, the
// screen's layout. A run goes eight at a time, a long one (kLongRun pixels or more) from a
// 32-byte boundary of the destination: on a short one that head would cost more than the
// split stores it saves. The pixels before the boundary and the last few of a row go through
// masked loads and stores rather than one by one (a short copy's last eight are stored whole
// again instead). A stepped run that magnifies reads its eight texels from one load of the
// eight at its first, permuted, rather than gathered. Returns at the first store that is a
// general span (or at `end`), which the stage draws itself.
template <bool Copy, bool Blended, bool Tinted>
__attribute__((target("avx2"))) const PlannedStore* Avx2Replay(uint32_t* first, const uint32_t* texels, uint32_t count,
                                                               const PlannedStore* k, const PlannedStore* end,
                                                               uint32_t ta, uint32_t tr, uint32_t tg, uint32_t tb)
{
    const Avx2Tinting tinting(ta, tr, tg, tb);
    const __m256i ff = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const auto whole = [&](uint32_t* p, __m256i s) __attribute__((target("avx2"), always_inline)) {
        if constexpr (Copy) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_or_si256(Tinted ? tinting.Tint(s) : s, ff));
        } else {
            auto* dst = reinterpret_cast<__m256i*>(p);
            Avx2Texels x;
            if (!tinting.Decide<Blended, Tinted>(s, dst, x))
                _mm256_storeu_si256(dst, Avx2BlendOntoRgb(x, _mm256_loadu_si256(dst)));
        }
    };
    // What a blend stores over eight pixels, without storing it.
    const auto ofEight = [&](const uint32_t* p, __m256i s) __attribute__((target("avx2"), always_inline)) {
        Avx2Texels x;
        tinting.Decode<Blended, Tinted>(s, x);
        return Avx2BlendOntoRgb(x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    };
    // Only the lanes in `mask` are read or written.
    const auto part = [&](uint32_t* p, __m256i s, __m256i mask) __attribute__((target("avx2"), always_inline)) {
        __m256i out;
        if constexpr (Copy) {
            out = _mm256_or_si256(Tinted ? tinting.Tint(s) : s, ff);
        } else {
            Avx2Texels x;
            tinting.Decode<Blended, Tinted>(s, x);
            out = Avx2BlendOntoRgb(x, _mm256_maskload_epi32(reinterpret_cast<const int*>(p), mask));
        }
        _mm256_maskstore_epi32(reinterpret_cast<int*>(p), mask, out);
    };
    for (; k != end; ++k) {
        uint32_t* p = first + k->pixel;
        const uint32_t* row = texels + k->a;
        const int64_t n = k->n;
        if (k->kind == PlannedStore::kRun) {
            const __m256i tail = Avx2FirstLanes(n & 7);
            for (uint32_t r = 0; r < k->b; ++r, p += k->d, row += k->c) {
                // A short row's texels and pixels two rows on asked for now: they come from
                // memory, and a row this short ends before the processor's look-ahead starts.
                if (n < kLongRun && r + 2 < k->b) {
                    const char* nextTexels = reinterpret_cast<const char*>(row + 2 * size_t(k->c));
                    const char* nextPixels = reinterpret_cast<const char*>(p + 2 * size_t(k->d));
                    for (int64_t at = 0; at < n * 4; at += 64) {
                        __builtin_prefetch(nextTexels + at);
                        __builtin_prefetch(nextPixels + at, 1);
                    }
                }
                int64_t j = 0;
                if (n >= kLongRun) {
                    j = std::min<int64_t>(n, int64_t((32 - (reinterpret_cast<uintptr_t>(p) & 31)) & 31) / 4);
                    if (j > 0) {
                        const __m256i mask = Avx2FirstLanes(j);
                        part(p, _mm256_maskload_epi32(reinterpret_cast<const int*>(row), mask), mask);
                    }
                    for (; j + 8 <= n; j += 8)
                        whole(p + j, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + j)));
                    if (j < n) {
                        const __m256i mask = Avx2FirstLanes(n - j);
                        part(p + j, _mm256_maskload_epi32(reinterpret_cast<const int*>(row + j), mask), mask);
                    }
                } else if (Copy || n < 8 || (n & 7) == 0) {
                    for (; j + 8 <= n; j += 8)
                        whole(p + j, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + j)));
                    if (j < n) {
                        // A copy's last eight pixels stored again whole: the ones stored
                        // already get the same words, without a masked load and store.
                        if (Copy && n >= 8)
                            whole(p + n - 8, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + n - 8)));
                        else
                            part(p + j, _mm256_maskload_epi32(reinterpret_cast<const int*>(row + j), tail), tail);
                    }
                } else {
                    // A blend's last eight pixels worked out from the pixels as they were and
                    // stored after the others: where they overlap they hold the same words.
                    const __m256i last =
                        ofEight(p + n - 8, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + n - 8)));
                    for (; j + 8 <= n; j += 8)
                        whole(p + j, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + j)));
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 8), last);
                }
            }
        } else if (k->kind == PlannedStore::kStepped) {
            // Texel j is row[(u + j * gu) >> 16] in 32-bit steps, as the stage's Run<false>.
            const uint32_t u = k->b, gu = k->c;
            const uint64_t available = count > k->a ? count - k->a : 0;
            const __m256i steps = _mm256_mullo_epi32(_mm256_set1_epi32(int(gu)), laneIndex);
            int64_t j = 0;
            if (Avx2Magnified::Fits(u, gu, n, available)) {
                Avx2Magnified magnified(u, gu, steps);
                for (const int64_t eights = n & ~int64_t(7); j < eights; j += 8)
                    whole(p + j, magnified.Next(row));
            }
            for (; j < n; j += 8) {
                const uint32_t uj = u + uint32_t(j) * gu, base = uj >> 16;
                const __m256i at = _mm256_srli_epi32(_mm256_add_epi32(_mm256_set1_epi32(int(uj)), steps), 16);
                const __m256i mask = j + 8 <= n ? _mm256_set1_epi32(-1) : Avx2FirstLanes(n - j);
                const __m256i s = Avx2SteppedTexels(row, base, at, gu, available, mask);
                if (j + 8 <= n)
                    whole(p + j, s);
                else
                    part(p + j, s, mask);
            }
        } else {
            return k;
        }
    }
    return end;
}
#endif

// What the row walk makes of a quad depends only on its corners, the clip, the texture's
// shape and the destination's pitch and format; not on the texels or the colour. A scene's
// pictures are drawn at the same place frame after frame, so the stores of the last quads
// walked are kept (per thread) and a quad drawn again unchanged replays them: the same
// stores, so the same bytes, without the clip, set-up and walk.
struct PlanKey {
    TexturedVertex corners[4];
    int32_t clip[4];
    int32_t except[4];
    int32_t texWidth, texHeight, texPitch, pitch, format;
};
// Compared and hashed as bytes: no padding.
static_assert(sizeof(PlanKey) == 4 * sizeof(TexturedVertex) + 13 * sizeof(int32_t));

class PlanCache {
public:
    // Enough for the busiest scene's pictures with its interface: a frame that draws more
    // quads than the cache keeps would push every one out before it came round again.
    static constexpr int kEntries = 512;
    // A quad whose walk takes more stores than this (a large scaled picture) is walked
    // every time.
    static constexpr size_t kMaxStores = 8192;
    // The stores kept over all entries (32 bytes each), counted by what their vectors hold
    // allocated: past it the least recently used go.
    static constexpr size_t kMaxKeptStores = size_t(1) << 18;

    struct Entry {
        PlanKey key;
        bool valid = false;
        bool replayable = false; // else the quad is known to be walked
        // The entry looked up after this one the last time, its first slot and its stores.
        int16_t next = -1;
        uint16_t nextSlot = 0;
        const void* nextStores = nullptr;
        std::vector<PlannedStore> stores;
    };

    // Over every byte of the key: the words of 8 bytes, then the rest (the format) as one more.
    static uint64_t Hash(const PlanKey& key)
    {
        uint64_t h = 0xcbf29ce484222325ull;
        const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
        const auto mix = [&h](uint64_t word) {
            h = (h ^ word) * 0x100000001b3ull;
            h ^= h >> 29;
        };
        size_t i = 0;
        for (; i + 8 <= sizeof key; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            mix(word);
        }
        if (i < sizeof key) {
            uint64_t word = 0;
            std::memcpy(&word, bytes + i, sizeof key - i);
            mix(word);
        }
        return h;
    }

    size_t KeptStores() const { return m_keptStores; }
    uint64_t replays = 0, walks = 0;

    // Through the index by hash: a look-up costs the same however many entries are kept, and
    // reads no entry but the one whose hash it finds (a drawn picture's look-up, every frame,
    // is one line of the index and the entry's key).
    Entry* Find(const PlanKey& key, uint64_t hash)
    {
        const uint32_t check = uint32_t(hash >> 32);
        for (uint32_t s = uint32_t(hash) & kSlotMask; m_slots[s].entry >= 0; s = (s + 1) & kSlotMask) {
            const int i = m_slots[s].entry;
            if (m_slots[s].check == check && m_entries[i].valid &&
                std::memcmp(&m_entries[i].key, &key, sizeof key) == 0) {
                m_used[i] = ++m_clock;
                Chain(i, hash);
                return &m_entries[i];
            }
        }
        return nullptr;
    }

    // The least recently used entry, emptied and keyed for a walk to record into.
    Entry& Take(const PlanKey& key, uint64_t hash)
    {
        const int i = Oldest();
        Entry& victim = m_entries[i];
        Drop(i);
        victim.key = key;
        m_hashes[i] = hash;
        uint32_t s = uint32_t(hash) & kSlotMask;
        while (m_slots[s].entry >= 0)
            s = (s + 1) & kSlotMask;
        m_slots[s] = {uint32_t(hash >> 32), int16_t(i)};
        m_indexed[i] = true;
        m_used[i] = ++m_clock;
        Chain(i, hash);
        return victim;
    }

    // After a walk recorded into `entry`: its stores count, and the oldest others go while
    // the kept stores pass the budget.
    void Kept(Entry& entry)
    {
        // A walk that was not kept (too many stores) must not hold on to what it grew.
        if (!entry.replayable)
            std::vector<PlannedStore>().swap(entry.stores);
        else
            entry.stores.shrink_to_fit();
        m_keptStores += entry.stores.capacity();
        const int self = int(&entry - m_entries);
        while (m_keptStores > kMaxKeptStores) {
            const int i = OldestHolding(self);
            if (i < 0)
                break;
            Drop(i);
        }
    }

private:
    // A frame draws its quads in the order of the last one, each looked up while the one
    // before it is still to be drawn: the next one's entry, slot, stamp and stores are
    // fetched from memory meanwhile. A link gone stale only fetches in vain.
    void Chain(int i, uint64_t hash)
    {
        if (m_last >= 0 && m_last != i) {
            Entry& before = m_entries[m_last];
            before.next = int16_t(i);
            before.nextSlot = uint16_t(hash & kSlotMask);
            before.nextStores = m_entries[i].stores.data();
        }
        m_last = i;
        const Entry& e = m_entries[i];
        if (e.next < 0)
            return;
        const auto* next = reinterpret_cast<const char*>(&m_entries[e.next]);
        for (size_t at = 0; at < sizeof(Entry); at += 64)
            __builtin_prefetch(next + at);
        __builtin_prefetch(next + sizeof(Entry) - 1);
        __builtin_prefetch(&m_slots[e.nextSlot]);
        __builtin_prefetch(&m_used[e.next], 1);
        if (e.nextStores)
            __builtin_prefetch(e.nextStores);
    }

    // The least recently used entry (an empty one first), other than `except`. An entry is
    // empty exactly when its stamp is 0 (a taken entry is made valid before the next call),
    // so the stamps alone are read, not the large entries.
    int Oldest(int except = -1) const
    {
        int oldest = except == 0 ? 1 : 0;
        for (int i = 0; i < kEntries; ++i) {
            if (i == except)
                continue;
            if (m_used[i] == 0)
                return i;
            if (m_used[i] < m_used[oldest])
                oldest = i;
        }
        return oldest;
    }

    // The least recently used entry that holds stores, other than `except`; -1 when none does.
    int OldestHolding(int except) const
    {
        int oldest = -1;
        for (int i = 0; i < kEntries; ++i)
            if (i != except && m_entries[i].stores.capacity() != 0 && (oldest < 0 || m_used[i] < m_used[oldest]))
                oldest = i;
        return oldest;
    }

    void Drop(int i)
    {
        Entry& e = m_entries[i];
        if (e.valid)
            m_keptStores -= e.stores.capacity();
        if (m_indexed[i])
            Unindex(i);
        e.valid = false;
        e.replayable = false;
        e.next = -1;
        e.nextStores = nullptr;
        // Freed, not cleared: the budget counts allocations, and an emptied vector keeps its own.
        std::vector<PlannedStore>().swap(e.stores);
        m_used[i] = 0;
        m_hashes[i] = 0;
    }

    // Takes entry i's slot out of the index; the slots after it in its probe run move up
    // where their own first slot allows, so that no run has a gap.
    void Unindex(int i)
    {
        m_indexed[i] = false;
        uint32_t hole = uint32_t(m_hashes[i]) & kSlotMask;
        while (m_slots[hole].entry != i)
            hole = (hole + 1) & kSlotMask;
        for (uint32_t s = (hole + 1) & kSlotMask; m_slots[s].entry >= 0; s = (s + 1) & kSlotMask) {
            const uint32_t home = uint32_t(m_hashes[m_slots[s].entry]) & kSlotMask;
            // The slot may move to the hole when its first slot does not lie after the hole
            // within the run (from hole + 1 round to s).
            if (((s - home) & kSlotMask) >= ((s - hole) & kSlotMask)) {
                m_slots[hole] = m_slots[s];
                hole = s;
            }
        }
        m_slots[hole] = Slot{};
    }

    // An open-addressed index of twice as many slots as entries, probed linearly.
    static constexpr uint32_t kSlots = 2 * kEntries;
    static constexpr uint32_t kSlotMask = kSlots - 1;
    static_assert((kSlots & kSlotMask) == 0 && kEntries <= INT16_MAX);
    struct Slot {
        uint32_t check = 0;  // the high half of the entry's hash
        int16_t entry = -1;  // -1: empty
    };

    Entry m_entries[kEntries];
    uint64_t m_hashes[kEntries] = {};
    uint64_t m_used[kEntries] = {};
    bool m_indexed[kEntries] = {};
    Slot m_slots[kSlots];
    uint64_t m_clock = 0;
    size_t m_keptStores = 0;
    int m_last = -1; // the entry looked up last
};

thread_local PlanCache tPlans;

// A walk's record of its stores, unless there were too many.
struct PlanRecord {
    std::vector<PlannedStore>* stores = nullptr;
    bool complete = true;

    void Add(PlannedStore::Kind kind, int64_t pixel, int64_t n, uint32_t a, uint32_t b = 0, uint32_t c = 0,
             uint32_t d = 0)
    {
        if (!complete)
            return;
        if (stores->size() >= PlanCache::kMaxStores) {
            complete = false;
            return;
        }
        stores->push_back({pixel, int32_t(n), a, b, c, d, kind});
    }

    // A run of n texels from `texel`: the next of a series when it lies as far on from the
    // last one, on the texture and on the screen, as the series' runs lie from each other.
    void AddRun(int64_t pixel, int64_t n, uint32_t texel)
    {
        if (complete && !stores->empty()) {
            PlannedStore& last = stores->back();
            if (last.kind == PlannedStore::kRun && last.n == n && last.b < UINT32_MAX) {
                const int64_t texelStep = int64_t(texel) - int64_t(last.a), pixelStep = pixel - last.pixel;
                if (last.b == 1) {
                    if (texelStep >= 0 && texelStep <= UINT32_MAX && pixelStep > 0 && pixelStep <= UINT32_MAX) {
                        last.b = 2;
                        last.c = uint32_t(texelStep);
                        last.d = uint32_t(pixelStep);
                        return;
                    }
                } else if (texelStep == int64_t(last.b) * last.c && pixelStep == int64_t(last.b) * last.d) {
                    ++last.b;
                    return;
                }
            }
        }
        Add(PlannedStore::kRun, pixel, n, texel, 1);
    }
};

// Consecutive texels for consecutive pixels. The pieces of one row that continue each other
// on the texture as on the screen (the two triangles of a quad meet on the diagonal) are
// drawn as one, which keeps the vector stores going across the join.
template <class Pixel>
struct ContiguousRun {
    Pixel* p = nullptr;
    const uint32_t* texel = nullptr;
    int64_t n = 0;
};

template <class Stage>
class RowDrawer {
public:
    using Pixel = typename Stage::Pixel;
    RowDrawer(const Stage& stage, Pixel* first, PlanRecord* record) : s(stage), m_first(first), m_record(record) {}

    // One span of n pixels starting with the coordinates c and stepping by g.
    SWTRI_ALWAYS_INLINE void Span(Pixel* p, int64_t n, const uint32_t* c, const uint32_t* g)
    {
        constexpr int64_t kWrap = int64_t(1) << 32;
        const int64_t gu = int32_t(g[0]), gv = int32_t(g[1]);
        const int64_t u0 = c[0], v0 = c[1];
        const int64_t vLast = v0 + (n - 1) * gv;
        // Both ends on one texel row, so every pixel between is.
        if (vLast >= 0 && vLast < kWrap && (v0 >> 16) == (vLast >> 16)) {
            const uint64_t rowBase = uint64_t(v0 >> 16) * s.width;
            if (rowBase < s.count) {
                const int64_t limit = std::min<int64_t>(int64_t(s.count - rowBase) << 16, kWrap);
                const int64_t uLast = u0 + (n - 1) * gu;
                if (uLast >= 0 && uLast < limit && u0 < limit) {
                    Inside(p, s.texels + rowBase, u0, gu, n);
                    return;
                }
            }
        }
        // Off the texture or across texel rows: the general span.
        Flush();
        if (m_record)
            m_record->Add(PlannedStore::kSpan, p - m_first, n, c[0], c[1], g[0], g[1]);
        s.Span(p, n, c, g);
    }

    SWTRI_ALWAYS_INLINE void Flush()
    {
        if (m_run.n <= 0)
            return;
        if (m_record)
            m_record->AddRun(m_run.p - m_first, m_run.n, uint32_t(m_run.texel - s.texels));
        Store(m_run.p, m_run.texel, m_run.n);
        m_run.n = 0;
    }

    void Replay(const PlannedStore& k) const
    {
        Pixel* p = m_first + k.pixel;
        switch (k.kind) {
        case PlannedStore::kRun:
            for (uint32_t r = 0; r < k.b; ++r)
                Store(p + int64_t(r) * k.d, s.texels + k.a + size_t(r) * k.c, k.n);
            break;
        case PlannedStore::kStepped: StoreStepped(p, s.texels + k.a, k.b, k.c, k.n); break;
        case PlannedStore::kSpan: {
            const uint32_t c[2] = {k.a, k.b}, g[2] = {k.c, k.d};
            s.Span(p, k.n, c, g);
            break;
        }
        }
    }

    SWTRI_ALWAYS_INLINE void Store(Pixel* p, const uint32_t* texel, int64_t n) const
    {
        int64_t done = 0;
#if defined(SWTRI_AVX2)
        // On long rows the vector stores start on a 32-byte boundary, so that none is split
        // over two cache lines; the pixels before it take the stage's own (lane for lane the
        // same) store. On short rows that store would cost more than the splits.
        if constexpr (sizeof(Pixel) == 4) {
            if (n >= kLongRun) {
                done = int64_t((32 - (reinterpret_cast<uintptr_t>(p) & 31)) & 31) / 4;
                if (done > 0)
                    s.template Run<true>(p, texel, 0u, 0x10000u, done);
                p += done;
                texel += done;
                n -= done;
                done = 0;
            }
        }
        if constexpr (sizeof(Pixel) == 4) {
            if (n >= 8 && s.vectorTint && HasAvx2()) {
                if (!Stage::kBlended && (!Stage::kTinted || OpaqueTint(s.ta)))
                    done = Avx2CopyOpaque<Stage::kTinted>(p, texel, n, s.ta, s.tr, s.tg, s.tb);
                else if constexpr (Stage::kDest == Dest::RGB)
                    done = Avx2RunRGB<Stage::kBlended, Stage::kTinted>(p, texel, n, s.ta, s.tr, s.tg, s.tb);
                else
                    done = Avx2RunARGBOverOpaque<Stage::kBlended, Stage::kTinted>(p, texel, n, s.ta, s.tr, s.tg,
                                                                                   s.tb);
            }
        }
#endif
        s.template Run<true>(p + done, texel + done, 0u, 0x10000u, n - done);
    }

    // n pixels from row[(u + j * gu) >> 16].
    SWTRI_ALWAYS_INLINE void StoreStepped(Pixel* p, const uint32_t* row, uint32_t u, uint32_t gu, int64_t n) const
    {
        int64_t done = 0;
#if defined(SWTRI_AVX2)
        if constexpr (Stage::kDest == Dest::RGB) {
            if (n >= 8 && s.vectorTint && HasAvx2())
                done = Avx2RunRGB<Stage::kBlended, Stage::kTinted, true>(p, row, n, s.ta, s.tr, s.tg, s.tb, u, gu,
                                                                         s.count - uint64_t(row - s.texels));
        }
#endif
        s.template Run<false>(p + done, row, u + uint32_t(done) * gu, gu, n - done);
    }

private:
    // n pixels whose texels are row[(u + j * gu) >> 16], all inside the texture. Where the step
    // is a texel up to a small error the texels are consecutive in long pieces: within a
    // piece the fraction of u + j * gu stays in one texel.
    SWTRI_ALWAYS_INLINE void Inside(Pixel* p, const uint32_t* row, int64_t u, int64_t gu, int64_t n)
    {
        const int64_t e = gu - 0x10000;
        if (e < -0x1000 || e > 0x1000) {
            Flush();
            if (m_record)
                m_record->Add(PlannedStore::kStepped, p - m_first, n, uint32_t(row - s.texels), uint32_t(u),
                              uint32_t(gu));
            StoreStepped(p, row, uint32_t(u), uint32_t(gu), n);
            return;
        }
        for (int64_t t = 0; t < n;) {
            const int64_t ut = u + t * gu;
            const int64_t low = ut & 0xFFFF;
            int64_t piece;
            if (e == 0)
                piece = n;
            else if (e == -1)
                piece = low + 1;
            else if (e == 1)
                piece = 0x10000 - low;
            else
                piece = e < 0 ? low / -e + 1 : (0xFFFF - low) / e + 1;
            piece = std::min(piece, n - t);
            Contiguous(p + t, row + (ut >> 16), piece);
            t += piece;
        }
    }

    SWTRI_ALWAYS_INLINE void Contiguous(Pixel* p, const uint32_t* texel, int64_t n)
    {
        if (m_run.n > 0 && m_run.p + m_run.n == p && m_run.texel + m_run.n == texel) {
            m_run.n += n;
            return;
        }
        Flush();
        m_run = {p, texel, n};
    }

    const Stage& s;
    Pixel* const m_first;
    PlanRecord* const m_record;
    ContiguousRun<Pixel> m_run;
};

// The fan triangles' rows, top to bottom. Within a row the pieces go left to right when no
// two overlap (a clipped quad's fan hands them out of order, and in order they join into one
// run, and the rows into one series); else in the rasteriser's order, so that a pixel two
// triangles reach is written in the same order.
template <class Stage>
void DrawRows(const Stage& stage, const TriangleRows<kCarried>* tris, int count, void* destination, int32_t pitch,
              const FillerClip& clip, const Rect& except, PlanRecord* record)
{
    using Pixel = typename Stage::Pixel;
    constexpr int P = int(sizeof(Pixel));
    const int64_t rowStep = int64_t(pitch / P) * P;
    const int64_t cx0 = clip.x0, cx1 = int64_t(clip.x1) + 1;
    int64_t y0 = INT64_MAX, y1 = INT64_MIN;
    for (int i = 0; i < count; ++i) {
        y0 = std::min<int64_t>(y0, tris[i].F);
        y1 = std::max<int64_t>(y1, tris[i].E);
    }
    y0 = std::max<int64_t>(y0, clip.y0);
    y1 = std::min<int64_t>(y1, int64_t(clip.y1) + 1);
    RowDrawer<Stage> drawer(stage, static_cast<Pixel*>(destination), record);
    auto* row = static_cast<unsigned char*>(destination) + y0 * rowStep;
    struct Piece {
        RowSpan<kCarried> span;
        const uint32_t* g;
    };
    Piece pieces[2 * kMaxFan];
    for (int64_t y = y0; y < y1; ++y, row += rowStep) {
        int n = 0;
        bool ordered = true;
        for (int i = 0; i < count; ++i) {
            const TriangleRows<kCarried>& t = tris[i];
            if (y < t.F || y >= t.E)
                continue;
            const uint32_t k = uint32_t(y - t.F);
            const uint32_t xL = t.xL + k * t.sxL;
            const uint32_t xS = y < t.Mr ? t.xTop + k * t.sxTop : t.xBottom + uint32_t(y - t.Mr) * t.sxBottom;
            const uint32_t cL[kCarried] = {t.cL[0] + k * t.scL[0], t.cL[1] + k * t.scL[1]};
            Piece& piece = pieces[n];
            if (!SpanOfRow(t, xL, xS, cL, cx0, cx1, piece.span))
                continue;
            piece.g = t.gc;
            ordered = ordered && (n == 0 || pieces[n - 1].span.lo <= piece.span.lo);
            ++n;
        }
        if (!ordered) {
            Piece sorted[2 * kMaxFan];
            for (int i = 0; i < n; ++i) {
                int at = i;
                for (; at > 0 && sorted[at - 1].span.lo > pieces[i].span.lo; --at)
                    sorted[at] = sorted[at - 1];
                sorted[at] = pieces[i];
            }
            bool apart = true;
            for (int i = 1; i < n; ++i)
                apart = apart && sorted[i - 1].span.hi <= sorted[i].span.lo;
            if (apart)
                std::copy(sorted, sorted + n, pieces);
        }
        // A row through the rectangle left alone draws the span's parts beside it, each pixel
        // with the texel coordinates the whole span steps to.
        const bool excepting = y >= except.y && y < int64_t(except.y) + except.height;
        const int64_t ex0 = except.x, ex1 = int64_t(except.x) + except.width;
        for (int i = 0; i < n; ++i) {
            const RowSpan<kCarried>& span = pieces[i].span;
            Pixel* const first = reinterpret_cast<Pixel*>(row);
            if (!excepting || span.hi <= ex0 || span.lo >= ex1) {
                drawer.Span(first + span.lo, span.hi - span.lo, span.c, pieces[i].g);
                continue;
            }
            if (span.lo < ex0)
                drawer.Span(first + span.lo, ex0 - span.lo, span.c, pieces[i].g);
            if (span.hi > ex1) {
                const uint32_t skip = uint32_t(ex1 - span.lo);
                const uint32_t c[kCarried] = {span.c[0] + skip * pieces[i].g[0], span.c[1] + skip * pieces[i].g[1]};
                drawer.Span(first + ex1, span.hi - ex1, c, pieces[i].g);
            }
        }
        drawer.Flush();
    }
}

// The quad's rows: walked (recording its stores when `record` is given), or the stores of
// an earlier walk of the same quad replayed.
struct RowSource {
    const TriangleRows<kCarried>* tris = nullptr;
    int count = 0;
    Rect except;
    PlanRecord* record = nullptr;
    const std::vector<PlannedStore>* replay = nullptr;
};

template <Dest D, bool Blended, bool Tinted>
void DrawWith(const StripFrontEnd& front, const RowSource& rows, void* destination, int32_t pitch)
{
    using Stage = TextureStage<D, Blended, false, Tinted, false>;
    const Stage stage = MakeTextureStage<D, Blended, false, Tinted, false>(front.texture, &front.tint);
    if (rows.replay) {
        const RowDrawer<Stage> drawer(stage, static_cast<typename Stage::Pixel*>(destination), nullptr);
#if defined(SWTRI_AVX2)
        // Opaque stores: plain copies, and tinted ones whose tint alpha leaves a weight of 240
        // or more (the same word onto either 32-bit layout); blends onto 32-bit RGB.
        constexpr bool kMayCopy = (D == Dest::ARGB || D == Dest::RGB) && !Blended;
        const bool copy = kMayCopy && (!Tinted || OpaqueTint(stage.ta));
        if ((copy || D == Dest::RGB) && stage.vectorTint && HasAvx2()) {
            const PlannedStore* k = rows.replay->data();
            const PlannedStore* const end = k + rows.replay->size();
            while (k != end) {
                auto* first = static_cast<uint32_t*>(destination);
                if constexpr (kMayCopy) {
                    if (copy)
                        k = Avx2Replay<true, false, Tinted>(first, stage.texels, stage.count, k, end, stage.ta,
                                                            stage.tr, stage.tg, stage.tb);
                }
                if constexpr (D == Dest::RGB && (Blended || Tinted)) {
                    if (!copy)
                        k = Avx2Replay<false, Blended, Tinted>(first, stage.texels, stage.count, k, end, stage.ta,
                                                               stage.tr, stage.tg, stage.tb);
                }
                if (k != end)
                    drawer.Replay(*k++);
            }
            return;
        }
#endif
        for (const PlannedStore& k : *rows.replay)
            drawer.Replay(k);
        return;
    }
    DrawRows(stage, rows.tris, rows.count, destination, pitch, front.clip, rows.except, rows.record);
}

template <Dest D>
void DrawInFormat(const StripFrontEnd& front, const RowSource& rows, void* destination, int32_t pitch)
{
    if (front.blended)
        front.tinted ? DrawWith<D, true, true>(front, rows, destination, pitch)
                     : DrawWith<D, true, false>(front, rows, destination, pitch);
    else if (front.tinted)
        DrawWith<D, false, true>(front, rows, destination, pitch);
    else if constexpr (D == Dest::RGB)
        // Plain opaque copies store the same word into both 32-bit layouts, as the table has it.
        DrawWith<Dest::ARGB, false, false>(front, rows, destination, pitch);
    else
        DrawWith<D, false, false>(front, rows, destination, pitch);
}

void DrawRowsInFormat(const StripFrontEnd& front, const RowSource& rows, void* destination, int32_t pitch,
                      int32_t format)
{
    switch (format) {
    case kFormatRGB888: DrawInFormat<Dest::RGB>(front, rows, destination, pitch); break;
    case kFormatRGB565: DrawInFormat<Dest::R565>(front, rows, destination, pitch); break;
    case kFormatRGB555: DrawInFormat<Dest::R555>(front, rows, destination, pitch); break;
    default: DrawInFormat<Dest::ARGB>(front, rows, destination, pitch); break;
    }
}

} // namespace

namespace {

struct ExceptState {
    const void* image = nullptr;
    Rect rect;
    const void* pixels = nullptr; // the bound image's
};
thread_local ExceptState tExcept;

// The part of the clip a quad drawn into `destination` leaves alone: empty unless an except
// is set for the image those pixels belong to.
Rect ExceptOn(const void* destination, const Rect& clipRect)
{
    if (!tExcept.image || !tExcept.pixels || destination != tExcept.pixels)
        return Rect();
    const Rect r = Rect::Intersection(tExcept.rect, clipRect);
    return r.IsEmpty() ? Rect() : r;
}

} // namespace

AxisQuadExcept::AxisQuadExcept(const void* image, const Rect& rect)
    : m_previousImage(tExcept.image), m_previousRect(tExcept.rect)
{
    tExcept.image = rect.IsEmpty() ? nullptr : image;
    tExcept.rect = rect;
}

AxisQuadExcept::~AxisQuadExcept()
{
    tExcept.image = m_previousImage;
    tExcept.rect = m_previousRect;
}

AxisQuadExcept::Binding::Binding(const void* image, const void* pixels) : m_previous(tExcept.pixels)
{
    tExcept.pixels = image && image == tExcept.image ? pixels : nullptr;
}

AxisQuadExcept::Binding::~Binding()
{
    tExcept.pixels = m_previous;
}

AxisAlignedQuadPlans AxisAlignedQuadPlanCounts()
{
    return {tPlans.KeptStores(), PlanCache::kMaxKeptStores, tPlans.replays, tPlans.walks};
}

bool RasteriseAxisAlignedQuad(const Rect& clipRect, const Color& colour, const TexturedVertex* corners,
                              const SwTextureSource& texture, void* destination, int32_t pitch, int32_t format,
                              bool bilinear)
{
    // The filter never gives the point sample's bytes, so filtered quads stay with the fillers.
    if (bilinear || corners == nullptr || !AlongTheAxes(corners))
        return false;
    StripFrontEnd front;
    if (!front.Begin(clipRect, colour, &texture, destination, format, bilinear))
        return true; // the strip draw would draw nothing either

    PlanKey key{};
    std::memcpy(static_cast<void*>(key.corners), corners, sizeof key.corners);
    key.clip[0] = clipRect.x;
    key.clip[1] = clipRect.y;
    key.clip[2] = clipRect.width;
    key.clip[3] = clipRect.height;
    const Rect except = ExceptOn(destination, clipRect);
    key.except[0] = except.x;
    key.except[1] = except.y;
    key.except[2] = except.width;
    key.except[3] = except.height;
    key.texWidth = texture.width;
    key.texHeight = texture.height;
    key.texPitch = texture.pitch;
    key.pitch = pitch;
    key.format = format;
    const uint64_t hash = PlanCache::Hash(key);
    PlanCache::Entry* plan = tPlans.Find(key, hash);
    if (plan && plan->replayable) {
        if (plan->stores.empty())
            return true;
        front.FetchTexture();
        // Kept with the texels at hand: a texture whose pixels are missing takes the walk.
        if (front.texture.pixels != nullptr) {
            ++tPlans.replays;
            RowSource rows;
            rows.replay = &plan->stores;
            DrawRowsInFormat(front, rows, destination, pitch, format);
            return true;
        }
    }

    TriangleRows<kCarried> tris[2 * kMaxFan];
    int count = 0;
    FillerVertex polygon[kPolygonCapacity];
    for (int32_t k = 0; k < 2; ++k) {
        const int n = front.Polygon(corners, k, false, polygon);
        if (n - 2 > kMaxFan)
            return false; // cannot happen: four clip edges add at most four vertices
        for (int i = 1; i + 1 < n; ++i) {
            const FillerVertex fan[3] = {polygon[0], polygon[i], polygon[i + 1]};
            if (tris[count].Set(fan, kFields))
                ++count;
        }
    }
    ++tPlans.walks;
    // A quad known not to keep (too many stores) is walked without a record.
    PlanCache::Entry* entry = plan ? nullptr : &tPlans.Take(key, hash);
    PlanRecord record;
    RowSource rows;
    rows.tris = tris;
    rows.count = count;
    rows.except = except;
    if (entry) {
        record.stores = &entry->stores;
        rows.record = &record;
    }
    if (count > 0)
        DrawRowsInFormat(front, rows, destination, pitch, format);
    if (entry) {
        entry->valid = true;
        entry->replayable = count == 0 || (record.complete && front.texture.pixels != nullptr);
        tPlans.Kept(*entry);
    }
    return true;
}

} // namespace Fw
