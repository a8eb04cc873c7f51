#pragma once
// Per-pixel building blocks of the triangle fillers: fixed-point helpers of the edge
// walker, texel fetches, colour modulation, packing and blending per destination format.
// All arithmetic is on unsigned 32-bit words so that out-of-range input wraps instead of
// overflowing.
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Fw::swtri {

// The per-pixel helpers run in the innermost loops; a call per pixel would cost more than
// their work.
#define SWTRI_ALWAYS_INLINE inline __attribute__((always_inline))

// 2^48 / d, truncated toward zero; d is never 0.
inline int64_t Reciprocal(int32_t d)
{
    return (int64_t(1) << 48) / int64_t(d);
}

// Low 32 bits of (a * b) >> 32 with the low 64 bits of the product and an arithmetic shift.
inline int32_t MulHigh32(int64_t a, int64_t b)
{
    const int64_t product = int64_t(uint64_t(a) * uint64_t(b));
    return int32_t(uint32_t(uint64_t(product >> 32)));
}

// Change of the numerator's quantity per 1.0 of the denominator.
inline int32_t Slope(int32_t numerator, int32_t denominator)
{
    return MulHigh32(numerator, Reciprocal(denominator));
}

// (s * t) >> 16, low 32 bits.
inline int32_t FixedMul(int32_t s, int32_t t)
{
    return int32_t(uint32_t(uint64_t((int64_t(s) * int64_t(t)) >> 16)));
}

inline int32_t Wrap(int64_t value)
{
    return int32_t(uint32_t(uint64_t(value)));
}

SWTRI_ALWAYS_INLINE uint32_t FetchTexelPoint(const uint32_t* texels, uint32_t width, uint32_t count, uint32_t u, uint32_t v)
{
    const uint32_t index = (v >> 16) * width + (u >> 16);
    return index < count ? texels[index] : 0u;
}

#if defined(__SSE2__)
// The filtered texel as 16-bit lanes: blue, green, red, alpha in lanes 0 to 3.
SWTRI_ALWAYS_INLINE __m128i FetchTexelBilinearLanes(const uint32_t* texels, uint32_t width, uint32_t count, uint32_t u,
                                                    uint32_t v)
{
    const uint32_t x0 = uint32_t(int32_t(u) >> 16);
    const uint32_t y0 = uint32_t(int32_t(v) >> 16);
    const uint32_t fu = (u & 0xFFFFu) | 1u;
    const uint32_t fv = (v & 0xFFFFu) | 1u;
    const uint32_t ifu = 0x10000u - fu;
    const uint32_t ifv = 0x10000u - fv;
    const uint32_t i = y0 * width + x0;
    const bool inside = count > width + 1 && i < count - width - 1;

    // Two texels per 64-bit half, channels widened to 16 bits. Every step is exact: the
    // weights' high halves are the high words of 16 x 16-bit products, and no channel sum
    // reaches 65536.
    __m128i top, bottom;
    if (inside) {
        top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + i));
        bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + i + width));
    } else {
        const uint32_t t00 = i < count ? texels[i] : 0u;
        const uint32_t t10 = i + 1 < count ? texels[i + 1] : 0u;
        const uint32_t t01 = i + width < count ? texels[i + width] : 0u;
        const uint32_t t11 = i + width + 1 < count ? texels[i + width + 1] : 0u;
        top = _mm_set_epi32(0, 0, int(t10), int(t00));
        bottom = _mm_set_epi32(0, 0, int(t11), int(t01));
    }
    const __m128i zero = _mm_setzero_si128();
    __m128i t16 = _mm_unpacklo_epi8(top, zero);
    __m128i b16 = _mm_unpacklo_epi8(bottom, zero);
    const __m128i tAlpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(t16, 0xFF), 0xFF);
    const __m128i bAlpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(b16, 0xFF), 0xFF);
    __m128i x = _mm_set1_epi32(int((fu << 16) | ifu));
    x = _mm_unpacklo_epi16(x, x);
    x = _mm_unpacklo_epi32(x, x); // (1 - fu) for the left texel's lanes, fu for the right one's
    const __m128i tWeight = _mm_mulhi_epu16(_mm_mulhi_epu16(x, _mm_set1_epi16(short(ifv))), tAlpha);
    const __m128i bWeight = _mm_mulhi_epu16(_mm_mulhi_epu16(x, _mm_set1_epi16(short(fv))), bAlpha);
    // The alpha lanes take 256, so their products sum to 256 times the filtered alpha.
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i alphaOne = _mm_set_epi16(256, 0, 0, 0, 256, 0, 0, 0);
    t16 = _mm_or_si128(_mm_andnot_si128(alphaLanes, t16), alphaOne);
    b16 = _mm_or_si128(_mm_andnot_si128(alphaLanes, b16), alphaOne);
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(t16, tWeight), _mm_mullo_epi16(b16, bWeight));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    return _mm_srli_epi16(sum, 8);
}
#endif

// The portable form of the filtered fetch; u and v are already moved half a texel up and to
// the left.
SWTRI_ALWAYS_INLINE uint32_t FetchTexelBilinearShiftedScalar(const uint32_t* texels, uint32_t width, uint32_t count,
                                                             uint32_t u, uint32_t v)
{
    const uint32_t x0 = uint32_t(int32_t(u) >> 16);
    const uint32_t y0 = uint32_t(int32_t(v) >> 16);
    const uint32_t fu = (u & 0xFFFFu) | 1u;
    const uint32_t fv = (v & 0xFFFFu) | 1u;
    const uint32_t ifu = 0x10000u - fu;
    const uint32_t ifv = 0x10000u - fv;
    const uint32_t i = y0 * width + x0;
    const bool inside = count > width + 1 && i < count - width - 1;

    uint32_t t00, t10, t01, t11;
    if (inside) {
        t00 = texels[i];
        t10 = texels[i + 1];
        t01 = texels[i + width];
        t11 = texels[i + width + 1];
    } else {
        t00 = i < count ? texels[i] : 0u;
        t10 = i + 1 < count ? texels[i + 1] : 0u;
        t01 = i + width < count ? texels[i + width] : 0u;
        t11 = i + width + 1 < count ? texels[i + width + 1] : 0u;
    }
    const uint32_t w00 = (((ifu * ifv) >> 16) * (t00 >> 24)) >> 16;
    const uint32_t w10 = (((fu * ifv) >> 16) * (t10 >> 24)) >> 16;
    const uint32_t w01 = (((ifu * fv) >> 16) * (t01 >> 24)) >> 16;
    const uint32_t w11 = (((fu * fv) >> 16) * (t11 >> 24)) >> 16;
    // Red and blue share one sum: each stays below 65536, so neither reaches the other.
    const uint32_t rb = (t00 & 0xFF00FFu) * w00 + (t10 & 0xFF00FFu) * w10 + (t01 & 0xFF00FFu) * w01 +
                        (t11 & 0xFF00FFu) * w11;
    const uint32_t g = (t00 & 0xFF00u) * w00 + (t10 & 0xFF00u) * w10 + (t01 & 0xFF00u) * w01 + (t11 & 0xFF00u) * w11;
    return ((w00 + w10 + w01 + w11) << 24) | ((rb >> 8) & 0xFF00FFu) | ((g >> 8) & 0xFF00u);
}

// u and v are the sample point already moved half a texel up and to the left.
SWTRI_ALWAYS_INLINE uint32_t FetchTexelBilinearShifted(const uint32_t* texels, uint32_t width, uint32_t count,
                                                       uint32_t u, uint32_t v)
{
#if defined(__SSE2__)
    const __m128i lanes = FetchTexelBilinearLanes(texels, width, count, u, v);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
#else
    return FetchTexelBilinearShiftedScalar(texels, width, count, u, v);
#endif
}

SWTRI_ALWAYS_INLINE uint32_t FetchTexelBilinear(const uint32_t* texels, uint32_t width, uint32_t count, uint32_t u, uint32_t v)
{
    return FetchTexelBilinearShifted(texels, width, count, u - 0x8000u, v - 0x8000u);
}

// Each channel becomes floor(channel * factor / 256); the alpha byte becomes 0.
SWTRI_ALWAYS_INLINE uint32_t ModulateRgb(uint32_t x, uint32_t fr, uint32_t fg, uint32_t fb)
{
    return ((((x & 0xFF0000u) * fr) & 0xFF000000u) | (((x & 0xFF00u) * fg) & 0xFF0000u) |
            (((x & 0xFFu) * fb) & 0xFF00u)) >>
           8;
}

// Each channel of a 0x00RRGGBB word scaled by m / 256, as the 16-bit and 24-bit stores do it.
SWTRI_ALWAYS_INLINE uint32_t Premultiply(uint32_t c, uint32_t m)
{
    return ((((c & 0xFF00FFu) * m) >> 8) & 0xFF00FFu) | ((((c & 0xFF00u) * m) >> 8) & 0xFF00u);
}

SWTRI_ALWAYS_INLINE uint32_t Pack565(uint32_t c)
{
    return ((c >> 8) & 0xF800u) | ((c >> 5) & 0x07E0u) | ((c >> 3) & 0x001Fu);
}

SWTRI_ALWAYS_INLINE uint32_t Pack555(uint32_t c)
{
    return ((c >> 9) & 0x7C00u) | ((c >> 6) & 0x03E0u) | ((c >> 3) & 0x001Fu);
}

SWTRI_ALWAYS_INLINE uint16_t Blend565(uint32_t d, uint32_t s, uint32_t weight)
{
    const uint32_t k = (255u - weight) >> 3;
    const uint32_t rb = ((d & 0xF81Fu) * k) >> 5;
    const uint32_t g = ((d & 0x07E0u) * k) >> 5;
    return uint16_t(((rb & 0xF81Fu) | (g & 0x07E0u)) + s);
}

SWTRI_ALWAYS_INLINE uint16_t Blend555(uint32_t d, uint32_t s, uint32_t weight)
{
    const uint32_t k = (255u - weight) >> 3;
    const uint32_t rb = ((d & 0x7C1Fu) * k) >> 5;
    const uint32_t g = ((d & 0x03E0u) * k) >> 5;
    return uint16_t(((rb & 0x7C1Fu) | (g & 0x03E0u)) + s);
}

// s is the source term 0x00RRGGBB; each channel adds floor(d * (255 - A) / 256). No channel's
// sum passes 255, so none carries into the next.
SWTRI_ALWAYS_INLINE uint32_t Blend888(uint32_t d, uint32_t s, uint32_t weight)
{
    const uint32_t inv = 255u - weight;
    const uint32_t rb = (((d & 0xFF00FFu) * inv) >> 8) & 0xFF00FFu;
    const uint32_t g = (((d & 0xFF00u) * inv) >> 8) & 0xFF00u;
    return 0xFF000000u | ((s + rb + g) & 0xFFFFFFu);
}

#if defined(__SSE2__)
// Four pixels as Blend888 makes them of colours (0x00RRGGBB, alpha byte 0) weighted by A in
// the store, from the colours and their weights A in 32-bit lanes: per channel
// floor(c * A / 256) + floor(d * (255 - A) / 256), alpha 255. Red and blue sit in the 16-bit
// halves of each pixel, green (and the alpha byte, which the result sets anyway) in the
// others: no unpacking, and every product stays below 2^16.
SWTRI_ALWAYS_INLINE __m128i BlendOntoRgb4(__m128i colour, __m128i A, __m128i d)
{
    const __m128i low = _mm_set1_epi32(0x00FF00FF);
    const __m128i A16 = _mm_or_si128(A, _mm_slli_epi32(A, 16));
    const __m128i inv16 = _mm_sub_epi16(_mm_set1_epi16(255), A16);
    const __m128i rb = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(colour, low), A16), 8),
                                     _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(d, low), inv16), 8));
    const __m128i g = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(colour, 8), A16), 8),
                                    _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(d, 8), inv16), 8));
    return _mm_or_si128(_mm_or_si128(rb, _mm_slli_epi16(g, 8)), _mm_set1_epi32(int(0xFF000000u)));
}

// Four ARGB pixels as Blend8888 makes them over opaque ones with weights A of 1 and more:
// per channel floor(c * A / 256) + floor(floor(d * 255 / 256) * (256 - A) / 256), alpha 255.
// Laid out as BlendOntoRgb4; floor(d * 255 / 256) is at most 254, so its product with
// 256 - A stays below 2^16.
SWTRI_ALWAYS_INLINE __m128i BlendOntoOpaqueArgb4(__m128i colour, __m128i A, __m128i d)
{
    const __m128i low = _mm_set1_epi32(0x00FF00FF);
    const __m128i n255 = _mm_set1_epi16(255);
    const __m128i A16 = _mm_or_si128(A, _mm_slli_epi32(A, 16));
    const __m128i inv16 = _mm_sub_epi16(_mm_set1_epi16(256), A16);
    const __m128i dRb = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(d, low), n255), 8);
    const __m128i dG = _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(d, 8), n255), 8);
    const __m128i rb = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(colour, low), A16), 8),
                                     _mm_srli_epi16(_mm_mullo_epi16(dRb, inv16), 8));
    const __m128i g = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(colour, 8), A16), 8),
                                    _mm_srli_epi16(_mm_mullo_epi16(dG, inv16), 8));
    return _mm_or_si128(_mm_or_si128(rb, _mm_slli_epi16(g, 8)), _mm_set1_epi32(int(0xFF000000u)));
}
#endif

// ceil(2^32 / n): floor(v / n) == (v * r) >> 32 for every v below 2^24 and n in 1..256.
inline constexpr std::array<uint64_t, 257> kReciprocal256 = [] {
    std::array<uint64_t, 257> t{};
    for (uint64_t n = 1; n <= 256; ++n)
        t[n] = ((uint64_t(1) << 32) + n - 1) / n;
    return t;
}();

// Composites the source terms of `s` (0x00RRGGBB, each already weighted by A) over an ARGB
// pixel so that the destination's own alpha is respected. A weight of 0 over a pixel of alpha 0
// has no defined divisor and leaves the pixel as it is.
SWTRI_ALWAYS_INLINE uint32_t Blend8888(uint32_t d, uint32_t weight, uint32_t s)
{
    const uint32_t da = d >> 24;
    if (da == 255u && weight != 0u) {
        // Over an opaque pixel the divisor is 256: each channel is floor(floor(Dc * 255 / 256)
        // * (256 - A) / 256) + Sc, kept to 8 bits, and the pixel stays opaque.
        const uint32_t inv = 256u - weight;
        const uint32_t rb = ((((((d & 0xFF00FFu) * 255u) >> 8) & 0xFF00FFu) * inv) >> 8) & 0xFF00FFu;
        const uint32_t g = ((((((d & 0xFF00u) * 255u) >> 8) & 0xFF00u) * inv) >> 8) & 0xFF00u;
        return 0xFF000000u | ((rb + (s & 0xFF00FFu)) & 0xFF00FFu) | ((g + (s & 0xFF00u)) & 0xFF00u);
    }
    const uint32_t n = 256u - (((256u - da) * (256u - weight)) >> 8);
    if (n == 0)
        return d;
    const uint32_t inv = 256u - weight;
    const uint64_t rcp = kReciprocal256[n];
    const uint32_t vr = ((((d >> 16) & 0xFFu) * da) >> 8) * inv + 256u * ((s >> 16) & 0xFFu);
    const uint32_t vg = ((((d >> 8) & 0xFFu) * da) >> 8) * inv + 256u * ((s >> 8) & 0xFFu);
    const uint32_t vb = (((d & 0xFFu) * da) >> 8) * inv + 256u * (s & 0xFFu);
    // The red numerator sits 16 bits up in a 32-bit word, so only its low 16 bits survive.
    const uint32_t r = uint32_t((uint64_t(vr & 0xFFFFu) * rcp) >> 32) & 0xFFu;
    const uint32_t g = uint32_t((uint64_t(vg) * rcp) >> 32) & 0xFFu;
    const uint32_t b = uint32_t((uint64_t(vb) * rcp) >> 32) & 0xFFu;
    return ((n - 1) << 24) | (r << 16) | (g << 8) | b;
}

} // namespace Fw::swtri
