// Software drawing of the memory image onto its 32-bit ARGB pixels.
#include "graphics/MemoryImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/DDImageBlitPixels.h"
#include "graphics/swtri/SoftwareRasteriser.h"
#include "graphics/swtri/TriangleFillers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The AVX2 functions carry their own target attribute, so the rest of the file compiles for the
// baseline processor. That attribute and __builtin_cpu_supports are GCC and Clang extensions,
// hence the compiler test. The macro is defined as 0 or 1 in both branches, so it has to be tested
// with #if and not with #ifdef.
#define GV_AVX2_PATHS 1
#include <immintrin.h>
#else
// With 0 the index that the AVX2 part would have advanced stays at 0, and the SSE2 or scalar loop
// after it does the whole row from the start.
#define GV_AVX2_PATHS 0
#endif

namespace Fw {

namespace {

#if GV_AVX2_PATHS
// AVX2 variants of the hot rows are taken where the processor has it; their lanes do the
// same arithmetic as the SSE2 forms.
bool HasAvx2()
{
    // The processor is asked once, on the first call, and the answer is kept in a function-local
    // static. Calls of the AVX2 functions must stay behind this test, because executing those
    // instructions on a processor without them raises an illegal-instruction fault.
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

// x / 255 for 0 <= x <= 65535, by multiply and shift.
constexpr uint32_t Div255(uint32_t x)
{
    // The multiplier 0x8081 is 2^23 / 255 rounded up. At the edge of an alpha product, 65025 x
    // 32897 >> 23 gives 255 while 65024 gives 254, as the division does. The largest product,
    // 65535 x 32897, is about half of 2^32, so 32 bits hold it; a wider argument could overflow.
    return (x * 0x8081u) >> 23;
}

// Runs through the full argument range at compile time, so a change of the multiplier or the shift
// that is wrong for even one value stops the build instead of shifting colours by one.
constexpr bool CheckDiv255()
{
    for (uint32_t x = 0; x <= 65535; ++x)
        if (Div255(x) != x / 255)
            return false;
    return true;
}
static_assert(CheckDiv255(), "Div255 must be exact over its range");

// a x 255 / A for the composite's colour weight, a <= A (0 when A is 0).
struct WeightTable {
    // The first index is the effective source alpha, the second the alpha of the composite. The
    // weight is the share of the source in the result's colour: for a = 128 and A = 192 it is 128
    // x 255 / 192 = 170. The table takes 64 KB and replaces a division per pixel in Over.
    uint8_t w[256][256];
    WeightTable()
    {
        for (int a = 0; a < 256; ++a)
            for (int A = 0; A < 256; ++A)
                w[a][A] = uint8_t(A == 0 ? 0 : std::min(255, a * 255 / A));
    }
};
const WeightTable& Weights()
{
    // Built on the first composite onto a pixel that is not opaque; the language guarantees that
    // concurrent first calls construct it once. Opaque destinations skip the table in Over, so
    // drawing onto opaque pictures does not touch it.
    static const WeightTable table;
    return table;
}

inline uint32_t Sat(uint32_t v)
{
    return v > 255 ? 255 : v;
}

// Composites a straight colour (r, g, b) with effective alpha a (1..255) onto d.
inline uint32_t Over(uint32_t d, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    // The destination holds straight, not premultiplied, colour, so the composite alpha A and the
    // colour weight w are separate. On a pixel of alpha 0 with a = 128, A is 128 and w is 255, so
    // the source supplies nearly the whole colour and the alpha alone carries the transparency. On
    // an opaque pixel A stays 255 and w is a itself.
    const uint32_t dA = d >> 24;
    uint32_t A, w;
    if (dA == 255) {
        A = 255;
        w = a;
    } else {
        // A is at least a for every dA, because a + dA (1 - a / 255) cannot fall below a and the
        // truncation cannot cross a whole number. The table lookup below therefore stays in the
        // range where the weight is at most 255 without the cap.
        A = dA + Div255((255 - dA) * a);
        w = Weights().w[a][A];
    }
    // The two weights sum to 256, so a channel cannot pass 255 and needs no saturation. Since w
    // ends at 255, a source of alpha 255 is not copied exactly: 255 over 0 gives 65025 >> 8 = 254.
    // Callers that want an exact copy test for alpha 255 and do not come here.
    const uint32_t iw = 256 - w;
    const uint32_t outR = (((d >> 16) & 0xFF) * iw + r * w) >> 8;
    const uint32_t outG = (((d >> 8) & 0xFF) * iw + g * w) >> 8;
    // Blue is truncated per product, red and green once after the sum. With 101 over 101 at w =
    // 128, red gives 25856 >> 8 = 101 but blue gives 50 + 50 = 100. The vector forms reproduce
    // this with their blueLanes mask, so a change here has to be made there too, or pixels would
    // differ with their place in a row.
    const uint32_t outB = (((d & 0xFF) * iw) >> 8) + ((b * w) >> 8);
    return (A << 24) | (outR << 16) | (outG << 8) | outB;
}

inline uint32_t OverPixel(uint32_t d, uint32_t s, uint32_t a)
{
    return Over(d, (s >> 16) & 0xFF, (s >> 8) & 0xFF, s & 0xFF, a);
}

// (d (256 - a) + s a) / 256 per channel onto an opaque pixel; red and blue share one product.
inline uint32_t BlendOpaque(uint32_t d, uint32_t s, uint32_t a)
{
    // Red and blue sit 16 bits apart, and a weighted blue sum is at most 255 x 256 = 65280, so it
    // cannot carry into red; the mask then removes the fraction bits of red. Blue is truncated
    // once here, unlike in Over. The weight tops out at 255 of 256, so a source alpha of 255 has
    // to be handled as a copy by the caller.
    const uint32_t ia = 256 - a;
    const uint32_t rb = (((d & 0xFF00FF) * ia + (s & 0xFF00FF) * a) >> 8) & 0xFF00FF;
    const uint32_t g = (((d & 0xFF00) * ia + (s & 0xFF00) * a) >> 8) & 0xFF00;
    return 0xFF000000u | rb | g;
}

// x / 255 for 0 <= x <= 65025 in a form that vectorises without overflowing 16 bits.
constexpr uint32_t Div255Alt(uint32_t x)
{
    // Adding x >> 8 and 1 corrects a plain shift by 8. For 65025 the sum is 65025 + 1 + 254 =
    // 65280, which gives 255; for 65024 it is 65279, which gives 254. The largest intermediate
    // fits 16 bits, where the multiply of Div255 would need 32.
    return (x + 1 + (x >> 8)) >> 8;
}

// The vector loops write this formula out as shifts and adds rather than calling Div255Alt. The
// check here is what proves that their alphas equal those of Div255 in the scalar tails, so the
// formula has to be kept the same in each place.
constexpr bool CheckDiv255Alt()
{
    for (uint32_t x = 0; x <= 65025; ++x)
        if (Div255Alt(x) != x / 255)
            return false;
    return true;
}
static_assert(CheckDiv255Alt(), "Div255Alt must be exact over its range");

// The composite onto an opaque pixel (w = a), of a source scaled by a tint: channel
// (c x t) >> 8 and alpha (colour alpha x source alpha) / 255. A tint of 256 with colour
// alpha 255 leaves the source as it is. Red and green are truncated once, blue per product.
inline uint32_t OverOpaqueDest(uint32_t d, uint32_t s, uint32_t tr, uint32_t tg, uint32_t tb, uint32_t ca)
{
    // The tint is applied and truncated first, the alpha after it. With a source channel of 200, a
    // tint of 128, an effective alpha of 128 and a destination of 50, the tinted channel is 100
    // and the result (50 x 128 + 100 x 128) >> 8 = 75. An effective alpha of 0 makes iw 256 and
    // returns the colour unchanged, so the scalar loops need no test for it.
    const uint32_t a = Div255(ca * (s >> 24));
    const uint32_t iw = 256 - a;
    const uint32_t r = ((((s >> 16) & 0xFF) * tr) >> 8) * a;
    const uint32_t g = ((((s >> 8) & 0xFF) * tg) >> 8) * a;
    const uint32_t b = (((s & 0xFF) * tb) >> 8) * a;
    const uint32_t outR = (((d >> 16) & 0xFF) * iw + r) >> 8;
    const uint32_t outG = (((d >> 8) & 0xFF) * iw + g) >> 8;
    const uint32_t outB = (((d & 0xFF) * iw) >> 8) + (b >> 8);
    return 0xFF000000u | (outR << 16) | (outG << 8) | outB;
}

#if defined(__SSE2__)
// The alpha of four pixels (one per 32-bit lane) spread over the 16-bit channel lanes of
// pixels 0-1 (lo) and 2-3 (hi).
inline void AlphaLanes(__m128i a32, __m128i& lo, __m128i& hi)
{
    // With alphas a0 to a3, the pack gives a0 a1 a2 a3 twice, the first unpack a0 a0 a1 a1 a2 a2
    // a3 a3, and the second one four copies of a0 and a1 in lo and of a2 and a3 in hi. The signed
    // pack loses nothing, as the inputs are at most 255.
    const __m128i a16 = _mm_packs_epi32(a32, a32);
    const __m128i pairs = _mm_unpacklo_epi16(a16, a16);
    lo = _mm_unpacklo_epi32(pairs, pairs);
    hi = _mm_unpackhi_epi32(pairs, pairs);
}

// BlendOpaque of four pixels whose source alphas a32 holds, one per 32-bit lane.
inline __m128i BlendOpaqueFour(__m128i dv, __m128i sv, __m128i a32)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i c256 = _mm_set1_epi16(256);
    __m128i aLo, aHi;
    AlphaLanes(a32, aLo, aHi);
    // Both products and their sum stay at or below 255 x 256 = 65280, so 16-bit lanes hold them,
    // provided the shift is the logical one. The alpha lane goes through the same arithmetic and
    // comes out meaningless; the final OR sets it to 255.
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), _mm_sub_epi16(c256, aLo)),
                                                    _mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), aLo)),
                                      8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), _mm_sub_epi16(c256, aHi)),
                                                    _mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), aHi)),
                                      8);
    return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(int(0xFF000000u)));
}
#endif

#if GV_AVX2_PATHS
// The same lanes as AlphaLanes in each 128-bit half of a 256-bit register: pixels 0-1 and
// 4-5 in lo, 2-3 and 6-7 in hi, matching the halves of the byte unpacks.
__attribute__((target("avx2"))) inline void AlphaLanes8(__m256i a32, __m256i& lo, __m256i& hi)
{
    // The pack and the unpacks work inside each 128-bit half, so the result lines up with byte
    // unpacks of the pixels in the same register and no lane has to cross the middle.
    const __m256i a16 = _mm256_packs_epi32(a32, a32);
    const __m256i pairs = _mm256_unpacklo_epi16(a16, a16);
    lo = _mm256_unpacklo_epi32(pairs, pairs);
    hi = _mm256_unpackhi_epi32(pairs, pairs);
}

// BlendRunOpaque eight pixels at a time; returns how many pixels it did.
// BlendOpaque of eight pixels whose source alphas a32 holds, one per 32-bit lane.
__attribute__((target("avx2"))) inline __m256i BlendOpaqueEight(__m256i dv, __m256i sv, __m256i a32)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c256 = _mm256_set1_epi16(256);
    __m256i aLo, aHi;
    AlphaLanes8(a32, aLo, aHi);
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), _mm256_sub_epi16(c256, aLo)),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(sv, zero), aLo)),
        8);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), _mm256_sub_epi16(c256, aHi)),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(sv, zero), aHi)),
        8);
    // The pack undoes the unpacks above half by half, so the eight pixels return in their original
    // order without a permute.
    return _mm256_or_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(int(0xFF000000u)));
}

__attribute__((target("avx2"))) int BlendRunOpaqueAvx2(uint32_t* d, const uint32_t* s, int n)
{
    // Does whole groups of eight and leaves the rest to BlendRunOpaque. For n = 21 it returns 16,
    // the SSE2 loop there takes pixels 16 to 19 and the scalar loop takes pixel 20. Runs start at
    // arbitrary columns, hence the unaligned loads and stores.
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), BlendOpaqueEight(dv, sv, _mm256_srli_epi32(sv, 24)));
    }
    return i;
}

// OverRowOpaqueDest eight pixels at a time.
__attribute__((target("avx2"))) inline __m256i OverOpaqueDestEight(__m256i dv, __m256i sv)
{
    // The blend is worked out for eight pixels alike and then corrected where it would be off by
    // rounding. Pixels of alpha 255 are replaced by the source, since a weight of 255 out of 256
    // is not a copy, and pixels of alpha 0 by the destination word as it was.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i a32 = _mm256_srli_epi32(sv, 24);
    const __m256i blend = BlendOpaqueEight(dv, sv, a32);
    const __m256i copied = _mm256_blendv_epi8(blend, sv, _mm256_cmpeq_epi32(_mm256_and_si256(sv, top), top));
    return _mm256_blendv_epi8(copied, dv, _mm256_cmpeq_epi32(a32, zero));
}

// OverRowOpaqueDest over h rows of n pixels, 8 <= n, the rows dStride and sStride words
// apart; a row that is no multiple of eight ends with its last eight pixels, worked out
// before the row is written.
__attribute__((target("avx2"))) void OverRectOpaqueDestAvx2(uint32_t* d, size_t dStride, const uint32_t* s,
                                                            size_t sStride, int n, int h)
{
    // Eight transparent pixels (most of a glyph's cell) leave the destination alone.
    const __m256i top = _mm256_set1_epi32(int(0xFF000000u));
    // For n = 13 the loop writes pixels 0 to 7 and the saved group covers 5 to 12. That group is
    // computed before the loop stores pixels 5 to 7; computed afterwards, those three would be
    // blended twice. With n below 8 the address d + n - 8 would lie before the row, so callers
    // test the width first.
    for (int y = 0; y < h; ++y, d += dStride, s += sStride) {
        __m256i* lastAt = reinterpret_cast<__m256i*>(d + n - 8);
        const __m256i lastSource = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + n - 8));
        // A tail group is needed when the width is no multiple of eight, and it is stored when at
        // least one of its pixels has a non-zero alpha. Otherwise the columns past the loop are
        // transparent in the source and the destination there stays as it is.
        const bool lastDraws = (n & 7) != 0 && !_mm256_testz_si256(lastSource, top);
        const __m256i last = lastDraws ? OverOpaqueDestEight(_mm256_loadu_si256(lastAt), lastSource) : top;
        for (int i = 0; i + 8 <= n; i += 8) {
            const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
            if (_mm256_testz_si256(sv, top))
                continue;
            __m256i* at = reinterpret_cast<__m256i*>(d + i);
            _mm256_storeu_si256(at, OverOpaqueDestEight(_mm256_loadu_si256(at), sv));
        }
        if (lastDraws)
            _mm256_storeu_si256(lastAt, last);
    }
}

// The additive row of BlitAdditive eight pixels at a time (see there); returns how many
// pixels it did.
template <bool tinted, bool partial>
__attribute__((target("avx2"))) int AddRowAvx2(uint32_t* d, const uint32_t* s, int n, uint32_t tr, uint32_t tg,
                                               uint32_t tb)
{
    // The two template flags are compile-time constants, so the loop carries no per-pixel decision
    // about tint or alpha. Its four variants give the addends of the scalar loop at the end of
    // BlitAdditive, and the alpha lane of each addend is 0, so the saturating byte add leaves the
    // destination's alpha alone.
    const __m256i zero = _mm256_setzero_si256();
    // Clears the alpha lane of the weights in the untinted case. Without it the alpha multiplied
    // by itself would be added to the destination's alpha byte. In the tinted case the zero in the
    // tint's alpha lane does the same job.
    const __m256i colourLanes = _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
    const __m256i tint = _mm256_set_epi16(0, short(tr), short(tg), short(tb), 0, short(tr), short(tg), short(tb), 0,
                                          short(tr), short(tg), short(tb), 0, short(tr), short(tg), short(tb));
    auto addend = [&](__m256i s16, __m256i a16) __attribute__((target("avx2"))) {
        if (!tinted)
            return _mm256_srli_epi16(_mm256_mullo_epi16(s16, _mm256_and_si256(a16, colourLanes)), 8);
        // A channel times a tint is at most 255 x 255 = 65025 and fits an unsigned 16-bit lane.
        // The high half of the next product is then (c t a) >> 16 with a single truncation: 200 x
        // 128 x 128 >> 16 = 50.
        const __m256i st = _mm256_mullo_epi16(s16, tint);
        return partial ? _mm256_mulhi_epu16(st, a16) : _mm256_srli_epi16(st, 8);
    };
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + j));
        if (!tinted && !partial) {
            // Opaque and white: the colour bytes add as they are.
            const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
            const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + j));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + j), _mm256_adds_epu8(dv, _mm256_and_si256(sv, colour)));
            continue;
        }
        __m256i aLo = zero, aHi = zero;
        if (partial) {
            const __m256i a32 = _mm256_srli_epi32(sv, 24);
            // A group of eight transparent pixels has zero addends, so the load and store of the
            // destination can be left out.
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a32, zero)) == -1)
                continue; // nothing to add to these eight
            AlphaLanes8(a32, aLo, aHi);
        }
        const __m256i add = _mm256_packus_epi16(addend(_mm256_unpacklo_epi8(sv, zero), aLo),
                                                addend(_mm256_unpackhi_epi8(sv, zero), aHi));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + j));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + j), _mm256_adds_epu8(dv, add));
    }
    return j;
}
#endif

// d[i] := BlendOpaque(d[i], s[i], alpha of s[i]) for n pixels.
inline void BlendRunOpaque(uint32_t* d, const uint32_t* s, int n)
{
    // Expects opaque destination pixels and a run of source alphas 1 to 254. Each stage continues
    // at the index where the one before stopped, and all three compute the same values, so the
    // place where a run is split between them does not show.
    int i = 0;
#if GV_AVX2_PATHS
    if (n >= 8 && HasAvx2())
        i = BlendRunOpaqueAvx2(d, s, n);
#endif
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), BlendOpaqueFour(dv, sv, _mm_srli_epi32(sv, 24)));
    }
#endif
    for (; i < n; ++i)
        d[i] = BlendOpaque(d[i], s[i], s[i] >> 24);
}

// The run walk's value for every pixel of a row onto opaque pixels, without finding runs:
// alpha 0 keeps the destination, 255 copies the source, any other is BlendOpaque. Narrow
// sources such as glyphs break into runs of a pixel or two, which cost more than the row.
inline void OverRowOpaqueDest(uint32_t* d, const uint32_t* s, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi32(int(0xFF000000u));
    // The two early returns avoid the blend for groups that are wholly transparent or wholly
    // opaque. In a mixed group the masks choose per pixel between destination, source and blend,
    // which gives the same words as the three-way test in the scalar loop below.
    auto four = [&](__m128i dv, __m128i sv) {
        const __m128i a32 = _mm_srli_epi32(sv, 24);
        const __m128i keep = _mm_cmpeq_epi32(a32, zero);
        const __m128i copy = _mm_cmpeq_epi32(_mm_and_si128(sv, top), top);
        const int kept = _mm_movemask_epi8(keep), copied = _mm_movemask_epi8(copy);
        if (kept == 0xFFFF)
            return dv;
        if (copied == 0xFFFF)
            return sv;
        const __m128i blend = BlendOpaqueFour(dv, sv, a32);
        const __m128i either = _mm_or_si128(_mm_and_si128(keep, dv), _mm_and_si128(copy, sv));
        return _mm_or_si128(either, _mm_andnot_si128(_mm_or_si128(keep, copy), blend));
    };
    if (n >= 4) {
        // A row that is no multiple of four ends with its last four pixels, worked out from
        // the pixels as they were before the loop wrote the ones it shares with them.
        const __m128i last = four(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + n - 4)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 4)));
        for (; i + 4 <= n; i += 4) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), four(dv, sv));
        }
        // For n = 6 the loop has written pixels 0 to 3 and this store covers 2 to 5. Pixels 2 and
        // 3 are rewritten with the values the loop gave them, because both results were computed
        // from the original destination.
        if (i < n)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 4), last);
        return;
    }
#endif
    // Rows of one to three pixels come here when SSE2 is in use, as they are too short for the
    // overlapping last group.
    for (; i < n; ++i) {
        const uint32_t a = s[i] >> 24;
        if (a == 255)
            d[i] = s[i];
        else if (a != 0)
            d[i] = BlendOpaque(d[i], s[i], a);
    }
}

// d[i] := OverOpaqueDest(d[i], s[i], tint) for n pixels; Tinted false means the tint
// (256, 256, 256) with colour alpha 255, which leaves the source as it is.
// The source pixels come from at(i); four of them at once from at4(i) where SSE2 is used.
template <bool Tinted, typename At, typename At4>
inline void OverOpaqueDestFrom(uint32_t* d, At at, [[maybe_unused]] At4 at4, int n, uint32_t tr, uint32_t tg,
                               uint32_t tb, uint32_t ca)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i c256 = _mm_set1_epi16(256);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    // The lanes follow the pixel's bytes from low to high: blue, green, red, alpha. The largest
    // tint is 256, and 255 x 256 = 65280 still fits an unsigned 16-bit lane.
    const __m128i tint = _mm_set_epi16(0, short(tr), short(tg), short(tb), 0, short(tr), short(tg), short(tb));
    const __m128i caLanes = _mm_set1_epi32(int(ca));
    const __m128i one = _mm_set1_epi32(1);
    // Marks the blue lane of both pixels in a half. The half lambda works out both roundings, one
    // truncation of the sum and one per product, and takes the second for blue so that the lanes
    // agree with OverOpaqueDest bit for bit.
    const __m128i blueLanes = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    auto half = [&](__m128i d16, __m128i s16, __m128i a16) {
        const __m128i st = Tinted ? _mm_srli_epi16(_mm_mullo_epi16(s16, tint), 8) : s16;
        const __m128i x = _mm_mullo_epi16(d16, _mm_sub_epi16(c256, a16));
        const __m128i y = _mm_mullo_epi16(st, a16);
        const __m128i once = _mm_srli_epi16(_mm_add_epi16(x, y), 8);
        const __m128i each = _mm_add_epi16(_mm_srli_epi16(x, 8), _mm_srli_epi16(y, 8));
        return _mm_or_si128(_mm_andnot_si128(blueLanes, once), _mm_and_si128(blueLanes, each));
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = at4(i);
        __m128i a32 = _mm_srli_epi32(sv, 24);
        if (Tinted) {
            // A 16-bit multiply is enough for these 32-bit lanes: the upper halves of both factors
            // are 0, and the largest product, 255 x 255, fits the lower half. SSE2 has no low
            // 32-bit multiply. The next statement is Div255Alt written out.
            const __m128i prod = _mm_mullo_epi16(a32, caLanes);
            a32 = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(prod, one), _mm_srli_epi32(prod, 8)), 8);
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a32, zero)) == 0xFFFF)
            continue; // alpha 0 everywhere leaves the four pixels as they are
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i aLo, aHi;
        AlphaLanes(a32, aLo, aHi);
        const __m128i lo = half(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(sv, zero), aLo);
        const __m128i hi = half(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(sv, zero), aHi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif
    // Does the last one to three pixels, or the whole row where SSE2 is absent. With Tinted false
    // the vector loop leaves the tint out, but this call still multiplies, which is why the
    // callers must pass 256 for the tint channels and 255 for the alpha.
    for (; i < n; ++i)
        d[i] = OverOpaqueDest(d[i], at(i), tr, tg, tb, ca);
}

#if GV_AVX2_PATHS
// OverOpaqueDest over a contiguous source eight pixels at a time (the lanes of
// OverOpaqueDestFrom); returns how many pixels it did.
template <bool Tinted>
__attribute__((target("avx2"))) int OverRunOpaqueDestAvx2(uint32_t* d, const uint32_t* s, int n, uint32_t tr,
                                                          uint32_t tg, uint32_t tb, uint32_t ca)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c256 = _mm256_set1_epi16(256);
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i tint = _mm256_set_epi16(0, short(tr), short(tg), short(tb), 0, short(tr), short(tg), short(tb), 0,
                                          short(tr), short(tg), short(tb), 0, short(tr), short(tg), short(tb));
    const __m256i caLanes = _mm256_set1_epi32(int(ca));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i blueLanes = _mm256_set_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
    // Must keep the rounding of the SSE2 lambda in OverOpaqueDestFrom, with blue truncated per
    // product. A row is split between the two at a multiple of eight pixels, and a difference
    // would show as a seam there.
    auto half = [&](__m256i d16, __m256i s16, __m256i a16) __attribute__((target("avx2"))) {
        const __m256i st = Tinted ? _mm256_srli_epi16(_mm256_mullo_epi16(s16, tint), 8) : s16;
        const __m256i x = _mm256_mullo_epi16(d16, _mm256_sub_epi16(c256, a16));
        const __m256i y = _mm256_mullo_epi16(st, a16);
        const __m256i once = _mm256_srli_epi16(_mm256_add_epi16(x, y), 8);
        const __m256i each = _mm256_add_epi16(_mm256_srli_epi16(x, 8), _mm256_srli_epi16(y, 8));
        return _mm256_or_si256(_mm256_andnot_si256(blueLanes, once), _mm256_and_si256(blueLanes, each));
    };
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        __m256i a32 = _mm256_srli_epi32(sv, 24);
        if (Tinted) {
            // As in the SSE2 loop, the effective alpha is colour alpha times source alpha over 255
            // in the Div255Alt form. For 128 and 255 the product is 32640, the corrected sum 32640
            // + 1 + 127 = 32768 and the alpha 128.
            const __m256i prod = _mm256_mullo_epi16(a32, caLanes);
            a32 = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(prod, one), _mm256_srli_epi32(prod, 8)), 8);
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a32, zero)) == -1)
            continue; // alpha 0 everywhere leaves the eight pixels as they are
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        __m256i aLo, aHi;
        AlphaLanes8(a32, aLo, aHi);
        const __m256i lo = half(_mm256_unpacklo_epi8(dv, zero), _mm256_unpacklo_epi8(sv, zero), aLo);
        const __m256i hi = half(_mm256_unpackhi_epi8(dv, zero), _mm256_unpackhi_epi8(sv, zero), aHi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
    }
    return i;
}
#endif

template <bool Tinted>
inline void OverRunOpaqueDest(uint32_t* d, const uint32_t* s, int n, uint32_t tr, uint32_t tg, uint32_t tb,
                              uint32_t ca)
{
#if GV_AVX2_PATHS
    // The AVX2 part takes the whole groups of eight, then the pointers and the count move past
    // them. OverOpaqueDestFrom sees just the remainder and can count from 0.
    if (n >= 8 && HasAvx2()) {
        const int done = OverRunOpaqueDestAvx2<Tinted>(d, s, n, tr, tg, tb, ca);
        d += done;
        s += done;
        n -= done;
    }
#endif
    OverOpaqueDestFrom<Tinted>(
        d, [s](int i) { return s[i]; },
#if defined(__SSE2__)
        [s](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)); },
#else
        0,
#endif
        n, tr, tg, tb, ca);
}

#if GV_AVX2_PATHS
// FillRunOpaqueDest eight pixels at a time (see there); returns how many pixels it did.
__attribute__((target("avx2"))) int FillRunOpaqueDestAvx2(uint32_t* d, int n, uint32_t iw, uint32_t ra, uint32_t ga,
                                                          uint32_t ba)
{
    // The colour products are the same for the whole run, so they are computed once by the caller
    // and passed in. What remains per pixel is one multiply of the destination by iw, an add and a
    // shift.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i inv = _mm256_set1_epi16(short(iw));
    const __m256i colour = _mm256_set_epi16(0, short(ra), short(ga), short(ba), 0, short(ra), short(ga), short(ba), 0,
                                            short(ra), short(ga), short(ba), 0, short(ra), short(ga), short(ba));
    // Blue needs its colour product shifted on its own before the add. Shifting it here, outside
    // the loop, gives the (ba >> 8) term of the scalar form.
    const __m256i colourEach = _mm256_srli_epi16(colour, 8);
    const __m256i blueLanes = _mm256_set_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    auto half = [&](__m256i d16) __attribute__((target("avx2"))) {
        const __m256i x = _mm256_mullo_epi16(d16, inv);
        const __m256i once = _mm256_srli_epi16(_mm256_add_epi16(x, colour), 8);
        const __m256i each = _mm256_add_epi16(_mm256_srli_epi16(x, 8), colourEach);
        return _mm256_or_si256(_mm256_andnot_si256(blueLanes, once), _mm256_and_si256(blueLanes, each));
    };
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i out =
            _mm256_packus_epi16(half(_mm256_unpacklo_epi8(dv, zero)), half(_mm256_unpackhi_epi8(dv, zero)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_or_si256(out, opaque));
    }
    return i;
}
#endif

// d[i] := the composite of the colour (r, g, b) at alpha a (1..254) onto opaque pixels.
inline void FillRunOpaqueDest(uint32_t* d, int n, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    // Gives what Over gives on an opaque pixel, where w equals a. The limit of 254 matters: at 255
    // a white fill over black would come out as 254, so FillRect writes the packed colour directly
    // for that alpha. With r = 255 and a = 128 over black the result is 32640 >> 8 = 127.
    const uint32_t iw = 256 - a;
    const uint32_t ra = r * a, ga = g * a, ba = b * a;
    int i = 0;
#if GV_AVX2_PATHS
    if (n >= 8 && HasAvx2())
        i = FillRunOpaqueDestAvx2(d, n, iw, ra, ga, ba);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i inv = _mm_set1_epi16(short(iw));
    const __m128i colour = _mm_set_epi16(0, short(ra), short(ga), short(ba), 0, short(ra), short(ga), short(ba));
    const __m128i colourEach = _mm_srli_epi16(colour, 8);
    const __m128i blueLanes = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    auto half = [&](__m128i d16) {
        const __m128i x = _mm_mullo_epi16(d16, inv);
        const __m128i once = _mm_srli_epi16(_mm_add_epi16(x, colour), 8);
        const __m128i each = _mm_add_epi16(_mm_srli_epi16(x, 8), colourEach);
        return _mm_or_si128(_mm_andnot_si128(blueLanes, once), _mm_and_si128(blueLanes, each));
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i out = _mm_packus_epi16(half(_mm_unpacklo_epi8(dv, zero)), half(_mm_unpackhi_epi8(dv, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(out, opaque));
    }
#endif
    // Takes the pixels left over by the vector loops, so its rounding has to stay that of their
    // half lambdas, including the separate shift of the blue products.
    for (; i < n; ++i) {
        const uint32_t q = d[i];
        const uint32_t outR = (((q >> 16) & 0xFF) * iw + ra) >> 8;
        const uint32_t outG = (((q >> 8) & 0xFF) * iw + ga) >> 8;
        const uint32_t outB = (((q & 0xFF) * iw) >> 8) + (ba >> 8);
        d[i] = 0xFF000000u | (outR << 16) | (outG << 8) | outB;
    }
}

// The end of the run of pixels from k (below end) whose alpha is of one class: Cls 0 and
// 255 are those values, any other Cls stands for 1..254.
template <uint32_t Cls>
inline int ClassRunEnd(const uint32_t* s, int k, int end)
{
#if defined(__SSE2__)
    // Alpha bytes compared four pixels at a time; the lanes that leave the class show in
    // the mask.
    const __m128i top = _mm_set1_epi32(int(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    // In each case the mask has a bit set for a pixel that leaves the class. For Cls 0 and 255 the
    // comparison finds the members, so its result is inverted with 0xF; for the middle class the
    // comparisons find the outsiders directly.
    for (; k + 4 <= end; k += 4) {
        const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)), top);
        int out;
        if constexpr (Cls == 0)
            out = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, zero))) ^ 0xF;
        else if constexpr (Cls == 255)
            out = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, top))) ^ 0xF;
        else
            out = _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_cmpeq_epi32(a, zero), _mm_cmpeq_epi32(a, top))));
        // The lowest set bit belongs to the first pixel outside the run. A mask of binary 1100 has
        // two trailing zeros, so the run ends at k + 2.
        if (out)
            return k + __builtin_ctz(unsigned(out));
    }
#endif
    for (; k < end; ++k) {
        const uint32_t a = s[k] >> 24;
        if (Cls == 0 || Cls == 255 ? a != Cls : (a == 0 || a == 255))
            break;
    }
    return k;
}

inline int SameClassRun(const uint32_t* s, int j, int end)
{
    // Pixel j decides the class, so the search starts at j + 1 and j must be below end. The result
    // is the index one past the run and not its length; BlitNormal subtracts j. The three calls
    // give the compiler a constant class for each loop.
    const uint32_t a0 = s[j] >> 24;
    return a0 == 0 ? ClassRunEnd<0>(s, j + 1, end) : a0 == 255 ? ClassRunEnd<255>(s, j + 1, end)
                                                             : ClassRunEnd<1>(s, j + 1, end);
}

// Source rects at most this wide are blended as whole rows rather than run by run.
constexpr int kNarrowSource = 48;

// Read access to a source in either form.
struct SourceView {
    // Either pixels is set, or table and indices are; At and Row choose by testing pixels. The
    // pointers are borrowed from the image, so a view is good only while that image keeps its
    // storage. The width doubles as the row stride, because rows have no gaps.
    const uint32_t* pixels = nullptr;
    const uint32_t* table = nullptr;
    const uint8_t* indices = nullptr;
    int width = 0;

    uint32_t At(int x, int y) const
    {
        // Coordinates are not checked here. The callers cut or clamp them to the image first.
        const size_t i = size_t(y) * size_t(width) + size_t(x);
        return pixels ? pixels[i] : table[indices[i]];
    }
    // n pixels of row y from column x: a pointer into the pixels, or expanded into scratch.
    const uint32_t* Row(int x, int y, int n, uint32_t* scratch) const
    {
        // For 32-bit sources nothing is copied and scratch is not touched, so it may be empty. For
        // palettised ones the returned row lives in scratch, which needs room for n pixels and is
        // overwritten by the next call.
        const size_t i = size_t(y) * size_t(width) + size_t(x);
        if (pixels)
            return pixels + i;
        for (int k = 0; k < n; ++k)
            scratch[k] = table[indices[i + size_t(k)]];
        return scratch;
    }
};

SourceView ViewOf(MemoryImage& src)
{
    // A palettised source is read through its colour table and GetPixels is not called for it, so
    // drawing from such an image does not make it build its 32-bit form. Contrast TextureOf, where
    // the rasteriser needs real pixels.
    SourceView v;
    v.width = src.width;
    if (src.IsPalettised() && src.PaletteIndices()) {
        v.table = src.ColorTable();
        v.indices = src.PaletteIndices();
    } else {
        v.pixels = src.GetPixels();
    }
    return v;
}

// The part of rect r that lies inside a w x h image.
Rect InsideImage(const Rect& r, int w, int h)
{
    return Rect::Intersection(r, Rect(0, 0, w, h));
}

} // namespace

// --- frame of every operation -----------------------------------------------------------

uint32_t* MemoryImage::BeginDraw()
{
    // Fetches the 32-bit pixels and nothing more; no alpha analysis runs here. Operations that
    // want to know whether the picture was opaque read the flags before calling this, or call
    // AnalyseAlpha themselves as BlitNormal does.
    return GetPixels();
}

void MemoryImage::EndDraw(bool wasOpaque)
{
    // The due flag is cleared after OnPixelsChanged, so an opaque picture ends up as analysed
    // whatever that call leaves in the flag. Passing true for an operation that can write an alpha
    // below 255 would leave stale flags behind, and later blits would take their opaque shortcuts
    // on pixels that are not opaque.
    OnPixelsChanged();
    // An opaque picture stays opaque under an operation that writes only opaque pixels;
    // the analysis would find the same flags again.
    if (wasOpaque)
        alphaAnalysisDue = false;
}

// --- fills ------------------------------------------------------------------------------

void MemoryImage::FillRect(const Rect& rect, const Color& color, int)
{
    // The flags mean something only when no analysis is due, so all three parts are needed. They
    // are read before the first pixel is written, because they have to describe the picture as it
    // was.
    const bool wasOpaque = !alphaAnalysisDue && !hasTransparency && !hasPartialAlpha;
    uint32_t* px = BeginDraw();
    const Rect r = InsideImage(rect, width, height);
    // Alpha is clamped while the colour channels are masked to their low byte, so a red of 300
    // becomes 44 and not 255.
    const uint32_t a = uint32_t(std::clamp(color.alpha, 0, 255));
    if (!r.IsEmpty() && a > 0) {
        const uint32_t cr = uint32_t(color.red & 0xFF), cg = uint32_t(color.green & 0xFF),
                       cb = uint32_t(color.blue & 0xFF);
        const uint32_t packed = 0xFF000000u | (cr << 16) | (cg << 8) | cb;
        for (int y = r.y; y < r.y + r.height; ++y) {
            uint32_t* row = px + size_t(y) * size_t(width) + size_t(r.x);
            // Three ways by cost. Alpha 255 is a plain store and gives the exact colour. On a
            // picture known to be opaque the fast run applies, except when the flags are fixed,
            // since those may have been set without looking at the pixels. Otherwise Over reads
            // each pixel's own alpha.
            if (a == 255) {
                std::fill(row, row + r.width, packed);
            } else if (wasOpaque && !alphaFlagsFixed) {
                FillRunOpaqueDest(row, r.width, cr, cg, cb, a);
            } else {
                for (int x = 0; x < r.width; ++x)
                    row[x] = Over(row[x], cr, cg, cb, a);
            }
        }
    }
    // Reached for an empty rect or a colour of alpha 0 as well, so the change notification goes
    // out even when no pixel was touched.
    EndDraw(wasOpaque);
}

void MemoryImage::ClearRect(const Rect& rect)
{
    uint32_t* px = BeginDraw();
    const Rect r = InsideImage(rect, width, height);
    // Writes transparent black instead of compositing. The emptiness test sits in the loop
    // condition so that a clipped-away rect does not reach memset with a useless width.
    for (int y = r.y; y < r.y + r.height && !r.IsEmpty(); ++y)
        std::memset(px + size_t(y) * size_t(width) + size_t(r.x), 0, size_t(r.width) * sizeof(uint32_t));
    // Cleared pixels have alpha 0, so an earlier finding of opacity no longer holds and the
    // analysis has to run again.
    EndDraw(false);
}

void MemoryImage::FillSpansCoverage(const Span* spans, int count, const Color& color, int, const uint8_t* mask,
                                    int maskX, int maskY, int maskStride, int)
{
    // Spans are cut to the image one by one, so they need no order. The mask is not checked
    // against them: it must cover the part of each span that lies inside the image. A null mask
    // draws nothing but still ends as a drawing operation.
    const bool wasOpaque = !alphaAnalysisDue && !hasTransparency && !hasPartialAlpha;
    uint32_t* px = BeginDraw();
    const uint32_t ca = uint32_t(std::clamp(color.alpha, 0, 255));
    const uint32_t cr = uint32_t(color.red & 0xFF), cg = uint32_t(color.green & 0xFF), cb = uint32_t(color.blue & 0xFF);
    for (int i = 0; i < count && mask; ++i) {
        const Span& s = spans[i];
        if (s.y < 0 || s.y >= height)
            continue;
        const int x0 = std::max(s.x, 0);
        const int x1 = std::min(s.x + s.width, width);
        uint32_t* row = px + size_t(s.y) * size_t(width);
        // The pointer is shifted by maskX so that m[x] can be indexed with the image column. With
        // maskX = 10, column 12 reads the third byte of the mask row. As the shift does not depend
        // on where the span starts, cutting the span at the left edge keeps the mask in register.
        const uint8_t* m = mask + ptrdiff_t(s.y - maskY) * maskStride - maskX;
        for (int x = x0; x < x1; ++x) {
            // Adding 1 to the coverage makes full coverage exact: 255 x 256 >> 8 = 255, where a
            // plain product would give 254. Coverage 0 yields ca >> 8 = 0 and is skipped; coverage
            // 127 at full alpha gives 127.
            const uint32_t a = (ca * (uint32_t(m[x]) + 1)) >> 8;
            if (a >= 1)
                row[x] = Over(row[x], cr, cg, cb, a);
        }
    }
    EndDraw(wasOpaque);
}

// --- lines ------------------------------------------------------------------------------

namespace {

// The Bresenham walk shared by both modes; plot(x, y) writes one pixel.
template <typename Plot>
void WalkLine(double x1, double y1, double x2, double y2, bool fractionalStart, Plot plot)
{
    // The axis with the longer extent becomes the major one, which moves by one pixel per step; a
    // tie goes to y. The ends are then swapped so that the major coordinate rises, so the same
    // line drawn in either direction takes the same walk.
    const bool yMajor = std::fabs(y2 - y1) >= std::fabs(x2 - x1);
    double ma1 = yMajor ? y1 : x1, mi1 = yMajor ? x1 : y1;
    double ma2 = yMajor ? y2 : x2, mi2 = yMajor ? x2 : y2;
    if (ma2 < ma1) {
        std::swap(ma1, ma2);
        std::swap(mi1, mi2);
    }
    const double dMajor = std::fabs(ma2 - ma1);
    const double dMinor = std::fabs(mi2 - mi1);
    const int minorStep = mi2 >= mi1 ? 1 : -1;
    // Kept in the original fractional coordinates, not the truncated ones. After a minor step the
    // walk ends as soon as it leaves the box between the two ends, which stops rounding from
    // carrying it past the end point.
    const double boxMinorLo = std::min(mi1, mi2), boxMinorHi = std::max(mi1, mi2);
    const double boxMajorLo = ma1, boxMajorHi = ma2;
    int major = int(ma1);
    int minor = int(mi1);
    // Error terms are doubled to stay in whole numbers. From (0,0) to (4,2), twoMinor is 4, base 0
    // and stepUp -4. The error goes 0, 4, 0, 4, 0 and the pixels are (0,0), (1,0), (2,1), (3,1),
    // (4,2).
    const int twoMinor = int(2 * dMinor);
    const int base = int(2 * dMinor - dMajor);
    int error;
    // A start that lies part-way through a pixel on the minor axis has already covered some of the
    // distance to the next step, so that fraction of twoMinor is added to the starting error. The
    // additive mode passes false and starts from the plain base value.
    if (fractionalStart) {
        const double frac = mi1 - double(int(mi1));
        error = int(frac * double(twoMinor) + double(base));
    } else {
        error = base;
    }
    const int stepUp = int(2 * (dMinor - dMajor));
    auto emit = [&](int ma, int mi) {
        if (yMajor)
            plot(mi, ma);
        else
            plot(ma, mi);
    };
    // The first pixel is emitted without a test against the box or the image. The walk does no
    // clipping of its own, so each plot callback has to reject coordinates outside the picture.
    emit(major, minor);
    const int last = int(ma2);
    while (major < last) {
        ++major;
        if (error > 0) {
            minor += minorStep;
            error += stepUp;
            if (double(minor) < boxMinorLo || double(minor) > boxMinorHi || double(major) < boxMajorLo ||
                double(major) > boxMajorHi)
                return;
        } else {
            error += twoMinor;
        }
        emit(major, minor);
    }
}

} // namespace

void MemoryImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    // Level and upright lines become one-pixel-thick fills with both ends included: x from 2 to 5
    // gives a width of 4. The qualified name makes the call non-virtual, so a derived class that
    // overrides FillRect is not entered from here.
    if (y1 == y2) {
        const int lo = int(std::min(x1, x2)), hi = int(std::max(x1, x2));
        MemoryImage::FillRect(Rect(lo, int(y1), hi - lo + 1, 1), color, drawMode);
        return;
    }
    if (x1 == x2) {
        const int lo = int(std::min(y1, y2)), hi = int(std::max(y1, y2));
        MemoryImage::FillRect(Rect(int(x1), lo, 1, hi - lo + 1), color, drawMode);
        return;
    }
    const bool wasOpaque = !alphaAnalysisDue && !hasTransparency && !hasPartialAlpha;
    uint32_t* px = BeginDraw();
    const uint32_t cr = uint32_t(color.red & 0xFF), cg = uint32_t(color.green & 0xFF), cb = uint32_t(color.blue & 0xFF);
    const uint32_t a = uint32_t(std::clamp(color.alpha, 0, 255));
    const int w = width, h = height;
    if (drawMode == 0) {
        // The colour is weighted by alpha once, before the walk, and the pixel callback adds the
        // remaining share of the destination. The formula rounds by its own constants, so a full
        // channel becomes (255 x 255 + 127) >> 8 = 254 even at alpha 255.
        uint32_t sr, sg, sb;
        if (a == 255) {
            sr = (cr * 255 + 127) >> 8;
            sg = (cg * 255 + 127) >> 8;
            sb = (cb * 255 + 127) >> 8;
        } else {
            sr = (((cr * a + 128) >> 8) * 255 + 127) >> 8;
            sg = (((cg * a + 128) >> 8) * 255 + 127) >> 8;
            sb = (((cb * a + 128) >> 8) * 255 + 127) >> 8;
        }
        const uint32_t ia = 256 - a;
        WalkLine(x1, y1, x2, y2, true, [&](int x, int y) {
            if (x < 0 || y < 0 || x >= w || y >= h)
                return;
            uint32_t& d = px[size_t(y) * size_t(w) + size_t(x)];
            if (a == 255) {
                d = 0xFF000000u | (sr << 16) | (sg << 8) | sb;
                return;
            }
            // With red 255 at alpha 128, sr is 127; over a destination of 255 the other part is
            // (255 x 128 + 127) >> 8 = 127, together 254. The pixel is stored with alpha 255
            // whatever it had before, so an opaque picture stays opaque under this mode.
            const uint32_t r = sr + ((((d >> 16) & 0xFF) * ia + 127) >> 8);
            const uint32_t g = sg + ((((d >> 8) & 0xFF) * ia + 127) >> 8);
            const uint32_t b = sb + (((d & 0xFF) * ia + 127) >> 8);
            d = 0xFF000000u | (Sat(r) << 16) | (Sat(g) << 8) | Sat(b);
        });
    } else if (drawMode == 1) {
        // The additive line multiplies the colour by its alpha up front and then adds it to the
        // pixels with saturation. It too stores alpha 255.
        const uint32_t ar = Div255(cr * a), ag = Div255(cg * a), ab = Div255(cb * a);
        WalkLine(x1, y1, x2, y2, false, [&](int x, int y) {
            if (x < 0 || y < 0 || x >= w || y >= h)
                return;
            uint32_t& d = px[size_t(y) * size_t(w) + size_t(x)];
            d = 0xFF000000u | (Sat(((d >> 16) & 0xFF) + ar) << 16) | (Sat(((d >> 8) & 0xFF) + ag) << 8) |
                Sat((d & 0xFF) + ab);
        });
    }
    EndDraw(wasOpaque);
}

void MemoryImage::DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    // An axis-parallel line has no partial coverage in this scheme, so it takes the plain path.
    // The test also guarantees that ddx and ddy below are non-zero, which the slope division
    // needs.
    if (y1 == y2 || x1 == x2) {
        MemoryImage::DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    const bool wasOpaque = !alphaAnalysisDue && !hasTransparency && !hasPartialAlpha;
    uint32_t* px = BeginDraw();
    if (drawMode == 0) {
        // Ordering the ends from top to bottom leaves just the horizontal direction open, and dir
        // holds that.
        if (int(y2) < int(y1)) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int ix1 = int(x1), iy1 = int(y1), ix2 = int(x2), iy2 = int(y2);
        const int dir = ix2 >= ix1 ? 1 : -1;
        const int dx = std::abs(ix2 - ix1);
        const int rows = iy2 - iy1;
        const bool yMajor = dx < rows;
        const double ddx = std::fabs(x2 - x1), ddy = y2 - y1;
        // A 16-bit fraction of the minor position, started from the product of the two fractional
        // parts of the first end; it is 0 when either coordinate is whole. The slope is the minor
        // movement per major step on the same scale, so half a pixel is 32768.
        uint32_t acc = uint32_t(std::fabs(y1 - iy1) * std::fabs(x1 - ix1) * 65536.0);
        const uint32_t slope = uint32_t(yMajor ? 65536.0 * ddx / ddy : 65536.0 * ddy / ddx);
        const uint32_t cr = uint32_t(color.red & 0xFF), cg = uint32_t(color.green & 0xFF),
                       cb = uint32_t(color.blue & 0xFF);
        const uint32_t ca = uint32_t(std::clamp(color.alpha, 0, 255));
        auto plot = [&](int x, int y, uint32_t coverage) {
            if (x < 0 || y < 0 || x >= width || y >= height)
                return;
            // Adding 1 to the colour alpha keeps full coverage at the colour's own strength: for
            // alpha 127, 128 x 255 >> 8 = 127. Alpha 255 uses the coverage as it is.
            const uint32_t a = ca == 255 ? coverage : ((ca + 1) * coverage) >> 8;
            if (a == 0)
                return;
            uint32_t& d = px[size_t(y) * size_t(width) + size_t(x)];
            d = Over(d, cr, cg, cb, a);
        };
        uint32_t f = (acc >> 8) & 255;
        // The first pixel gets the coverage left by the starting fraction and has no partner. The
        // value of f set above matters for very short lines: when steps is 0, the last plot uses
        // it.
        plot(ix1, iy1, 255 - (acc >> 8 > 255 ? 255 : acc >> 8));
        int x = ix1, y = iy1;
        const int steps = yMajor ? rows - 1 : dx - 1;
        // Two pixels per step share the coverage. From (0,0) to (4,2) the slope is 32768: step 1
        // gives (1,0) 127 and (1,1) 128; step 2 overflows the fraction, moves to row 1 and gives
        // (2,1) 255; step 3 gives (3,1) 127 and (3,2) 128. The end pixel (4,2) is then plotted
        // with 127.
        for (int k = 0; k < steps; ++k) {
            acc += slope;
            if (yMajor) {
                ++y;
                if (acc > 0xFFFF) {
                    x += dir;
                    acc &= 0xFFFF;
                }
                f = (acc >> 8) & 255;
                plot(x, y, 255 - f);
                const int nx = x + dir;
                if (nx >= 0 && nx < width)
                    plot(nx, y, f);
            } else {
                x += dir;
                if (acc > 0xFFFF) {
                    ++y;
                    acc &= 0xFFFF;
                }
                f = (acc >> 8) & 255;
                plot(x, y, 255 - f);
                if (y + 1 < height)
                    plot(x, y + 1, f);
            }
        }
        plot(ix2, iy2, 255 - f);
    }
    EndDraw(wasOpaque && drawMode == 0);
}

// --- blits ------------------------------------------------------------------------------

void MemoryImage::BlitImage(Image& srcImage, int x, int y, const Rect& srcRect, const Color& color, int drawMode)
{
    // Read before it is set, because BlitNormal needs to know whether the source had been drawn
    // earlier than this call. The flag is raised even when the blit then turns out to draw
    // nothing.
    const bool drawnBefore = srcImage.usedAsSource;
    srcImage.usedAsSource = true;
    auto* src = dynamic_cast<MemoryImage*>(&srcImage);
    if (!src || (drawMode != 0 && drawMode != 1))
        return;
    // Keep both rectangles inside their images.
    Rect r = InsideImage(srcRect, src->width, src->height);
    // Cutting the source rect moves the destination by the same amount: a source x of -3 drawn at
    // 10 becomes source 0 drawn at 13. The destination is then cut to this image and its shift is
    // carried back into the source rect, so the two stay aligned and equal in size.
    int dx = x + (r.x - srcRect.x), dy = y + (r.y - srcRect.y);
    const Rect d = InsideImage(Rect(dx, dy, r.width, r.height), width, height);
    r = Rect(r.x + (d.x - dx), r.y + (d.y - dy), d.width, d.height);
    dx = d.x;
    dy = d.y;
    if (r.IsEmpty())
        return;
    if (drawMode == 0)
        BlitNormal(*src, dx, dy, r, color, drawnBefore);
    else
        BlitAdditive(*src, dx, dy, r, color);
}

void MemoryImage::BlitNormal(MemoryImage& src, int x, int y, const Rect& r, const Color& color, bool drawnBefore)
{
    // Analysed up front, so wasOpaque is dependable here even if the picture had changed since the
    // last analysis. This decides between the loops below, and most of the fast ones rest on an
    // opaque destination.
    AnalyseAlpha();
    const bool wasOpaque = !hasTransparency && !hasPartialAlpha;
    const bool tinted = !(color == Color::White);
    const bool selfBlit = &src == this;
    std::vector<uint32_t> selfCopy;
    uint32_t* px = BeginDraw();
    // A source drawn again gets its run table; one drawn for the first time (such as a line
    // of text, drawn once) has its runs found by scanning, which costs less than the table.
    const uint8_t* runs = (!tinted && wasOpaque && r.width > kNarrowSource && (drawnBefore || src.HasAlphaRunLengths()))
                              ? src.GetAlphaRunLengths()
                              : nullptr;
    // Taken after BeginDraw, so that when the image is drawn onto itself the view looks at the
    // pixels as they stand once the destination is ready.
    SourceView view = ViewOf(src);
    if (selfBlit && view.pixels) {
        // Overlapping source and destination would otherwise read pixels this blit has already
        // written. The whole picture is copied, because the view addresses rows by image
        // coordinates, not by the source rect.
        selfCopy.assign(view.pixels, view.pixels + size_t(width) * size_t(height));
        view.pixels = selfCopy.data();
    }
    // Only a palettised source expands its rows; small blits (glyphs) skip the allocation.
    std::vector<uint32_t> scratch(view.pixels ? 0 : size_t(r.width));

    // Fixed flags may not describe the pixels; the shortcut needs analysed ones.
    if (tinted && wasOpaque && !alphaFlagsFixed) {
        // The picture is opaque and its flags come from an analysis, so the weight equals the
        // effective alpha and whole rows can go through the vector form without looking at the
        // destination's alpha.
        const uint32_t ca = uint32_t(std::clamp(color.alpha, 0, 255));
        for (int i = 0; i < r.height; ++i) {
            const uint32_t* s = view.Row(r.x, r.y + i, r.width, scratch.data());
            uint32_t* d = px + size_t(y + i) * size_t(width) + size_t(x);
            OverRunOpaqueDest<true>(d, s, r.width, uint32_t(color.red & 0xFF), uint32_t(color.green & 0xFF),
                              uint32_t(color.blue & 0xFF), ca);
        }
    } else if (tinted) {
        const uint32_t ca = uint32_t(std::clamp(color.alpha, 0, 255));
        const uint32_t tr = uint32_t(color.red & 0xFF), tg = uint32_t(color.green & 0xFF),
                       tb = uint32_t(color.blue & 0xFF);
        for (int i = 0; i < r.height; ++i) {
            const uint32_t* s = view.Row(r.x, r.y + i, r.width, scratch.data());
            uint32_t* d = px + size_t(y + i) * size_t(width) + size_t(x);
            for (int j = 0; j < r.width; ++j) {
                const uint32_t p = s[j];
                // The source alpha is scaled by the colour's alpha with an exact division by 255,
                // while the channels are scaled by a shift. A tint channel of 255 therefore turns
                // 255 into 65025 >> 8 = 254; the untinted paths avoid that loss by leaving the
                // multiply out.
                const uint32_t a = Div255(ca * (p >> 24));
                if (a == 0)
                    continue;
                d[j] = Over(d[j], (((p >> 16) & 0xFF) * tr) >> 8, (((p >> 8) & 0xFF) * tg) >> 8, ((p & 0xFF) * tb) >> 8,
                            a);
            }
        }
    } else if (!wasOpaque) {
        // The destination has pixels that are not opaque, so each one needs its own composite
        // alpha and weight. Source pixels of alpha 0 are skipped, which also keeps Over within its
        // range of 1 to 255.
        for (int i = 0; i < r.height; ++i) {
            const uint32_t* s = view.Row(r.x, r.y + i, r.width, scratch.data());
            uint32_t* d = px + size_t(y + i) * size_t(width) + size_t(x);
            for (int j = 0; j < r.width; ++j) {
                const uint32_t p = s[j];
                const uint32_t a = p >> 24;
                if (a != 0)
                    d[j] = OverPixel(d[j], p, a);
            }
        }
    } else if (!src.alphaFlagsFixed && !src.hasTransparency && !src.hasPartialAlpha) {
        // Every run of an analysed opaque source is a copy.
        for (int i = 0; i < r.height; ++i) {
            const uint32_t* s = view.Row(r.x, r.y + i, r.width, scratch.data());
            std::memcpy(px + size_t(y + i) * size_t(width) + size_t(x), s, size_t(r.width) * sizeof(uint32_t));
        }
    } else if (r.width <= kNarrowSource) {
#if GV_AVX2_PATHS
        // The rectangle form steps through the source by a stride, so it needs 32-bit pixels and
        // not palette rows, and it reads the last eight pixels of a row, so it needs a width of 8
        // or more. It returns early and therefore ends the drawing operation itself.
        if (r.width >= 8 && view.pixels && HasAvx2()) {
            OverRectOpaqueDestAvx2(px + size_t(y) * size_t(width) + size_t(x), size_t(width),
                                   view.pixels + size_t(r.y) * size_t(view.width) + size_t(r.x), size_t(view.width),
                                   r.width, r.height);
            EndDraw(wasOpaque);
            return;
        }
#endif
        for (int i = 0; i < r.height; ++i)
            OverRowOpaqueDest(px + size_t(y + i) * size_t(width) + size_t(x),
                              view.Row(r.x, r.y + i, r.width, scratch.data()), r.width);
    } else {
        for (int i = 0; i < r.height; ++i) {
            const uint32_t* s = view.Row(r.x, r.y + i, r.width, scratch.data());
            // The table holds one byte per source pixel in the image's own layout, so it is
            // addressed with the source's full width and not with the width of the rect.
            const uint8_t* run = runs ? runs + size_t(r.y + i) * size_t(src.width) + size_t(r.x) : nullptr;
            uint32_t* d = px + size_t(y + i) * size_t(width) + size_t(x);
            int j = 0;
            while (j < r.width) {
                const uint32_t a0 = s[j] >> 24;
                // The run can reach past the right edge of the rect, because the table describes
                // the whole source row, so it is cut to what is left. The walk relies on table
                // entries being at least 1; a 0 would leave j where it is.
                int n = run ? std::min(int(run[j]), r.width - j) : SameClassRun(s, j, r.width) - j;
                // Merging pays off for copies and skips, where one long step replaces several. An
                // opaque stretch of 600 pixels goes 255 + 255 + 90 and ends in a single memcpy.
                // Runs of partial alpha are blended piece by piece with the same result.
                if (run && (a0 == 255 || a0 == 0)) {
                    // Runs are capped at 255 pixels: take the following runs of the same class along.
                    while (j + n < r.width && (s[j + n] >> 24) == a0)
                        n = std::min(n + int(run[j + n]), r.width - j);
                }
                // Alpha 255 is copied exactly, 1 to 254 goes to BlendRunOpaque, and for alpha 0
                // the walk just moves on. That split is what BlendRunOpaque expects of its input.
                if (a0 == 255) {
                    std::memcpy(d + j, s + j, size_t(n) * sizeof(uint32_t)); // a self-blit reads a copy
                } else if (a0 != 0) {
                    BlendRunOpaque(d + j, s + j, n);
                }
                j += n;
            }
        }
    }
    EndDraw(wasOpaque);
}

void MemoryImage::BlitAdditive(MemoryImage& src, int x, int y, const Rect& r, const Color& color)
{
    // Adding colour leaves the alpha byte of a pixel as it was, so a picture known to be opaque
    // still is afterwards.
    const bool wasOpaque = !alphaAnalysisDue && !hasTransparency && !hasPartialAlpha;
    // The flag read on the next line chooses whether source alpha enters the arithmetic, so the
    // analysis must be current before it is read.
    src.AnalyseAlpha();
    const bool partial = src.hasPartialAlpha;
    const bool tinted = !(color == Color::White);
    std::vector<uint32_t> selfCopy;
    uint32_t* px = BeginDraw();
    SourceView view = ViewOf(src);
    if (&src == this && view.pixels) {
        selfCopy.assign(view.pixels, view.pixels + size_t(width) * size_t(height));
        view.pixels = selfCopy.data();
    }
    // Only a palettised source expands its rows; small blits (glyphs) skip the allocation.
    std::vector<uint32_t> scratch(view.pixels ? 0 : size_t(r.width));
    const uint32_t ca = uint32_t(std::clamp(color.alpha, 0, 255));
    // The colour's alpha is folded into the tint once: red 200 at alpha 128 becomes 25600 / 255 =
    // 100. The row loops then need no separate colour alpha.
    const uint32_t tr = Div255(uint32_t(color.red & 0xFF) * ca), tg = Div255(uint32_t(color.green & 0xFF) * ca),
                   tb = Div255(uint32_t(color.blue & 0xFF) * ca);
    for (int i = 0; i < r.height; ++i) {
        const uint32_t* s = view.Row(r.x, r.y + i, r.width, scratch.data());
        uint32_t* d = px + size_t(y + i) * size_t(width) + size_t(x);
        int j = 0;
#if GV_AVX2_PATHS
        // The result is the number of pixels done, and the loops below carry on from it. On narrow
        // rows or older processors j stays 0 and they take the whole row.
        if (r.width >= 8 && HasAvx2())
            j = tinted ? (partial ? AddRowAvx2<true, true>(d, s, r.width, tr, tg, tb)
                                  : AddRowAvx2<true, false>(d, s, r.width, tr, tg, tb))
                       : (partial ? AddRowAvx2<false, true>(d, s, r.width, tr, tg, tb)
                                  : AddRowAvx2<false, false>(d, s, r.width, tr, tg, tb));
#endif
        // No weighting applies, so the colour bytes are added as they are with per-byte
        // saturation. Masking the source's alpha byte to 0 keeps the destination's alpha. The
        // continue ends this row; the weighted loops below are for the other three cases.
        if (!tinted && !partial) {
#if defined(__SSE2__)
            const __m128i colourBits = _mm_set1_epi32(0x00FFFFFF);
            for (; j + 8 <= r.width; j += 8) {
                const __m128i s0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j)), colourBits);
                const __m128i s1 =
                    _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j + 4)), colourBits);
                const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j));
                const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j + 4));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), _mm_adds_epu8(d0, s0));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j + 4), _mm_adds_epu8(d1, s1));
            }
            for (; j + 4 <= r.width; j += 4) {
                const __m128i sv = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j)), colourBits);
                const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), _mm_adds_epu8(dv, sv));
            }
#endif
            for (; j < r.width; ++j) {
                const uint32_t p = s[j], q = d[j];
                d[j] = (q & 0xFF000000u) | (Sat(((q >> 16) & 0xFF) + ((p >> 16) & 0xFF)) << 16) |
                       (Sat(((q >> 8) & 0xFF) + ((p >> 8) & 0xFF)) << 8) | Sat((q & 0xFF) + (p & 0xFF));
            }
            continue;
        }
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
        const __m128i tint = _mm_set_epi16(0, short(tr), short(tg), short(tb), 0, short(tr), short(tg), short(tb));
        // The addend of one half (two pixels) in 16-bit lanes, alpha lane 0.
        auto addend = [&](__m128i s16, __m128i a16) {
            if (!tinted)
                return _mm_srli_epi16(_mm_mullo_epi16(s16, _mm_and_si128(a16, colourLanes)), 8);
            const __m128i st = _mm_mullo_epi16(s16, tint);
            return partial ? _mm_mulhi_epu16(st, a16) : _mm_srli_epi16(st, 8);
        };
        for (; j + 4 <= r.width; j += 4) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j));
            __m128i aLo = zero, aHi = zero;
            if (partial) {
                const __m128i a32 = _mm_srli_epi32(sv, 24);
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(a32, zero)) == 0xFFFF)
                    continue; // nothing to add to these four
                AlphaLanes(a32, aLo, aHi);
            }
            const __m128i add = _mm_packus_epi16(addend(_mm_unpacklo_epi8(sv, zero), aLo),
                                                 addend(_mm_unpackhi_epi8(sv, zero), aHi));
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), _mm_adds_epu8(dv, add));
        }
#endif
        // Sets the reference for the rounding of the vector forms. Without a tint a channel is
        // weighted as (c a) >> 8, so a full channel of an opaque pixel adds 254 in a source that
        // has partial alpha elsewhere, but 255 in the unweighted case above. With tint and alpha
        // the three-way product is truncated once, by 16 bits.
        for (; j < r.width; ++j) {
            const uint32_t p = s[j], q = d[j];
            const uint32_t a = p >> 24;
            uint32_t ar = (p >> 16) & 0xFF, ag = (p >> 8) & 0xFF, ab = p & 0xFF;
            if (!tinted) {
                ar = (ar * a) >> 8;
                ag = (ag * a) >> 8;
                ab = (ab * a) >> 8;
            } else if (partial) {
                ar = (ar * tr * a) >> 16;
                ag = (ag * tg * a) >> 16;
                ab = (ab * tb * a) >> 16;
            } else {
                ar = (ar * tr) >> 8;
                ag = (ag * tg) >> 8;
                ab = (ab * tb) >> 8;
            }
            d[j] = (q & 0xFF000000u) | (Sat(((q >> 16) & 0xFF) + ar) << 16) | (Sat(((q >> 8) & 0xFF) + ag) << 8) |
                   Sat((q & 0xFF) + ab);
        }
    }
    EndDraw(wasOpaque);
}

void MemoryImage::BlitImageF(Image& src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                             int drawMode)
{
    // An angle of 0 turns the rotation into a plain move, and its four-pixel filter gives the
    // sub-pixel position for a fractional x or y.
    BlitImageRotated(src, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

// --- rotation ---------------------------------------------------------------------------

bool MemoryImage::RotatedBounds(const Rect& s, const Rect& clip, double angle, float x, float y, float cx, float cy,
                                RectDouble& box)
{
    // The four corners are turned about (cx, cy), which is relative to the source rect's top-left
    // corner, then moved by (x, y). A corner to the right of the centre moves towards smaller y
    // for a small positive angle. BlitImageRotated uses the inverse of this mapping, so a change
    // of sign has to be made in both.
    const float c = float(std::cos(angle));
    const float sn = float(std::sin(angle));
    const float w = float(s.width), h = float(s.height);
    const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    float minX = 10000000.0f, minY = 10000000.0f, maxX = -10000000.0f, maxY = -10000000.0f;
    for (const auto& p : corners) {
        const float X = (p[0] - cx) * c + (p[1] - cy) * sn + cx + x;
        const float Y = (p[1] - cy) * c - (p[0] - cx) * sn + cy + y;
        minX = std::min(minX, X);
        maxX = std::max(maxX, X);
        minY = std::min(minY, Y);
        maxY = std::max(maxY, Y);
    }
    // The box keeps its fractional edges and the result is false when nothing of it lies inside
    // the clip. At angle 0 a 10 x 4 rect at (3.5, 2) gives the box 3.5, 2, 10, 4 before the cut.
    box = RectDouble::Intersection(RectDouble(minX, minY, double(maxX) - minX, double(maxY) - minY),
                                   RectDouble(clip.x, clip.y, clip.width, clip.height));
    return box.width > 0 && box.height > 0;
}

namespace {

// First and last step k (0-based) at which a 16.16 position p0 + k step keeps the 2 x 2
// footprint inside a source extent of `size` pixels; first > last when none.
void RunLimits(int64_t p0, int64_t step, int size, bool isX, int64_t& first, int64_t& last)
{
    // Solving for the step range once per row removes the bounds tests from the pixel loop. For a
    // size of 10, p0 = 0 and a step of 1.0, the limits are 1.0 and 8.5, so steps 1 to 8 remain.
    // The first step is rounded up and the last one down, so both ends satisfy the limits.
    const int64_t one = 65536;
    const int64_t n = int64_t(size) * one;
    if (step > 0) {
        const int64_t lo = one, hi = n - 98304; // 1.0 and size - 1.5
        first = p0 >= lo ? 0 : (lo - p0 + step - 1) / step;
        last = p0 > hi ? -1 : (hi - p0) / step;
    } else if (step < 0) {
        const int64_t hi = n - 163840;          // size - 2.5
        const int64_t lo = isX ? 32768 : 0;     // 0.5 or 0
        const int64_t st = -step;
        first = p0 <= hi ? 0 : (p0 - hi + st - 1) / st;
        last = p0 < lo ? -1 : (p0 - lo) / st;
    } else {
        // A position that does not move is inside for the entire row or not at all. The huge last
        // step stands for no limit and is cut to the column count by the caller; a first of 1 with
        // a last of 0 marks an empty range.
        const bool inside = p0 >= 0 && p0 < n - one;
        first = inside ? 0 : 1;
        last = inside ? INT64_MAX / 2 : 0;
    }
}

} // namespace

void MemoryImage::BlitImageRotated(Image& srcImage, float x, float y, const Rect& srcRect, const Rect& clip,
                                   const Color& color, int drawMode, double angle, float centerX, float centerY)
{
    srcImage.usedAsSource = true;
    auto* src = dynamic_cast<MemoryImage*>(&srcImage);
    if (!src || (drawMode != 0 && drawMode != 1))
        return;
    const Rect sr = InsideImage(srcRect, src->width, src->height);
    if (sr.IsEmpty())
        return;
    RectDouble box;
    if (!RotatedBounds(sr, clip, angle, x, y, centerX, centerY, box))
        return;
    const bool wasOpaque = !alphaAnalysisDue && !hasTransparency && !hasPartialAlpha;
    std::unique_ptr<MemoryImage> selfCopy;
    if (src == this) {
        // The copy keeps the original pixels readable while this image is being written. It lives
        // to the end of the function, as the view below points into it.
        selfCopy = std::make_unique<MemoryImage>(*this);
        src = selfCopy.get();
    }
    uint32_t* px = BeginDraw();
    SourceView view = ViewOf(*src);

    const double ca = std::cos(angle), sa = std::sin(angle);
    // Steps along the source per destination column in 16.16 fixed point. Going one column right
    // moves by cos in source x and by sin in source y.
    const int32_t stepX = int32_t(ca * 65536.0), stepY = int32_t(sa * 65536.0);
    const int row0 = int(box.y);
    const int rowCount = int(std::ceil(box.height));
    const int col0 = int(box.x);
    const int colCount = int(box.width - 1) + 1;
    const bool tinted = !(color == Color::White);
    const uint32_t tA = uint32_t(std::clamp(color.alpha, 0, 255));
    const uint32_t tR = uint32_t(color.red & 0xFF), tG = uint32_t(color.green & 0xFF), tB = uint32_t(color.blue & 0xFF);
    const uint32_t addR = Div255(tR * tA), addG = Div255(tG * tA), addB = Div255(tB * tA);

    const int srcWidth = src->width;
    // Written once over a fetch function and instantiated for 32-bit and palettised sources, so
    // the choice between them is made once per blit and not four times per pixel.
    auto rows = [&](auto fetch) {
        for (int row = row0; row < row0 + rowCount; ++row) {
            if (row < 0 || row >= height)
                continue;
            // Each row's start is computed afresh in floating point from the inverse rotation, so
            // the error of the truncated steps builds up along one row at most. The positions are
            // relative to the cut source rect; its origin is added when the pixels are fetched.
            const double ddx = double(col0) - x - centerX;
            const double ddy = double(row) - y - centerY;
            const int64_t sx0 = int64_t((centerX + ca * ddx - sa * ddy) * 65536.0);
            const int64_t sy0 = int64_t((centerY + sa * ddx + ca * ddy) * 65536.0);
            int64_t fx0, lx0, fy0, ly0;
            RunLimits(sx0, stepX, sr.width, true, fx0, lx0);
            RunLimits(sy0, stepY, sr.height, false, fy0, ly0);
            // The run has to satisfy both source axes and the width of the box, so the latest
            // first and the earliest last win. The cut to the destination row follows because the
            // clip may be larger than the image; the row test above does the same for the vertical
            // direction.
            int64_t first = std::max<int64_t>({fx0, fy0, 0});
            int64_t last = std::min<int64_t>({lx0, ly0, int64_t(colCount) - 1});
            // Stay inside the destination row.
            first = std::max<int64_t>(first, -int64_t(col0));
            last = std::min<int64_t>(last, int64_t(width) - 1 - col0);
            if (first > last)
                continue;
            int64_t sx = sx0 + first * stepX, sy = sy0 + first * stepY;
            uint32_t* d = px + size_t(row) * size_t(width) + size_t(col0 + first);
            for (int64_t k = first; k <= last; ++k, ++d, sx += stepX, sy += stepY) {
                const int ix = int(sx >> 16), iy = int(sy >> 16);
                // Setting the lowest bit keeps a fraction from being 0. At 0 the product 65536 x
                // 65536 would be 2^32 and wrap to 0 in 32 bits, losing the pixel; with 1 the
                // largest product is 65535 x 65535, which fits.
                const uint32_t fx = uint32_t(sx & 0xFFFF) | 1u, fy = uint32_t(sy & 0xFFFF) | 1u;
                const size_t at = size_t(sr.y + iy) * size_t(srcWidth) + size_t(sr.x + ix);
                const uint32_t p00 = fetch(at), p10 = fetch(at + 1);
                const uint32_t p01 = fetch(at + size_t(srcWidth)), p11 = fetch(at + size_t(srcWidth) + 1);
                if (((p00 | p10 | p01 | p11) >> 24) == 0)
                    continue; // every weight 0: nothing drawn

                const uint32_t bw00 = ((65536 - fx) * (65536 - fy)) >> 16, bw10 = (fx * (65536 - fy)) >> 16;
                const uint32_t bw01 = ((65536 - fx) * fy) >> 16, bw11 = (fx * fy) >> 16;
                // Each of the four area weights is multiplied by its pixel's alpha, so transparent
                // neighbours bring no colour into the sum. S is then the effective alpha of the
                // sample. An exact hit on an opaque pixel gives 65534 x 255 >> 16 = 254.
                uint32_t w00 = (bw00 * (p00 >> 24)) >> 16, w10 = (bw10 * (p10 >> 24)) >> 16;
                uint32_t w01 = (bw01 * (p01 >> 24)) >> 16, w11 = (bw11 * (p11 >> 24)) >> 16;
                // The colour's alpha weights the blend here. In the additive mode it is already
                // part of addR, addG and addB, and applying it in both places would count it
                // twice.
                if (tinted && drawMode == 0) {
                    w00 = (w00 * tA) >> 8;
                    w10 = (w10 * tA) >> 8;
                    w01 = (w01 * tA) >> 8;
                    w11 = (w11 * tA) >> 8;
                }
                const uint32_t S = w00 + w10 + w01 + w11;
                if (S == 0)
                    continue;
                auto sum = [&](int shift) {
                    return w00 * ((p00 >> shift) & 0xFF) + w10 * ((p10 >> shift) & 0xFF) + w01 * ((p01 >> shift) & 0xFF) +
                           w11 * ((p11 >> shift) & 0xFF);
                };
                uint32_t sR = sum(16), sG = sum(8), sB = sum(0);
                const uint32_t q = *d;
                if (drawMode == 0) {
                    if (tinted) {
                        sR = (sR * (tR + 1)) >> 8;
                        sG = (sG * (tG + 1)) >> 8;
                        sB = (sB * (tB + 1)) >> 8;
                    }
                    // Truncation in the four weights keeps S below 255 even for opaque sources;
                    // four opaque pixels without a tint give 251 to 254. From 251 on the sample is
                    // therefore stored as opaque instead of letting a trace of the destination
                    // through.
                    if (S >= 251) {
                        *d = 0xFF000000u | (Sat(sR >> 8) << 16) | (Sat(sG >> 8) << 8) | Sat(sB >> 8);
                    } else {
                        const uint32_t dA = q >> 24;
                        // One more than the composite alpha, so that it can divide the weighted
                        // colour back to straight form. Onto alpha 0 with S = 128 and a colour of
                        // 200, e is 128 and 128 x 200 / 128 = 200. S is at least 1 here, so e is
                        // at least 1 and the division is defined. Onto an opaque pixel e is 256
                        // and the alpha stays 255.
                        const uint32_t e = 256 - (((256 - dA) * (256 - S)) >> 8);
                        const uint32_t keep = 256 - S;
                        const uint32_t r = (sR + ((((q >> 16) & 0xFF) * dA) >> 8) * keep) / e;
                        const uint32_t g = (sG + ((((q >> 8) & 0xFF) * dA) >> 8) * keep) / e;
                        const uint32_t b = (sB + (((q & 0xFF) * dA) >> 8) * keep) / e;
                        *d = ((e - 1) << 24) | (Sat(r) << 16) | (Sat(g) << 8) | Sat(b);
                    }
                } else {
                    // The weighted sums are brought back to bytes, scaled by the tint if there is
                    // one, and added. The destination's alpha byte is carried over unchanged.
                    uint32_t aR = sR >> 8, aG = sG >> 8, aB = sB >> 8;
                    if (tinted) {
                        aR = (aR * addR) >> 8;
                        aG = (aG * addG) >> 8;
                        aB = (aB * addB) >> 8;
                    }
                    *d = (q & 0xFF000000u) | (Sat(((q >> 16) & 0xFF) + aR) << 16) | (Sat(((q >> 8) & 0xFF) + aG) << 8) |
                         Sat((q & 0xFF) + aB);
                }
            }
        }
    };
    if (view.pixels) {
        const uint32_t* p = view.pixels;
        rows([p](size_t i) { return p[i]; });
    } else {
        const uint32_t* table = view.table;
        const uint8_t* idx = view.indices;
        rows([table, idx](size_t i) { return table[idx[i]]; });
    }
    EndDraw(wasOpaque);
}

// --- stretching -------------------------------------------------------------------------

bool MemoryImage::StretchMapping(const Rect& dest, const Rect& src, const Rect& clip, Rect& c, RectDouble& area)
{
    c = Rect::Intersection(dest, clip);
    if (c.IsEmpty() || dest.width <= 0 || dest.height <= 0)
        return false;
    // The scale comes from the uncut rects, so clipping does not change the magnification. For a
    // destination 100 wide, a source 50 wide and a clipped part from 20 with width 30, the area
    // starts at 10 and is (30 - 100) x 0.5 + 50 = 15 wide.
    const double sx = double(src.width) / dest.width, sy = double(src.height) / dest.height;
    area.x = (c.x - dest.x) * sx + src.x;
    area.y = (c.y - dest.y) * sy + src.y;
    area.width = (c.width - dest.width) * sx + src.width;
    area.height = (c.height - dest.height) * sy + src.height;
    return area.width > 0 && area.height > 0;
}

bool MemoryImage::StretchMappingMirrored(const Rect& dest, const Rect& src, const Rect& clip, Rect& c,
                                         RectDouble& area)
{
    if (!StretchMapping(dest, src, clip, c, area))
        return false;
    // Counts from the right edge of the destination instead of the left. In the example of 100
    // onto 50 with the part 20 to 50 visible, the area starts at (100 - 20 - 30) x 0.5 = 25 and
    // keeps its width of 15. The area itself is not flipped; a caller has to read it from right to
    // left.
    area.x = (dest.x + dest.width - c.x - c.width) * (double(src.width) / dest.width) + src.x;
    return true;
}

void MemoryImage::BlitImageStretched(Image& srcImage, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                     const Color& color, int, bool fastStretch)
{
    srcImage.usedAsSource = true;
    auto* src = dynamic_cast<MemoryImage*>(&srcImage);
    if (!src)
        return;
    Rect c;
    RectDouble area;
    if (!StretchMapping(destRect, srcRect, clip, c, area))
        return;
    // The filtered stretch cuts the rect to the image by itself, so it gets c as it is. The area
    // belongs to c, and cutting c beforehand without adjusting the area would change the scale.
    if (!fastStretch) {
        StretchSmoothArea(*src, area, c);
        return;
    }
    if (!(color == Color::White))
        return;
    // The loops run over the part inside the image, but positions are computed from the offset to
    // c, because area and c describe the same region.
    const Rect inside = InsideImage(c, width, height);
    if (inside.IsEmpty())
        return;
    const bool wasOpaque = !alphaAnalysisDue && !hasTransparency && !hasPartialAlpha;
    std::unique_ptr<MemoryImage> selfCopy;
    if (src == this) {
        selfCopy = std::make_unique<MemoryImage>(*this);
        src = selfCopy.get();
    }
    uint32_t* px = BeginDraw();
    const SourceView view = ViewOf(*src);
    std::vector<int> columns(size_t(inside.width));
    // The source column for each destination column is worked out once and reused for all rows. An
    // area 2 wide from 0 stretched over 4 columns gives 0, 0, 1, 1. The clamp keeps a rounded
    // position or a source rect beyond the image from reading outside it.
    for (int j = 0; j < inside.width; ++j)
        columns[size_t(j)] =
            std::clamp(int(area.x + (j + inside.x - c.x) * area.width / c.width), 0, src->width - 1);
    std::vector<uint32_t> row(static_cast<size_t>(inside.width));
    int gatheredRow = -1; // an enlarged row repeats its source row
    for (int i = 0; i < inside.height; ++i) {
        const int sy = std::clamp(int(area.y + (i + inside.y - c.y) * area.height / c.height), 0, src->height - 1);
        uint32_t* d = px + size_t(inside.y + i) * size_t(width) + size_t(inside.x);
        if (wasOpaque && !alphaFlagsFixed) {
            // Source pixels are first collected into a contiguous row, so that the vector
            // composite can be used. When the picture is enlarged vertically, consecutive output
            // rows share the source row and the collected one is reused.
            if (sy != gatheredRow && view.pixels) {
                // The row's source pixels gathered, then the contiguous blend.
                const uint32_t* srcRow = view.pixels + size_t(sy) * size_t(src->width);
                for (int j = 0; j < inside.width; ++j)
                    row[size_t(j)] = srcRow[columns[size_t(j)]];
            } else if (sy != gatheredRow) {
                for (int j = 0; j < inside.width; ++j)
                    row[size_t(j)] = view.At(columns[size_t(j)], sy);
            }
            gatheredRow = sy;
            // The tint of 256 with alpha 255 is the identity that the scalar tail of
            // OverOpaqueDestFrom needs. 255 would darken the last few pixels of a row by one.
            OverRunOpaqueDest<false>(d, row.data(), inside.width, 256, 256, 256, 255);
            continue;
        }
        for (int j = 0; j < inside.width; ++j) {
            const uint32_t p = view.At(columns[size_t(j)], sy);
            const uint32_t a = p >> 24;
            if (a != 0)
                d[j] = OverPixel(d[j], p, a);
        }
    }
    EndDraw(wasOpaque);
}

namespace {

// Source pixels touched by a stretch area, cut to a w x h source; false when none.
bool StretchSpan(const RectDouble& A, int w, int h, int& sx0, int& sy0, int& cols, int& rows)
{
    // The far edge is rounded up from the fractional start: an area from 2.3 with a width of 1.5
    // ends at 3.8 and touches pixels 2 and 3, so cols is 2.
    const int x0 = int(std::floor(A.x)), y0 = int(std::floor(A.y));
    cols = int(std::ceil(A.x - x0 + A.width));
    rows = int(std::ceil(A.y - y0 + A.height));
    sx0 = std::max(x0, 0);
    sy0 = std::max(y0, 0);
    // The end is taken from the uncut start x0, so a part cut off at the left shortens the span.
    // From -1 with 4 columns, the result is columns 0 to 2 and cols is 3.
    const int sx1 = std::min(x0 + cols, w), sy1 = std::min(y0 + rows, h);
    if (sx1 <= sx0 || sy1 <= sy0)
        return false;
    cols = sx1 - sx0;
    rows = sy1 - sy0;
    return true;
}

// to[k] = from[k] * w, added to what `to` holds unless this is the row's first tap.
template <bool First>
void AccumulateRow(uint32_t* to, const uint16_t* from, size_t used, uint32_t w)
{
    size_t k = 0;
#if defined(__SSE2__)
    // The low and high halves of the 16-bit products are interleaved into exact 32-bit ones.
    // Vertical weights of one output row sum to at most 256, so a sum stays within 65535 x 256 and
    // cannot overflow.
    const __m128i w16 = _mm_set1_epi16(short(w));
    for (; k + 8 <= used; k += 8) {
        const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
        const __m128i lo = _mm_mullo_epi16(h, w16), hi = _mm_mulhi_epu16(h, w16);
        __m128i* o = reinterpret_cast<__m128i*>(to + k);
        __m128i p0 = _mm_unpacklo_epi16(lo, hi), p1 = _mm_unpackhi_epi16(lo, hi);
        if constexpr (!First) {
            p0 = _mm_add_epi32(_mm_loadu_si128(o), p0);
            p1 = _mm_add_epi32(_mm_loadu_si128(o + 1), p1);
        }
        _mm_storeu_si128(o, p0);
        _mm_storeu_si128(o + 1, p1);
    }
#endif
    for (; k < used; ++k)
        to[k] = (First ? 0u : to[k]) + uint32_t(from[k]) * w;
}

// Weights are in 257ths horizontally and 256ths vertically, so that a full channel of 255
// comes out of the upper 16 bits of the vertical sum as 255.
struct Tap {
    int cell;
    int src; // source column or row relative to the first one read
    uint32_t weight;
};

// The taps of one axis: an area at least as large as the cells is averaged (each source pixel
// weighs its overlap with the cell); a smaller one is interpolated, two taps per cell in cell
// order, their weights summing to unit.
std::vector<Tap> StretchTaps(double aPos, double aSize, int cells, int first, int count, int unit)
{
    std::vector<Tap> out;
    if (aSize >= cells) {
        const double step = double(cells) / aSize;
        // Position of the left edge of source pixel k in units of a fraction of a cell.
        // Neighbouring pixels share the rounded edge, so the weights inside a covered cell add up
        // to unit without gaps. Three pixels onto two cells at unit 256 have edges 0, 171, 341 and
        // 512, and cell 0 gets 171 + 85 = 256.
        auto boundary = [&](int k) {
            const double p = (double(first + k) - aPos) * step * unit;
            return std::clamp<int64_t>(std::llround(p), 0, int64_t(cells) * unit);
        };
        for (int k = 0; k < count; ++k) {
            const int64_t b0 = boundary(k), b1 = boundary(k + 1);
            if (b1 <= b0)
                continue;
            // A source pixel that straddles a cell border is split, one tap per cell. Source
            // pixels are visited in order, so the cell numbers do not fall, and the vertical pass
            // relies on that when it finishes a row at each change of cell.
            for (int64_t cell = b0 / unit; cell * unit < b1 && cell < cells; ++cell) {
                const int64_t lo = std::max<int64_t>(b0, cell * unit), hi = std::min<int64_t>(b1, (cell + 1) * unit);
                if (hi > lo)
                    out.push_back({int(cell), k, uint32_t(hi - lo)});
            }
        }
    } else {
        out.reserve(size_t(cells) * 2);
        for (int i = 0; i < cells; ++i) {
            // The first and last cells sit on the first and last source pixels: three pixels over
            // five cells give positions 0, 0.5, 1, 1.5 and 2. A single cell takes the other
            // formula, since cells - 1 would make the division by zero.
            const double pos = cells == 1 ? aPos + i * aSize / cells : aPos + i * (aSize - 1) / (cells - 1);
            const double fl = std::floor(pos);
            int p = int(fl) - first;
            const uint32_t wb = uint32_t(std::clamp<int64_t>(std::llround((pos - fl) * unit), 0, unit));
            p = std::clamp(p, 0, count - 1);
            // The neighbour past the last source pixel is the last pixel again.
            const int q = std::min(p + 1, count - 1);
            // Both taps are stored even when one has weight 0. PairTaps and the two-tap vertical
            // loop count on finding the taps of cell i at 2i and 2i + 1.
            out.push_back({i, p, uint32_t(unit) - wb});
            out.push_back({i, q, wb});
        }
    }
    return out;
}

// Interpolating taps of one axis laid out for the row loops: per cell the two source
// positions and their weights, each weight repeated over the cell's four channel lanes.
struct PairTaps {
    std::vector<int> p, q;
    std::vector<uint16_t> wp, wq;
    explicit PairTaps(const std::vector<Tap>& taps)
    {
        // Repeating a weight over four lanes lets the row loops load the weights for two or four
        // cells directly next to the widened pixels, with no shuffles. An empty tap list gives
        // empty arrays, which is how it is built when the axis is averaged instead.
        const size_t cells = taps.size() / 2;
        p.resize(cells);
        q.resize(cells);
        wp.resize(cells * 4);
        wq.resize(cells * 4);
        for (size_t i = 0; i < cells; ++i) {
            p[i] = taps[2 * i].src;
            q[i] = taps[2 * i + 1].src;
            std::fill_n(wp.begin() + ptrdiff_t(i * 4), 4, uint16_t(taps[2 * i].weight));
            std::fill_n(wq.begin() + ptrdiff_t(i * 4), 4, uint16_t(taps[2 * i + 1].weight));
        }
    }
};

// The horizontal pass of one source row s with interpolating taps: each cell's channels
// s[p] wp + s[q] wq, which stay within 255 x 257 and so fit 16 bits exactly.
#if GV_AVX2_PATHS
// InterpolateRow four cells at a time; returns how many cells it did.
__attribute__((target("avx2"))) size_t InterpolateRowAvx2(uint16_t* acc, const uint32_t* s, const PairTaps& t)
{
    const size_t cells = t.p.size();
    const int* p = t.p.data();
    const int* q = t.q.data();
    size_t i = 0;
    for (; i + 4 <= cells; i += 4) {
        // Four loads each (cheaper here than the gather instruction).
        const __m128i P = _mm_set_epi32(int(s[p[i + 3]]), int(s[p[i + 2]]), int(s[p[i + 1]]), int(s[p[i]]));
        const __m128i Q = _mm_set_epi32(int(s[q[i + 3]]), int(s[q[i + 2]]), int(s[q[i + 1]]), int(s[q[i]]));
        // Sixteen weights cover the four channels of four cells, in the same order as the widened
        // bytes of P and Q. The two weights of a cell sum to 257, so the sum of the products is at
        // most 65535 and the 16-bit add does not wrap.
        const __m256i wp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.wp.data() + i * 4));
        const __m256i wq = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.wq.data() + i * 4));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc + i * 4),
                            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(P), wp),
                                             _mm256_mullo_epi16(_mm256_cvtepu8_epi16(Q), wq)));
    }
    return i;
}
#endif

void InterpolateRow(uint16_t* acc, const uint32_t* s, const PairTaps& t)
{
    const size_t cells = t.p.size();
    size_t i = 0;
#if GV_AVX2_PATHS
    if (HasAvx2())
        i = InterpolateRowAvx2(acc, s, t);
#endif
#if defined(__SSE2__)
    // Two cells per step: each pair of pixels is joined into one register and widened to 16-bit
    // lanes. It continues from the index the AVX2 part returned, so that part leaves at most three
    // cells to this loop and the next.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 2 <= cells; i += 2) {
        const __m128i P = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(s[t.p[i]])), _mm_cvtsi32_si128(int(s[t.p[i + 1]]))), zero);
        const __m128i Q = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(s[t.q[i]])), _mm_cvtsi32_si128(int(s[t.q[i + 1]]))), zero);
        const __m128i wp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.wp.data() + i * 4));
        const __m128i wq = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.wq.data() + i * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + i * 4),
                         _mm_add_epi16(_mm_mullo_epi16(P, wp), _mm_mullo_epi16(Q, wq)));
    }
#endif
    // Channel k sits in byte k of the pixel, which gives the lane order blue, green, red, alpha
    // that the vertical pass and the writers expect.
    for (; i < cells; ++i) {
        const uint32_t a = s[t.p[i]], b = s[t.q[i]], wa = t.wp[i * 4], wb = t.wq[i * 4];
        for (int k = 0; k < 4; ++k)
            acc[i * 4 + size_t(k)] = uint16_t(((a >> (8 * k)) & 0xFF) * wa + ((b >> (8 * k)) & 0xFF) * wb);
    }
}

// The channel values of one output row from its two interpolating taps: min(255, (h0 w0 +
// h1 w1) >> 16) per lane, the products exact in 32 bits.
void InterpolateColumn(uint16_t* ch, const uint16_t* h0, uint32_t w0, const uint16_t* h1, uint32_t w1, size_t used)
{
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i v0 = _mm_set1_epi16(short(w0)), v1 = _mm_set1_epi16(short(w1));
    const __m128i c255 = _mm_set1_epi16(255);
    for (; k + 8 <= used; k += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h0 + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h1 + k));
        const __m128i aLo = _mm_mullo_epi16(a, v0), aHi = _mm_mulhi_epu16(a, v0);
        const __m128i bLo = _mm_mullo_epi16(b, v1), bHi = _mm_mulhi_epu16(b, v1);
        // Low and high product halves are joined to 32 bits, added and shifted down by 16. A full
        // channel goes 255 x 257 = 65535, then 65535 x 256 >> 16 = 255, so an evenly coloured area
        // keeps its value.
        const __m128i s0 =
            _mm_srli_epi32(_mm_add_epi32(_mm_unpacklo_epi16(aLo, aHi), _mm_unpacklo_epi16(bLo, bHi)), 16);
        const __m128i s1 =
            _mm_srli_epi32(_mm_add_epi32(_mm_unpackhi_epi16(aLo, aHi), _mm_unpackhi_epi16(bLo, bHi)), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ch + k), _mm_min_epi16(_mm_packs_epi32(s0, s1), c255));
    }
#endif
    for (; k < used; ++k)
        ch[k] = uint16_t(Sat((uint32_t(h0[k]) * w0 + uint32_t(h1[k]) * w1) >> 16));
}

// Channel values min(255, x >> 16) of accumulated sums.
void ChannelsOf(uint16_t* ch, const uint32_t* sums, size_t used)
{
    size_t k = 0;
#if defined(__SSE2__)
    // The 16-bit minimum is a signed one, which is fine after the saturating pack, as that leaves
    // values between 0 and 32767.
    const __m128i c255 = _mm_set1_epi16(255);
    for (; k + 8 <= used; k += 8) {
        const __m128i s0 = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + k)), 16);
        const __m128i s1 = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + k + 4)), 16);
        // Saturating to 32767 first keeps every value above 255 above it.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ch + k), _mm_min_epi16(_mm_packs_epi32(s0, s1), c255));
    }
#endif
    for (; k < used; ++k)
        ch[k] = uint16_t(Sat(sums[k] >> 16));
}

// The filtered stretch of area A into c.width x c.height cells: write(i, ch) receives the
// channel values of every output row i the area reaches (four 16-bit lanes per cell: blue,
// green, red, alpha, each 0..255).
template <class Write>
void StretchSmoothCells(const SourceView& view, const RectDouble& A, const Rect& c, int sx0, int sy0, int cols,
                        int rows, Write&& write)
{
    const int stride = c.width + 4; // accumulator columns per row
    const std::vector<Tap> htaps = StretchTaps(A.x, A.width, c.width, sx0, cols, 257);
    const std::vector<Tap> vtaps = StretchTaps(A.y, A.height, c.height, sy0, rows, 256);
    // These tests must remain the exact opposite of the one in StretchTaps. They announce that the
    // taps come in pairs per cell, and reading averaging taps as pairs would mix up cells and
    // weights.
    const bool hPairs = A.width < c.width, vPairs = A.height < c.height;
    const PairTaps hp(hPairs ? htaps : std::vector<Tap>());

    // Horizontal pass of one source row, kept for the two most recent rows (the vertical
    // taps visit source rows in non-decreasing order).
    // Cell sums stay within 255 x 257, so 16 bits hold them.
    const size_t rowWords = size_t(stride) * 4;
    std::vector<uint32_t> scratch(static_cast<size_t>(cols));
    std::vector<uint16_t> hrows[2] = {std::vector<uint16_t>(rowWords), std::vector<uint16_t>(rowWords)};
    // The source row held by each slot, -1 while a slot is unused. Enlarging moves from rows 0 and
    // 1 to rows 1 and 2 or stays on the same pair, so usually at most one row has to be filtered
    // anew.
    int hrowIndex[2] = {-1, -1};
    int lastUsed = 0;
    auto horizontal = [&](int r) -> const uint16_t* {
        for (int k = 0; k < 2; ++k)
            if (hrowIndex[k] == r) {
                lastUsed = k;
                return hrows[k].data();
            }
        // Replaces the slot that was not used last. The two-tap loop holds a pointer from the
        // first call while it makes the second, and this choice keeps that row from being
        // overwritten.
        const int slot = 1 - lastUsed;
        lastUsed = slot;
        hrowIndex[slot] = r;
        uint16_t* acc = hrows[slot].data();
        const uint32_t* s = view.Row(sx0, sy0 + r, cols, scratch.data());
        if (hPairs) {
            InterpolateRow(acc, s, hp);
            return acc;
        }
        // The averaging taps add to the cells, so the slot has to be cleared of the row it held
        // before. The interpolating branch stores its results and does not need this.
        std::fill(acc, acc + rowWords, uint16_t(0));
        for (const Tap& t : htaps) {
            const uint32_t p = s[t.src];
            uint16_t* cell = acc + size_t(t.cell) * 4;
#if defined(__SSE2__)
            // Lanes in the order of the pixel's bytes: blue, green, red, alpha.
            const __m128i px16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p)), _mm_setzero_si128());
            const __m128i sum = _mm_add_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cell)),
                                              _mm_mullo_epi16(px16, _mm_set1_epi16(short(t.weight))));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(cell), sum);
#else
            cell[0] = uint16_t(cell[0] + (p & 0xFF) * t.weight);
            cell[1] = uint16_t(cell[1] + ((p >> 8) & 0xFF) * t.weight);
            cell[2] = uint16_t(cell[2] + ((p >> 16) & 0xFF) * t.weight);
            cell[3] = uint16_t(cell[3] + (p >> 24) * t.weight);
#endif
        }
        return acc;
    };

    const size_t used = size_t(c.width) * 4;
    std::vector<uint16_t> ch(rowWords);
    if (vPairs) {
        // Two taps per output row; a tap of weight 0 adds nothing, so both are always taken.
        for (size_t k = 0; k + 1 < vtaps.size(); k += 2) {
            const Tap &t0 = vtaps[k], &t1 = vtaps[k + 1];
            const uint16_t* h0 = horizontal(t0.src);
            const uint16_t* h1 = horizontal(t1.src);
            // Asks at compile time whether the writer has an Interpolated member. If so it gets
            // the two filtered rows and their weights and can do the vertical step together with
            // its own output; otherwise the channel values are computed first and passed to the
            // call operator.
            if constexpr (requires { write.Interpolated(0, h0, 0u, h1, 0u); }) {
                write.Interpolated(t0.cell, h0, t0.weight, h1, t1.weight);
            } else {
                InterpolateColumn(ch.data(), h0, t0.weight, h1, t1.weight, used);
                write(t0.cell, ch.data());
            }
        }
        return;
    }
    std::vector<uint32_t> out(rowWords);
    int current = -1;
    // The first tap of an output row stores its products, so the row needs no clearing
    // unless it gets no tap at all.
    bool started = false;
    // Finishes the output row collected so far. It does nothing before the first tap, and a row
    // whose taps all had weight 0 is cleared first, because the buffer still holds the sums of the
    // previous row.
    auto flush = [&] {
        if (current < 0)
            return;
        if (!started)
            std::fill(out.begin(), out.begin() + ptrdiff_t(used), 0u);
        ChannelsOf(ch.data(), out.data(), used);
        write(current, ch.data());
    };
    for (const Tap& t : vtaps) {
        if (t.cell != current) {
            flush();
            current = t.cell;
            started = false;
        }
        if (t.weight == 0)
            continue;
        if (started)
            AccumulateRow<false>(out.data(), horizontal(t.src), used, t.weight);
        else
            AccumulateRow<true>(out.data(), horizontal(t.src), used, t.weight);
        started = true;
    }
    // Inside the loop a row is finished when the next one begins, so the last one has to be
    // finished here.
    flush();
}

#if GV_AVX2_PATHS
// InterpolateColumn for four cells (16 lanes). The unpacks and the pack work within 128-bit
// halves, so the cells come out in the order they went in.
__attribute__((target("avx2"))) inline __m256i InterpolatedFour(const uint16_t* a, const uint16_t* b, __m256i v0,
                                                               __m256i v1)
{
    const __m256i A = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    const __m256i aLo = _mm256_mullo_epi16(A, v0), aHi = _mm256_mulhi_epu16(A, v0);
    const __m256i bLo = _mm256_mullo_epi16(B, v1), bHi = _mm256_mulhi_epu16(B, v1);
    const __m256i s0 =
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_unpacklo_epi16(aLo, aHi), _mm256_unpacklo_epi16(bLo, bHi)), 16);
    const __m256i s1 =
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_unpackhi_epi16(aLo, aHi), _mm256_unpackhi_epi16(bLo, bHi)), 16);
    return _mm256_min_epi16(_mm256_packs_epi32(s0, s1), _mm256_set1_epi16(255));
}

// InterpolateColumn followed by the filtered stretch's write onto opaque pixels, eight cells
// at a time; returns how many cells it did.
__attribute__((target("avx2"))) int OverInterpolatedAvx2(uint32_t* d, const uint16_t* h0, uint32_t w0,
                                                        const uint16_t* h1, uint32_t w1, int n)
{
    // Assumes opaque destination pixels: the alpha is not computed but set to 255 at the store.
    // The products are truncated one by one for all channels, as in the two-pixel loop of
    // StretchSmoothArea that finishes the row.
    const __m256i v0 = _mm256_set1_epi16(short(w0)), v1 = _mm256_set1_epi16(short(w1));
    const __m256i c256 = _mm256_set1_epi16(256);
    auto blend = [&](__m256i f, const uint32_t* dp) __attribute__((target("avx2"))) {
        // Spreads the fourth lane of each cell, its alpha, over the cell's four lanes. An alpha of
        // 0 makes the other weight 256, and the destination colour comes through unchanged.
        const __m256i w = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(f, 0xFF), 0xFF);
        const __m256i d16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dp)));
        return _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(d16, _mm256_sub_epi16(c256, w)), 8),
                                _mm256_srli_epi16(_mm256_mullo_epi16(f, w), 8));
    };
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        const size_t at = size_t(j) * 4;
        const __m256i lo = blend(InterpolatedFour(h0 + at, h1 + at, v0, v1), d + j);
        const __m256i hi = blend(InterpolatedFour(h0 + at + 16, h1 + at + 16, v0, v1), d + j + 4);
        // The pack interleaves the halves: cells 0-1, 4-5, 2-3, 6-7.
        const __m256i out = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + j), _mm256_or_si256(out, _mm256_set1_epi32(int(0xFF000000u))));
    }
    return j;
}
#endif

} // namespace

void MemoryImage::StretchSmoothArea(MemoryImage& srcIn, const RectDouble& A, const Rect& cIn)
{
    MemoryImage* src = &srcIn;
    const Rect c = cIn;
    // Written as a negated comparison so that a NaN size is rejected along with zero and negative
    // ones.
    if (c.width <= 0 || c.height <= 0 || !(A.width > 0) || !(A.height > 0))
        return;
    int sx0, sy0, cols, rows;
    if (!StretchSpan(A, src->width, src->height, sx0, sy0, cols, rows))
        return;

    const bool wasOpaque = !alphaAnalysisDue && !hasTransparency && !hasPartialAlpha;
    std::unique_ptr<MemoryImage> selfCopy;
    if (src == this) {
        selfCopy = std::make_unique<MemoryImage>(*this);
        src = selfCopy.get();
    }
    uint32_t* px = BeginDraw();
    const SourceView view = ViewOf(*src);

    // Vertical pass into one output row at a time, then written. Cells hold blue, green,
    // red, alpha.
    const bool opaqueDest = wasOpaque && !alphaFlagsFixed;
    // The parameter from is the first column still to be written. The Writer below passes the
    // number of columns it has already done, while the plain route passes 0. Rows and columns
    // outside the image are dropped here, so the destination rect may reach beyond it.
    auto writeFrom = [&](int i, const uint16_t* ch, int from) {
        const int dy = c.y + i;
        if (dy < 0 || dy >= height)
            return;
        uint32_t* d = px + size_t(dy) * size_t(width);
        int j = std::max({0, -c.x, from});
        const int jEnd = std::min(c.width, width - c.x);
#if defined(__SSE2__)
        if (opaqueDest) {
            // Two pixels at a time; on an opaque pixel the alpha stays 255 and w = 0 leaves it.
            const __m128i zero = _mm_setzero_si128();
            const __m128i c256 = _mm_set1_epi16(256);
            const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
            // Two cells per step with an 8-byte store, so no pixel beyond the pair is touched. The
            // loop leaves j at the first column it did not do, and the general loop below
            // completes an odd width.
            for (; j + 2 <= jEnd; j += 2) {
                const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ch + size_t(j) * 4));
                const __m128i w = _mm_shufflehi_epi16(_mm_shufflelo_epi16(f, 0xFF), 0xFF);
                uint32_t* dp = d + c.x + j;
                const __m128i d16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dp)), zero);
                const __m128i r = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(c256, w)), 8),
                                                _mm_srli_epi16(_mm_mullo_epi16(f, w), 8));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(dp), _mm_or_si128(_mm_packus_epi16(r, r), opaque));
            }
        }
#endif
        for (; j < jEnd; ++j) {
            const int dx = c.x + j;
            const uint16_t* cell = ch + size_t(j) * 4;
            // The colour weight is the coverage itself and is not divided by the composite alpha
            // as in Over. Onto transparent black, a channel of 200 at alpha 128 is stored as 100
            // with alpha 128. StretchWords repeats this result for its rows, so the two have to
            // change together.
            const uint32_t w = cell[3];
            if (w == 0)
                continue;
            const uint32_t q = d[dx];
            const uint32_t dA = q >> 24;
            const uint32_t r = ((((q >> 16) & 0xFF) * (256 - w)) >> 8) + ((cell[2] * w) >> 8);
            const uint32_t g = ((((q >> 8) & 0xFF) * (256 - w)) >> 8) + ((cell[1] * w) >> 8);
            const uint32_t b = (((q & 0xFF) * (256 - w)) >> 8) + ((cell[0] * w) >> 8);
            const uint32_t a = dA + Div255((255 - dA) * w);
            d[dx] = (a << 24) | (Sat(r) << 16) | (Sat(g) << 8) | Sat(b);
        }
    };
    // Onto opaque pixels the vertical pass and the write go together where AVX2 is there.
    struct Writer {
        // The references and the pixel pointer belong to the enclosing function, so a Writer must
        // not outlive it; it is used as a temporary for the one call of StretchSmoothCells.
        decltype(writeFrom)& plain;
        bool fuse;
        const Rect& c;
        int width, height;
        uint32_t* px;
        std::vector<uint16_t> ch;
        void operator()(int i, const uint16_t* cells) { plain(i, cells, 0); }
        void Interpolated(int i, const uint16_t* h0, uint32_t w0, const uint16_t* h1, uint32_t w1)
        {
            int j = 0;
#if GV_AVX2_PATHS
            // Cuts the row to the columns visible in the image before the fused step, because that
            // step does no clipping. The filtered rows are advanced by the same number of cells as
            // the destination.
            const int dy = c.y + i, first = std::max(0, -c.x), end = std::min(c.width, width - c.x);
            if (fuse && dy >= 0 && dy < height && end > first) {
                uint32_t* d = px + size_t(dy) * size_t(width) + size_t(c.x + first);
                j = first + OverInterpolatedAvx2(d, h0 + size_t(first) * 4, w0, h1 + size_t(first) * 4, w1, end - first);
            }
#endif
            // Finishes what the fused step left. With 21 visible columns it did 16, and the other
            // five go through InterpolateColumn and the plain write starting at column j. Without
            // the fused step j is 0 and the whole row goes this way.
            const size_t at = size_t(j) * 4;
            InterpolateColumn(ch.data() + at, h0 + at, w0, h1 + at, w1, size_t(c.width - j) * 4);
            plain(i, ch.data(), j);
        }
    };
#if GV_AVX2_PATHS
    // The fused write does not look at the destination's alpha, so it is allowed just for pictures
    // whose pixels are known from an analysis to be opaque.
    const bool fuse = opaqueDest && HasAvx2();
#else
    const bool fuse = false;
#endif
    StretchSmoothCells(view, A, c, sx0, sy0, cols, rows,
                       Writer{writeFrom, fuse, c, width, height, px, std::vector<uint16_t>(size_t(c.width) * 4 + 8)});
    EndDraw(wasOpaque);
}

namespace {

// Display words of a row of stretch channel values composited onto transparent black: the
// coverage becomes the alpha and each channel is scaled by it, as the general composite
// gives on a pixel of alpha 0, then the word is made as DisplayWord makes it.
void StretchWords(const uint16_t* ch, uint32_t* words, int n, const DisplayChannels& d, bool argb32)
{
    int j = 0;
#if defined(__SSE2__)
    // Other layouts take each channel's upper bits to its place, as DisplayWord does.
    const int bits[3] = {std::min(d.redBits, 8), std::min(d.greenBits, 8), std::min(d.blueBits, 8)};
    const int shifts[3] = {d.redShift, d.greenShift, d.blueShift};
    const uint32_t masks[3] = {d.redMask, d.greenMask, d.blueMask};
    // The vector form shifts by amounts taken from the display description. It is used when they
    // are in range; other descriptions go through DisplayWord pixel by pixel.
    bool packable = true;
    for (int k = 0; k < 3; ++k)
        packable = packable && bits[k] >= 0 && shifts[k] >= 0 && shifts[k] < 32;
    if (argb32 || packable) {
        const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0), one = _mm_set1_epi16(1);
        // Two pixels in 16-bit lanes: colour (c a) >> 8, then (c' (a + 1)) >> 8, alpha a.
        auto half = [&](__m128i v) {
            // Two scalings follow each other: the composite onto transparent black and the
            // premultiplication of the display word. A channel of 200 at alpha 128 becomes 200 x
            // 128 >> 8 = 100 and then 100 x 129 >> 8 = 50, while the alpha lane keeps 128.
            const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
            const __m128i scaled = _mm_srli_epi16(_mm_mullo_epi16(v, a), 8);
            const __m128i word = _mm_srli_epi16(_mm_mullo_epi16(scaled, _mm_add_epi16(a, one)), 8);
            return _mm_or_si128(_mm_andnot_si128(alphaLanes, word), _mm_and_si128(alphaLanes, a));
        };
        const __m128i byte = _mm_set1_epi32(0xFF), alpha = _mm_set1_epi32(int(0xFF000000u));
        // Moves one channel from its byte in the 8-8-8 word to its place in the display word. With
        // 5 bits at shift 11, a value of 200 is cut to 200 >> 3 = 25 and placed as 25 << 11. The
        // mask removes whatever falls outside the channel.
        auto place = [&](__m128i w8, int k, int from) {
            const __m128i c = _mm_and_si128(_mm_srli_epi32(w8, from), byte);
            const __m128i cut = _mm_srl_epi32(c, _mm_cvtsi32_si128(8 - bits[k]));
            return _mm_and_si128(_mm_sll_epi32(cut, _mm_cvtsi32_si128(shifts[k])), _mm_set1_epi32(int(masks[k])));
        };
        for (; j + 4 <= n; j += 4) {
            const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ch + size_t(j) * 4));
            const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ch + size_t(j) * 4 + 8));
            __m128i w8 = _mm_packus_epi16(half(lo), half(hi));
            if (!argb32)
                w8 = _mm_or_si128(_mm_or_si128(_mm_and_si128(w8, alpha), place(w8, 0, 16)),
                                  _mm_or_si128(place(w8, 1, 8), place(w8, 2, 0)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(words + j), w8);
        }
    }
#endif
    // Builds the straight composite pixel first and leaves the premultiplying and cutting to
    // DisplayWord. The vector loop does both in one go and has to agree with it.
    for (; j < n; ++j) {
        const uint16_t* cell = ch + size_t(j) * 4;
        const uint32_t a = cell[3];
        const uint32_t p = a == 0 ? 0 : a << 24 | ((cell[2] * a) >> 8) << 16 | ((cell[1] * a) >> 8) << 8 | ((cell[0] * a) >> 8);
        words[j] = MemoryImage::DisplayWord(p, d);
    }
}

#if GV_AVX2_PATHS
// InterpolateColumn followed by StretchWords for an 8-8-8 display, cells j to j + 7.
__attribute__((target("avx2"))) inline __m256i InterpolatedWordsEight(const uint16_t* h0, uint32_t w0,
                                                                     const uint16_t* h1, uint32_t w1, int j)
{
    const __m256i v0 = _mm256_set1_epi16(short(w0)), v1 = _mm256_set1_epi16(short(w1));
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i alphaLanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    // The same two scalings as the half lambda of StretchWords, on four cells. The display has 8
    // bits per channel in pixel order, so the packed result is already the display word and no
    // channel has to be moved.
    auto word = [&](__m256i v) __attribute__((target("avx2"))) {
        const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF);
        const __m256i scaled = _mm256_srli_epi16(_mm256_mullo_epi16(v, a), 8);
        const __m256i w = _mm256_srli_epi16(_mm256_mullo_epi16(scaled, _mm256_add_epi16(a, one)), 8);
        return _mm256_or_si256(_mm256_andnot_si256(alphaLanes, w), _mm256_and_si256(alphaLanes, a));
    };
    const size_t at = size_t(j) * 4;
    const __m256i lo = word(InterpolatedFour(h0 + at, h1 + at, v0, v1));
    const __m256i hi = word(InterpolatedFour(h0 + at + 16, h1 + at + 16, v0, v1));
    // The pack interleaves the halves: cells 0-1, 4-5, 2-3, 6-7.
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
}

// InterpolateColumn followed by StretchWords for an 8-8-8 display, eight cells at a time,
// without storing the channel values; returns how many cells it did.
__attribute__((target("avx2"))) int InterpolatedWordsAvx2(uint32_t* words, const uint16_t* h0, uint32_t w0,
                                                         const uint16_t* h1, uint32_t w1, int n)
{
    int j = 0;
    for (; j + 8 <= n; j += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + j), InterpolatedWordsEight(h0, w0, h1, w1, j));
    return j;
}

// The same blended white onto the words of an 8-8-8 surface row as NearestWhite32 blends;
// returns how many cells it did.
__attribute__((target("avx2"))) int White32InterpolatedAvx2(uint32_t* d, const uint16_t* h0, uint32_t w0,
                                                           const uint16_t* h1, uint32_t w1, int n)
{
    const __m256i top = _mm256_set1_epi32(int(0xFF000000u));
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256i words = InterpolatedWordsEight(h0, w0, h1, w1, j);
        // Tests the alpha bytes of the eight words. Words without coverage are zero in colour as
        // well, so leaving them out saves the read and write of the surface without changing it.
        if (_mm256_testz_si256(words, top))
            continue; // eight transparent words leave the destination alone
        __m256i* at = reinterpret_cast<__m256i*>(d + j);
        _mm256_storeu_si256(at, blitpx::NearestWhite32Eight(_mm256_loadu_si256(at), words));
    }
    return j;
}
#endif

// Display words of the stretch's rows handed to a row sink.
struct DisplayRowWriter {
    // Works for a picture of words.size() columns and hands over complete rows. The buffer is
    // reused for the next row, so a sink that wants to keep the words has to copy them before it
    // returns. The members are filled by position in StretchSmoothDisplayRows, so their order
    // matters.
    const DisplayChannels& display;
    bool argb32;
    std::vector<uint32_t> words;
    std::vector<uint16_t> ch;
    void* context;
    MemoryImage::StretchRowSink row;

    void operator()(int i, const uint16_t* cells)
    {
        StretchWords(cells, words.data(), int(words.size()), display, argb32);
        row(context, i, words.data());
    }
    void Interpolated(int i, const uint16_t* h0, uint32_t w0, const uint16_t* h1, uint32_t w1)
    {
        // The AVX2 part covers the whole groups of eight when the display is 8-8-8. The remaining
        // cells are computed into the start of ch but their words are stored from column j on, so
        // the row is complete when the sink gets it.
        const int n = int(words.size());
        int j = 0;
#if GV_AVX2_PATHS
        if (argb32 && HasAvx2())
            j = InterpolatedWordsAvx2(words.data(), h0, w0, h1, w1, n);
#endif
        const size_t at = size_t(j) * 4;
        InterpolateColumn(ch.data(), h0 + at, w0, h1 + at, w1, size_t(n - j) * 4);
        StretchWords(ch.data(), words.data() + j, n - j, display, argb32);
        row(context, i, words.data());
    }
};

// The stretch's rows blended white onto an 8-8-8 surface: picture pixel (j, i) onto the
// word at dest + (y + i) pitch + (x + j) 4, columns first to end of the picture only.
struct White32RowWriter {
    // Holds the visible column range of the picture, first to end, worked out once by the caller;
    // rows are tested one by one in Row. The words buffer starts at the first column being
    // converted, not at picture column 0.
    const DisplayChannels& display;
    bool argb32;
    uint8_t* dest;
    ptrdiff_t pitch;
    int x, y, height, first, end;
    std::vector<uint32_t> words;
    std::vector<uint16_t> ch;

    uint32_t* Row(int i) const
    {
        // The pointer refers to picture column 0, which lies left of the surface when x is
        // negative. Callers add at least first, and for x = -3 first is 3, so the access begins at
        // surface column 0. An invisible row or an empty column range gives null.
        const int dy = y + i;
        if (dy < 0 || dy >= height || end <= first)
            return nullptr;
        return reinterpret_cast<uint32_t*>(dest + ptrdiff_t(dy) * pitch) + x;
    }
    void operator()(int i, const uint16_t* cells)
    {
        if (uint32_t* d = Row(i)) {
            StretchWords(cells + size_t(first) * 4, words.data(), end - first, display, argb32);
            blitpx::NearestWhite32{}.Row(d + first, words.data(), end - first);
        }
    }
    void Interpolated(int i, const uint16_t* h0, uint32_t w0, const uint16_t* h1, uint32_t w1)
    {
        uint32_t* d = Row(i);
        if (!d)
            return;
        // Starts at the first visible column, so both filtered rows are read from cell first
        // onwards. After the AVX2 groups the rest is converted and blended from column j to end.
        int j = first;
#if GV_AVX2_PATHS
        if (argb32 && HasAvx2())
            j += White32InterpolatedAvx2(d + first, h0 + size_t(first) * 4, w0, h1 + size_t(first) * 4, w1, end - first);
#endif
        const size_t at = size_t(j) * 4;
        InterpolateColumn(ch.data(), h0 + at, w0, h1 + at, w1, size_t(end - j) * 4);
        StretchWords(ch.data(), words.data(), end - j, display, argb32);
        blitpx::NearestWhite32{}.Row(d + j, words.data(), end - j);
    }
};

bool Argb32Display(const DisplayChannels& d)
{
    // Masks, shifts and bit counts are all compared, because the fast paths write 0xAARRGGBB words
    // straight to the display form. A 32-bit display with another channel order must return false
    // here and take the general placement.
    return d.redMask == 0xFF0000 && d.greenMask == 0xFF00 && d.blueMask == 0xFF && d.redShift == 16 &&
           d.greenShift == 8 && d.blueShift == 0 && d.redBits == 8 && d.greenBits == 8 && d.blueBits == 8;
}

} // namespace

void MemoryImage::StretchSmoothOntoWhite32(MemoryImage& src, const RectDouble& A, int w, int h,
                                           const DisplayChannels& display, uint8_t* dest, int pitch, int x, int y,
                                           int destWidth, int destHeight)
{
    if (w <= 0 || h <= 0 || !(A.width > 0) || !(A.height > 0))
        return;
    int sx0, sy0, cols, rows;
    if (!StretchSpan(A, src.width, src.height, sx0, sy0, cols, rows))
        return;
    // The visible columns of the picture: those left of the surface are skipped and those past its
    // right edge are cut. For x = -3, w = 10 and a surface 5 wide, columns 3 to 7 remain. The
    // writer then needs no horizontal test of its own.
    const int first = std::max(0, -x), end = std::min(w, destWidth - x);
    White32RowWriter writer{display, Argb32Display(display), dest, pitch, x, y, destHeight, first, end,
                            std::vector<uint32_t>(size_t(w)), std::vector<uint16_t>(size_t(w) * 4)};
    StretchSmoothCells(ViewOf(src), A, Rect(0, 0, w, h), sx0, sy0, cols, rows, writer);
}

void MemoryImage::StretchSmoothDisplayRows(MemoryImage& src, const RectDouble& A, int w, int h,
                                           const DisplayChannels& display, void* context, StretchRowSink row)
{
    // The size tests also protect the buffers below, whose lengths are made from w. They reject
    // NaN areas too, as the comparison with 0 is negated.
    if (w <= 0 || h <= 0 || !(A.width > 0) || !(A.height > 0))
        return;
    int sx0, sy0, cols, rows;
    if (!StretchSpan(A, src.width, src.height, sx0, sy0, cols, rows))
        return;
    const SourceView view = ViewOf(src);
    DisplayRowWriter writer{display, Argb32Display(display), std::vector<uint32_t>(size_t(w)), std::vector<uint16_t>(size_t(w) * 4),
                            context, row};
    StretchSmoothCells(view, A, Rect(0, 0, w, h), sx0, sy0, cols, rows, writer);
}

// --- through the triangle rasteriser ----------------------------------------------------

namespace {

// The filler table is normally filled at start-up; images drawn before (or without) an
// application fill it themselves, once.
void EnsureFillers()
{
    // A guarded static: after the first call, one load and a branch per draw.
    [[maybe_unused]] static const bool filled = (InitTriangleFillers(), true);
}

SwTextureSource TextureOf(MemoryImage& src)
{
    // The fillers must be in place before the first draw, and the alpha flags must be current
    // before they are copied into the texture record. GetPixels gives the rasteriser 32-bit texels
    // even for a palettised image. The record borrows the pointer, so it is made afresh for each
    // draw call.
    EnsureFillers();
    src.AnalyseAlpha();
    SwTextureSource t;
    t.pixels = src.GetPixels();
    t.width = src.width;
    t.height = src.height;
    t.pitch = src.width * 4;
    t.hasTransparent = src.hasTransparency;
    t.hasPartialAlpha = src.hasPartialAlpha;
    return t;
}

int DestinationFormat(const MemoryImage& img)
{
    // An image whose flags are fixed as opaque is drawn as a 32-bit surface without alpha. In all
    // other cases the format with alpha is used, so that the alpha of the destination pixels takes
    // part.
    return (img.alphaFlagsFixed && !img.hasTransparency && !img.hasPartialAlpha) ? 0x888 : 0x8888;
}

// Saturating add of the 5- or 6-bit fields at `shift` of two 16-bit pixels.
inline uint32_t AddField(uint32_t d, uint32_t s, int shift, int bits)
{
    // Works on one field in place and saturates it before shifting it back, so an overflow cannot
    // run into the neighbouring field. In a 5-bit field 20 + 15 = 35 is held at 31.
    const uint32_t max = (1u << bits) - 1u;
    return std::min(((d >> shift) & max) + ((s >> shift) & max), max) << shift;
}

// Adds the colours of a scratch row (in the destination's format) onto a destination row,
// saturating per channel; 32-bit destinations keep their alpha byte.
void AddScratchRow(const void* scratchRow, void* destRow, int n, int format)
{
    // The two 16-bit layouts differ in the position of red, 11 or 10, and in the width of green, 6
    // or 5 bits. A scratch pixel of 0 adds nothing and is skipped, which is the usual case around
    // a shape that does not fill its bounds.
    if (format == 0x565 || format == 0x555) {
        const auto* s = static_cast<const uint16_t*>(scratchRow);
        auto* d = static_cast<uint16_t*>(destRow);
        const bool g6 = format == 0x565;
        for (int i = 0; i < n; ++i) {
            const uint32_t c = s[i], q = d[i];
            if (c == 0)
                continue;
            d[i] = uint16_t(AddField(q, c, g6 ? 11 : 10, 5) | AddField(q, c, 5, g6 ? 6 : 5) | AddField(q, c, 0, 5));
        }
        return;
    }
    const auto* s = static_cast<const uint32_t*>(scratchRow);
    auto* d = static_cast<uint32_t*>(destRow);
    int i = 0;
#if defined(__SSE2__)
    const __m128i colourBits = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), colourBits);
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_adds_epu8(dv, sv));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t p = s[i], q = d[i];
        d[i] = (q & 0xFF000000u) | (Sat(((q >> 16) & 0xFF) + ((p >> 16) & 0xFF)) << 16) |
               (Sat(((q >> 8) & 0xFF) + ((p >> 8) & 0xFF)) << 8) | Sat((q & 0xFF) + (p & 0xFF));
    }
}

// A strip through the rasteriser; an axis-aligned matrix quad takes its row-by-row path.
void RasteriseStrip(const Rect& clip, const Color& color, const TexturedVertex* v, int count,
                    const SwTextureSource& tex, void* destPixels, int destPitch, int format, bool bilinear,
                    bool vertexColours)
{
    // The row-by-row path is tried first and reports whether it took the quad; if it returns false
    // the strip rasteriser draws it. Quads with colours at their corners go to the strip
    // rasteriser directly.
    if (count == 4 && !vertexColours &&
        RasteriseAxisAlignedQuad(clip, color, v, tex, destPixels, destPitch, format, bilinear))
        return;
    RasteriseTriangleStrip(clip, color, v, count, &tex, destPixels, destPitch, format, bilinear, vertexColours);
}

// Additive drawing through the rasteriser, which only copies and blends: the shape is drawn
// over black into a scratch picture of its bounds in the destination's depth, where a blend
// leaves exactly the weighted (and tinted) source colour as a normal draw in that format
// weighs it, and that colour is then added onto the destination.
void RasteriseAdditive(TexturedVertex* v, int count, const Rect& clip, const Color& color,
                       const SwTextureSource& tex, void* destPixels, int destPitch, int format, bool bilinear,
                       bool vertexColours)
{
    if (count < 3)
        return;
    // The bounds keep the scratch picture small: it covers the shape and not the whole clip. With
    // fewer than three vertices there is no triangle, and the return above also makes sure that
    // v[0] exists.
    float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
    for (int i = 1; i < count; ++i) {
        x0 = std::min(x0, v[i].x);
        x1 = std::max(x1, v[i].x);
        y0 = std::min(y0, v[i].y);
        y1 = std::max(y1, v[i].y);
    }
    if (!(x0 == x0 && x1 == x1 && y0 == y0 && y1 == y1))
        return; // NaN positions draw nothing
    // A pixel row or column beyond the bounds on each side covers any rounding of the edges;
    // held to the clip either way, as a far-off shape's bounds do not fit an int.
    const auto within = [](double f, int low, int high) { return int(std::clamp(f, double(low), double(high))); };
    // For x from 10.4 to 20.2 the columns run from 9 up to but not including 23. Clamping in
    // double before the conversion matters, because converting a value outside the int range is
    // undefined.
    const int bx0 = within(std::floor(double(x0)) - 1.0, clip.x, clip.x + clip.width);
    const int by0 = within(std::floor(double(y0)) - 1.0, clip.y, clip.y + clip.height);
    const int bx1 = within(std::ceil(double(x1)) + 2.0, clip.x, clip.x + clip.width);
    const int by1 = within(std::ceil(double(y1)) + 2.0, clip.y, clip.y + clip.height);
    if (bx1 <= bx0 || by1 <= by0)
        return;
    const int w = bx1 - bx0, h = by1 - by0;
    const int bytesPerPixel = (format == 0x565 || format == 0x555) ? 2 : 4;
    const size_t scratchPitch = size_t(w) * size_t(bytesPerPixel);
    // The buffer is allocated in 32-bit words for both depths, with the byte count rounded up: 3 x
    // 3 pixels of 2 bytes are 18 bytes and take 5 words. The starting value is black in both
    // cases, with alpha 255 for the 32-bit format.
    std::vector<uint32_t> scratch((scratchPitch * size_t(h) + 3) / 4, bytesPerPixel == 4 ? 0xFF000000u : 0u);
    // Whole-pixel moves leave the rasteriser's coverage and texel choice as they were.
    for (int i = 0; i < count; ++i) {
        // The vertices are moved in place, so the caller's array is changed. DrawQuadAt and
        // DrawTriangleList both pass local copies for that reason.
        v[i].x -= float(bx0);
        v[i].y -= float(by0);
    }
    // The clip has become the scratch picture's own rect. The original clip still holds, since the
    // bounds were cut to it. 32-bit destinations of either kind use the format without alpha here,
    // because the scratch picture is opaque black.
    RasteriseStrip(Rect(0, 0, w, h), color, v, count, tex, scratch.data(), int32_t(scratchPitch),
                   bytesPerPixel == 4 ? 0x888 : format, bilinear, vertexColours);
    const auto* scratchRows = reinterpret_cast<const unsigned char*>(scratch.data());
    // Adds the rows to the destination at the place the bounds came from. The destination pitch is
    // in bytes and enters as a signed offset.
    for (int y = 0; y < h; ++y)
        AddScratchRow(scratchRows + size_t(y) * scratchPitch,
                      static_cast<uint8_t*>(destPixels) + ptrdiff_t(by0 + y) * destPitch +
                          ptrdiff_t(bx0) * bytesPerPixel,
                      w, format);
}

void Rasterise(TexturedVertex* v, int count, const Rect& clip, const Color& color, const SwTextureSource& tex,
               void* destPixels, int destPitch, int format, bool bilinear, bool vertexColours, bool additive)
{
    // The vertex array is not const because the additive route shifts it to the scratch picture's
    // origin.
    if (additive)
        RasteriseAdditive(v, count, clip, color, tex, destPixels, destPitch, format, bilinear, vertexColours);
    else
        RasteriseStrip(clip, color, v, count, tex, destPixels, destPitch, format, bilinear, vertexColours);
}

} // namespace

void MemoryImage::MatrixQuadCorners(const Rect& r, const Matrix3x3& matrix, float x, float y, float out[4][2])
{
    // The matrix acts on corners measured from the middle of the rect, so (x, y) is where the
    // middle of the picture goes. With the identity matrix a 10 x 4 rect at (20, 10) has its
    // top-left corner at (14.5, 7.5) and its bottom-right one at (24.5, 11.5). The order of the
    // corners is that of a triangle strip.
    const float hw = float(r.width) * 0.5f, hh = float(r.height) * 0.5f;
    const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
    for (int i = 0; i < 4; ++i) {
        float tx, ty;
        matrix.Apply(corners[i][0], corners[i][1], tx, ty);
        out[i][0] = tx + (x - 0.5f);
        out[i][1] = ty + (y - 0.5f);
    }
}

bool MemoryImage::QuadMissesClip(const float at[4][2], const Rect& clip)
{
    // A drawn pixel's sample lies within the corners' bounds; a whole pixel of margin takes in
    // the rasteriser's rounding. NaN corners compare false: left to the rasteriser.
    const auto allBelow = [&](int axis, float edge) {
        return at[0][axis] < edge && at[1][axis] < edge && at[2][axis] < edge && at[3][axis] < edge;
    };
    const auto allAbove = [&](int axis, float edge) {
        return at[0][axis] > edge && at[1][axis] > edge && at[2][axis] > edge && at[3][axis] > edge;
    };
    // True when all four corners lie beyond the same edge of the clip. For a clip from 0 to 100
    // that means x below -1 or above 101 at every corner. A quad that passes a clip corner
    // diagonally can miss the clip and still give false, which merely costs a draw without output.
    return allBelow(0, float(clip.x) - 1.0f) || allBelow(1, float(clip.y) - 1.0f) ||
           allAbove(0, float(clip.x) + float(clip.width) + 1.0f) ||
           allAbove(1, float(clip.y) + float(clip.height) + 1.0f);
}

void MemoryImage::DrawMatrixQuad(MemoryImage& src, const Rect& r, const Matrix3x3& matrix, float x, float y,
                                 const Rect& clip, const Color& color, void* destPixels, int destPitch, int format,
                                 bool bilinear, bool additive)
{
    if (src.width <= 0 || src.height <= 0)
        return;
    // The corners are worked out separately so that a caller can test them with QuadMissesClip and
    // then draw through DrawQuadAt with the same numbers.
    float at[4][2];
    MatrixQuadCorners(r, matrix, x, y, at);
    DrawQuadAt(src, r, at, clip, color, destPixels, destPitch, format, bilinear, additive);
}

void MemoryImage::DrawQuadAt(MemoryImage& src, const Rect& r, const float at[4][2], const Rect& clip,
                             const Color& color, void* destPixels, int destPitch, int format, bool bilinear,
                             bool additive)
{
    // The texture coordinates below divide by the source's size, so an empty source has to be
    // turned away first.
    if (src.width <= 0 || src.height <= 0)
        return;
    // Coordinates are fractions of the whole source image and not of the rect: in a source 64
    // wide, a rect from 16 with width 32 runs from 0.25 to 0.75. The uv order matches the corner
    // order of MatrixQuadCorners.
    const float u0 = float(r.x) / float(src.width), u1 = float(r.x + r.width) / float(src.width);
    const float v0 = float(r.y) / float(src.height), v1 = float(r.y + r.height) / float(src.height);
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
    TexturedVertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].x = at[i][0];
        v[i].y = at[i][1];
        v[i].u = uv[i][0];
        v[i].v = uv[i][1];
        v[i].color = 0xFFFFFFFFu;
    }
    const SwTextureSource tex = TextureOf(src);
    Rasterise(v, 4, clip, color, tex, destPixels, destPitch, format, bilinear, false, additive);
}

void MemoryImage::DrawTriangleList(MemoryImage& src, const TexturedVertex* triangles, int count, const Rect& clip,
                                   const Color& color, float ox, float oy, void* destPixels, int destPitch, int format,
                                   bool bilinear, bool additive)
{
    // One texture record serves the whole list, so the alpha analysis and the pixel fetch happen
    // once and not for each triangle.
    const SwTextureSource tex = TextureOf(src);
    for (int t = 0; t < count; ++t) {
        TexturedVertex v[3];
        bool vertexColours = false;
        for (int k = 0; k < 3; ++k) {
            // Each triangle is copied before the offset is added, so the caller's vertices stay as
            // they were, also when the additive route moves them again. The list has three
            // vertices of its own per triangle; none are shared.
            v[k] = triangles[t * 3 + k];
            v[k].x += ox;
            v[k].y += oy;
            // Vertex colours are switched on per triangle, as soon as one of its three colours is
            // non-zero. A triangle with three zero colours is drawn with the overall colour alone.
            vertexColours = vertexColours || v[k].color != 0;
        }
        Rasterise(v, 3, clip, color, tex, destPixels, destPitch, format, bilinear, vertexColours, additive);
    }
}

void MemoryImage::BlitImageMatrix(Image& srcImage, float x, float y, const Matrix3x3& matrix, const Rect& clip,
                                  const Color& color, int drawMode, const Rect& srcRect, bool bilinear)
{
    srcImage.usedAsSource = true;
    auto* src = dynamic_cast<MemoryImage*>(&srcImage);
    if (!src)
        return;
    uint32_t* px = BeginDraw();
    // The rasteriser writes straight into the pixel array, so the clip has to be cut to the image
    // here; a caller's clip may reach beyond it.
    const Rect inside = InsideImage(clip, width, height);
    const AxisQuadExcept::Binding bound(static_cast<const Image*>(this), px);
    DrawMatrixQuad(*src, srcRect, matrix, x, y, inside, color, px, width * 4, DestinationFormat(*this), bilinear,
                   drawMode == 1);
    // The alpha the rasteriser leaves behind is not tracked here, so the picture is not declared
    // opaque, and the flags are worked out again when they are next needed.
    EndDraw(false);
}

void MemoryImage::BlitTriangles(Image& srcImage, const TexturedVertex* triangles, int count, const Rect& clip,
                                const Color& color, int drawMode, float offsetX, float offsetY, bool bilinear)
{
    srcImage.usedAsSource = true;
    auto* src = dynamic_cast<MemoryImage*>(&srcImage);
    if (!src)
        return;
    // Follows the same frame as BlitImageMatrix: fetch the pixels, cut the clip, draw in the
    // image's own format with the pitch in bytes, and end without a claim about opacity. The
    // offsets apply to the vertices and do not move the clip.
    uint32_t* px = BeginDraw();
    const Rect inside = InsideImage(clip, width, height);
    DrawTriangleList(*src, triangles, count, inside, color, offsetX, offsetY, px, width * 4, DestinationFormat(*this),
                     bilinear, drawMode == 1);
    EndDraw(false);
}

} // namespace Fw
