#pragma once
// Per-pixel formulas of the display image's software blits. Every blit loop is one template
// over the destination pixel type and one of these small formula records, so that the inner
// loop holds no format or mode test. All arithmetic is unsigned 32-bit and wraps.
// Records that also have OpaqueRow / BlendRow give the run loop a whole run at once; those
// row forms compute exactly what the per-pixel forms do (the per-pixel form is their
// reference) and use SSE2 where the compiler targets it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define GV_BLIT_AVX2 1
#include <immintrin.h>
#else
#define GV_BLIT_AVX2 0
#endif

#include "graphics/Color.h"
#include "graphics/DisplayChannels.h"

namespace Fw::blitpx {

inline uint32_t A(uint32_t v) { return v >> 24; }

// The 5-6-5 and 5-5-5 layouts in their spread form: green moved to the upper half so that
// one multiply scales all three channels.
struct L565 {
    static constexpr int RS = 11, GS = 5, RMax = 31, GMax = 63, BMax = 31;
    static constexpr uint32_t K = 0x07E0F81F;
    static uint32_t S(uint32_t d) { return (d | d << 16) & K; }
    static uint32_t Q(uint32_t q) { return ((q << 16) | (q & 0xF81F)) & K; }
    static uint32_t E(uint32_t p) { return ((p & 0xFC00) << 11) | ((p >> 3) & 0x1F) | ((p >> 8) & 0xF800); }
};
struct L555 {
    static constexpr int RS = 10, GS = 5, RMax = 31, GMax = 31, BMax = 31;
    static constexpr uint32_t K = 0x03E07C1F;
    static uint32_t S(uint32_t d) { return (d | d << 16) & K; }
    static uint32_t Q(uint32_t q) { return ((q << 16) | (q & 0x7C1F)) & K; }
    static uint32_t E(uint32_t p) { return ((p & 0xF800) << 10) | ((p >> 3) & 0x1F) | ((p >> 9) & 0x7C00); }
};
inline uint32_t Fold(uint32_t x) { return (x | x >> 16) & 0xFFFF; }

// Destination masks, shifts, bit counts and saturation tables of one surface.
struct Format {
    uint32_t m[3] = {};
    int s[3] = {};
    int b[3] = {};
    const int* t[3] = {};
    uint32_t tmax[3] = {};  // last valid table index

    Format(const DisplayChannels& d, uint32_t rm, uint32_t gm, uint32_t bm)
    {
        m[0] = rm;
        m[1] = gm;
        m[2] = bm;
        s[0] = d.redShift;
        s[1] = d.greenShift;
        s[2] = d.blueShift;
        b[0] = d.redBits;
        b[1] = d.greenBits;
        b[2] = d.blueBits;
        const std::vector<int>* tables[3] = {&d.redSaturation, &d.greenSaturation, &d.blueSaturation};
        static const int zero = 0;
        for (int i = 0; i < 3; i++) {
            t[i] = tables[i]->empty() ? &zero : tables[i]->data();
            tmax[i] = tables[i]->empty() ? 0 : uint32_t(tables[i]->size() - 1);
        }
    }
    // A table index past the end (a surface whose masks disagree with the display's channel
    // data) is held at the last entry instead of reading beyond the table.
    uint32_t Sat(int c, uint32_t i) const { return uint32_t(t[c][std::min(i, tmax[c])]); }
};

#if defined(__SSE2__)
namespace sse {

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Four 32-bit lane values (each below 32768) repeated over the four 16-bit channel lanes of
// their pixel: pixels 0-1 in lo, 2-3 in hi.
inline void Spread(__m128i v32, __m128i& lo, __m128i& hi)
{
    const __m128i v16 = _mm_packs_epi32(v32, v32);
    const __m128i pairs = _mm_unpacklo_epi16(v16, v16);
    lo = _mm_unpacklo_epi32(pairs, pairs);
    hi = _mm_unpackhi_epi32(pairs, pairs);
}

// x / 255 for 0 <= x <= 65025 in 32-bit lanes.
inline __m128i Div255(__m128i x)
{
    return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(x, _mm_set1_epi32(1)), _mm_srli_epi32(x, 8)), 8);
}

// The factor 256 - A(q) * a / 255 of four display words, per 32-bit lane.
inline __m128i Fade(__m128i q, __m128i a32)
{
    const __m128i prod = _mm_mullo_epi16(_mm_srli_epi32(q, 24), a32); // both below 256: the low half holds it
    return _mm_sub_epi32(_mm_set1_epi32(256), Div255(prod));
}

// Channel factors (blue, green, red, none) twice, for the 16-bit lanes of two pixels.
inline __m128i Factors(uint32_t r, uint32_t g, uint32_t b)
{
    return _mm_set_epi16(0, short(r), short(g), short(b), 0, short(r), short(g), short(b));
}

// The low halves of eight display words (two loads) as eight 16-bit lanes.
inline __m128i Low16(const uint32_t* q)
{
    const __m128i a = _mm_srai_epi32(_mm_slli_epi32(Load(q), 16), 16);
    const __m128i b = _mm_srai_epi32(_mm_slli_epi32(Load(q + 4), 16), 16);
    return _mm_packs_epi32(a, b);
}

// The alpha bytes of eight display words as eight 16-bit lanes.
inline __m128i Alpha16(const uint32_t* q)
{
    return _mm_packs_epi32(_mm_srli_epi32(Load(q), 24), _mm_srli_epi32(Load(q + 4), 24));
}

} // namespace sse
#endif

#if GV_BLIT_AVX2
// AVX2 forms of the busiest rows, taken where the processor has it.
inline bool HasAvx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

// White32::Blend eight pixels at a time; returns how many pixels it did.
__attribute__((target("avx2"))) inline int White32BlendAvx2(uint32_t* d, const uint32_t* q, int n)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c256 = _mm256_set1_epi32(256);
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i qv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        // Factors spread as the byte unpacks lay out pixels within each 128-bit half.
        const __m256i f16 = _mm256_packs_epi32(_mm256_sub_epi32(c256, _mm256_srli_epi32(qv, 24)), zero);
        const __m256i pairs = _mm256_unpacklo_epi16(f16, f16);
        const __m256i fLo = _mm256_unpacklo_epi32(pairs, pairs), fHi = _mm256_unpackhi_epi32(pairs, pairs);
        const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), fLo), 8);
        const __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), fHi), 8);
        const __m256i v = _mm256_and_si256(_mm256_packus_epi16(lo, hi), colour);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_add_epi32(v, qv));
    }
    return i;
}

// NearestWhite32 eight pixels at a time: the white blend, the destination kept where the
// source alpha is 0; returns how many pixels it did.
__attribute__((target("avx2"))) inline __m256i NearestWhite32Eight(__m256i dv, __m256i qv)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i a = _mm256_srli_epi32(qv, 24);
    const __m256i keep = _mm256_cmpeq_epi32(a, zero);
    const __m256i f16 = _mm256_packs_epi32(_mm256_sub_epi32(_mm256_set1_epi32(256), a), zero);
    const __m256i pairs = _mm256_unpacklo_epi16(f16, f16);
    const __m256i fLo = _mm256_unpacklo_epi32(pairs, pairs), fHi = _mm256_unpackhi_epi32(pairs, pairs);
    const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), fLo), 8);
    const __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), fHi), 8);
    const __m256i blend =
        _mm256_add_epi32(_mm256_and_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(0x00FFFFFF)), qv);
    return _mm256_blendv_epi8(blend, dv, keep);
}

__attribute__((target("avx2"))) inline int NearestWhite32Avx2(uint32_t* d, const uint32_t* q, int n)
{
    // Eight transparent words (alpha 0) leave the destination alone.
    const __m256i top = _mm256_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i qv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i));
        if (_mm256_testz_si256(qv, top))
            continue;
        __m256i* at = reinterpret_cast<__m256i*>(d + i);
        _mm256_storeu_si256(at, NearestWhite32Eight(_mm256_loadu_si256(at), qv));
    }
    return i;
}

// NearestWhite32 over h rows of n pixels, 8 <= n, eight at a time; a row that is no multiple
// of eight ends with its last eight pixels, worked out before the row is written (the source
// words never lie in the destination).
__attribute__((target("avx2"))) inline void NearestWhite32RectAvx2(uint8_t* d, ptrdiff_t dPitch, const uint32_t* q,
                                                                   ptrdiff_t qStride, int n, int h)
{
    for (int y = 0; y < h; ++y, d += dPitch, q += qStride) {
        uint32_t* row = reinterpret_cast<uint32_t*>(d);
        __m256i* lastAt = reinterpret_cast<__m256i*>(row + n - 8);
        const __m256i lastSource = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + n - 8));
        const bool lastDraws = (n & 7) != 0 && !_mm256_testz_si256(lastSource, _mm256_set1_epi32(int(0xFF000000u)));
        const __m256i last = lastDraws ? NearestWhite32Eight(_mm256_loadu_si256(lastAt), lastSource) : lastSource;
        NearestWhite32Avx2(row, q, n);
        if (lastDraws)
            _mm256_storeu_si256(lastAt, last);
    }
}

// Add888Rows eight pixels at a time; returns how many pixels it did.
__attribute__((target("avx2"))) inline int Add888Avx2(uint32_t* d, const uint32_t* q, int n, uint32_t kr, uint32_t kg,
                                                      uint32_t kb, bool white, bool keepBlank)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i k = _mm256_set_epi16(0, short(kr), short(kg), short(kb), 0, short(kr), short(kg), short(kb), 0,
                                       short(kr), short(kg), short(kb), 0, short(kr), short(kg), short(kb));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i qv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i));
        const __m256i blank = qv;
        if (!white) {
            const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(qv, zero), k), 8);
            const __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(qv, zero), k), 8);
            qv = _mm256_packus_epi16(lo, hi);
        }
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        __m256i out = _mm256_adds_epu8(_mm256_and_si256(dv, colour), _mm256_and_si256(qv, colour));
        if (keepBlank)
            out = _mm256_blendv_epi8(out, dv, _mm256_cmpeq_epi32(_mm256_and_si256(blank, colour), zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), out);
    }
    return i;
}
#endif

// Display words stored into 16-bit pixels: the low half of each.
inline void CopyLow16(uint16_t* d, const uint32_t* q, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8)
        sse::Store(d + i, sse::Low16(q + i));
#endif
    for (; i < n; ++i)
        d[i] = uint16_t(q[i]);
}

// The 8-8-8 colour factors: (d c f + q c k) >> 8 per channel; for display words the sum
// never passes 16 bits (q c <= A(q) and k <= a), so 16-bit lanes give the same result.
// Alpha comes out 0.
inline void Tint888Rows(uint32_t* d, const uint32_t* q, int n, uint32_t kr, uint32_t kg, uint32_t kb, uint32_t a,
                        bool opaque)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i k = sse::Factors(kr, kg, kb);
    const __m128i a32 = _mm_set1_epi32(int(a));
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 4 <= n; i += 4) {
        const __m128i qv = sse::Load(q + i);
        __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(qv, zero), k);
        __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(qv, zero), k);
        if (!opaque) {
            const __m128i dv = sse::Load(d + i);
            __m128i fLo, fHi;
            sse::Spread(sse::Fade(qv, a32), fLo, fHi);
            lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), fLo));
            hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), fHi));
        }
        const __m128i out = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
        sse::Store(d + i, _mm_and_si128(out, colour));
    }
#endif
    const uint32_t kc[3] = {kr, kg, kb};
    for (; i < n; ++i) {
        const uint32_t qq = q[i], dd = d[i];
        const uint32_t f = opaque ? 0 : 256 - A(qq) * a / 255;
        uint32_t v = 0;
        for (int c = 0; c < 3; c++) {
            const int sh = 16 - 8 * c;
            v |= (((((dd >> sh) & 0xFF) * f + ((qq >> sh) & 0xFF) * kc[c]) >> 8) & 0xFF) << sh;
        }
        d[i] = v;
    }
}

// 8-8-8 additive with the standard saturation (min(i, 255)): d + (q c k >> 8) per channel,
// alpha 0. White is k = 256, which adds q as it is. keepBlank leaves the destination as it
// is where q's colour is 0, as the run loop skips those pixels, so that a whole row needs no
// run walk.
inline void Add888Rows(uint32_t* d, const uint32_t* q, int n, uint32_t kr, uint32_t kg, uint32_t kb,
                       bool keepBlank = false)
{
    const bool white = kr == 256 && kg == 256 && kb == 256;
    int i = 0;
#if GV_BLIT_AVX2
    if (n >= 8 && HasAvx2())
        i = Add888Avx2(d, q, n, kr, kg, kb, white, keepBlank);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i k = sse::Factors(kr, kg, kb);
    for (; i + 4 <= n; i += 4) {
        __m128i qv = sse::Load(q + i);
        const __m128i keep = _mm_cmpeq_epi32(_mm_and_si128(qv, colour), zero);
        if (!white) {
            const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(qv, zero), k), 8);
            const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(qv, zero), k), 8);
            qv = _mm_packus_epi16(lo, hi);
        }
        const __m128i dv = sse::Load(d + i);
        const __m128i out = _mm_adds_epu8(_mm_and_si128(dv, colour), _mm_and_si128(qv, colour));
        sse::Store(d + i, keepBlank ? _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, out)) : out);
    }
#endif
    for (; i < n; ++i) {
        const uint32_t qq = q[i], dd = d[i];
        if (keepBlank && (qq & 0x00FFFFFF) == 0)
            continue;
        const uint32_t kc[3] = {kr, kg, kb};
        uint32_t v = 0;
        for (int c = 0; c < 3; c++) {
            const int sh = 16 - 8 * c;
            const uint32_t add = white ? (qq >> sh) & 0xFF : (((qq >> sh) & 0xFF) * kc[c]) >> 8;
            v |= std::min<uint32_t>(((dd >> sh) & 0xFF) + add, 255) << sh;
        }
        d[i] = v;
    }
}

// Colour factors of a call: kC = component * alpha / 255.
struct Tint {
    uint32_t r, g, b, a, k[3];
    explicit Tint(const Color& c)
        : r(uint32_t(c.red)), g(uint32_t(c.green)), b(uint32_t(c.blue)), a(uint32_t(c.alpha)),
          k{r * a / 255, g * a / 255, b * a / 255}
    {
    }
    bool Grey() const { return k[0] == k[1] && k[1] == k[2]; }
};

// Run kinds of the run-length walk.
enum Kind { Skip = 0, Whole = 1, Each = 2 };

// ---- display-format words, white: copy, skip or fade the destination and add ----

template <class L>
struct WhitePacked {
    int Classify(uint32_t q) const { return A(q) == 255 ? Whole : A(q) == 0 ? Skip : Each; }
    uint32_t Opaque(uint32_t, uint32_t q) const { return q; }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        const uint32_t r = (L::S(d) * ((256 - A(q)) >> 3)) >> 5 & L::K;
        return Fold(r) + q;
    }
    void OpaqueRow(uint16_t* d, const uint32_t* q, int n) const { CopyLow16(d, q, n); }
    // In the spread form the three products never overlap, so each channel is
    // (c f) >> 5 on its own; the sum with q then wraps in 16 bits as the store does.
    void BlendRow(uint16_t* d, const uint32_t* q, int n) const
    {
        int i = 0;
#if defined(__SSE2__)
        const __m128i c256 = _mm_set1_epi16(256);
        const __m128i bMask = _mm_set1_epi16(0x1F), gMask = _mm_set1_epi16(short(L::GMax));
        auto eight = [&](__m128i dv, const uint32_t* from) {
            const __m128i f = _mm_srli_epi16(_mm_sub_epi16(c256, sse::Alpha16(from)), 3);
            const __m128i b = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(dv, bMask), f), 5);
            const __m128i g =
                _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(dv, L::GS), gMask), f), 5);
            const __m128i r =
                _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(dv, L::RS), bMask), f), 5);
            const __m128i v = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, L::RS), _mm_slli_epi16(g, L::GS)), b);
            return _mm_add_epi16(v, sse::Low16(from));
        };
        if (n >= 8) {
            // A row that is no multiple of eight ends with its last eight pixels, worked out
            // before the loop writes the ones it shares with them (q never lies in d).
            const __m128i last = eight(sse::Load(d + n - 8), q + n - 8);
            for (; i + 8 <= n; i += 8)
                sse::Store(d + i, eight(sse::Load(d + i), q + i));
            sse::Store(d + n - 8, last);
            return;
        }
#endif
        for (; i < n; ++i)
            d[i] = uint16_t(Blend(d[i], q[i]));
    }
};

// Additive on 5-6-5 or 5-5-5 with the standard saturation tables (min(i, max)): per
// channel d + (q k >> 8), held at the channel's maximum; bits outside the channels come
// out 0. White is k = 256, which adds q's channel as it is.
template <class L>
struct AddPacked {
    uint32_t k[3];
    int Classify(uint32_t q) const { return (q & 0x00FFFFFF) == 0 ? Skip : Each; }
    uint32_t Opaque(uint32_t d, uint32_t q) const { return Blend(d, q); }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        const int sh[3] = {L::RS, L::GS, 0};
        const uint32_t mx[3] = {uint32_t(L::RMax), uint32_t(L::GMax), uint32_t(L::BMax)};
        uint32_t v = 0;
        for (int c = 0; c < 3; c++) {
            const uint32_t dc = (d >> sh[c]) & mx[c], qc = (q >> sh[c]) & mx[c];
            v |= std::min(dc + ((qc * k[c]) >> 8), mx[c]) << sh[c];
        }
        return v;
    }
    void OpaqueRow(uint16_t* d, const uint32_t* q, int n) const { BlendRow(d, q, n); }
    void BlendRow(uint16_t* d, const uint32_t* q, int n) const
    {
        int i = 0;
#if defined(__SSE2__)
        const __m128i rMax = _mm_set1_epi16(short(L::RMax)), gMax = _mm_set1_epi16(short(L::GMax)),
                      bMax = _mm_set1_epi16(short(L::BMax));
        const __m128i kr = _mm_set1_epi16(short(k[0])), kg = _mm_set1_epi16(short(k[1])),
                      kb = _mm_set1_epi16(short(k[2]));
        auto channel = [](__m128i dv, __m128i qv, int shift, __m128i mx, __m128i kc) {
            const __m128i dc = _mm_and_si128(_mm_srli_epi16(dv, shift), mx);
            const __m128i qc = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(qv, shift), mx), kc), 8);
            return _mm_slli_epi16(_mm_min_epi16(_mm_add_epi16(dc, qc), mx), shift);
        };
        for (; i + 8 <= n; i += 8) {
            const __m128i dv = sse::Load(d + i), qv = sse::Low16(q + i);
            const __m128i v = _mm_or_si128(_mm_or_si128(channel(dv, qv, L::RS, rMax, kr), channel(dv, qv, L::GS, gMax, kg)),
                                           channel(dv, qv, 0, bMax, kb));
            sse::Store(d + i, v);
        }
#endif
        for (; i < n; ++i)
            d[i] = uint16_t(Blend(d[i], q[i]));
    }
};

struct WhiteMask16 {
    uint32_t m[3];
    int Classify(uint32_t q) const { return A(q) == 255 ? Whole : A(q) == 0 ? Skip : Each; }
    uint32_t Opaque(uint32_t, uint32_t q) const { return q; }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        const uint32_t f = 256 - A(q);
        return (((d & m[0]) * f) >> 8 & m[0]) + (((d & m[1]) * f) >> 8 & m[1]) + (((d & m[2]) * f) >> 8 & m[2]) + q;
    }
};

struct White32 {
    int Classify(uint32_t q) const { return A(q) == 255 ? Whole : A(q) == 0 ? Skip : Each; }
    uint32_t Opaque(uint32_t, uint32_t q) const { return q; }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        const uint32_t f = 256 - A(q);
        return ((d & 0x00FF00FF) * f >> 8 & 0x00FF00FF) + ((d & 0x0000FF00) * f >> 8 & 0x0000FF00) + q;
    }
    void OpaqueRow(uint32_t* d, const uint32_t* q, int n) const { std::memcpy(d, q, size_t(n) * 4); }
    void BlendRow(uint32_t* d, const uint32_t* q, int n) const
    {
        int i = 0;
#if GV_BLIT_AVX2
        if (n >= 8 && HasAvx2())
            i = White32BlendAvx2(d, q, n);
#endif
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i c256 = _mm_set1_epi32(256);
        const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
        for (; i + 4 <= n; i += 4) {
            const __m128i qv = sse::Load(q + i), dv = sse::Load(d + i);
            __m128i fLo, fHi;
            sse::Spread(_mm_sub_epi32(c256, _mm_srli_epi32(qv, 24)), fLo, fHi);
            const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), fLo), 8);
            const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), fHi), 8);
            // The word sum carries across channels exactly as the per-pixel form does.
            sse::Store(d + i, _mm_add_epi32(_mm_and_si128(_mm_packus_epi16(lo, hi), colour), qv));
        }
#endif
        for (; i < n; ++i)
            d[i] = Blend(d[i], q[i]);
    }
};

// ---- display-format words, colourised ----

template <class L>
struct GreyPacked {
    uint32_t k, a;
    int Classify(uint32_t q) const { return A(q) == 0 ? Skip : (A(q) == 255 && a == 255) ? Whole : Each; }
    uint32_t Opaque(uint32_t, uint32_t q) const { return Fold((L::Q(q) * (k >> 3)) >> 5 & L::K); }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        const uint32_t f = 256 - A(q) * a / 255;
        return Fold((L::Q(q) * (k >> 3) + L::S(d) * (f >> 3)) >> 5 & L::K);
    }
};

struct Grey32 {
    uint32_t k, a;
    int Classify(uint32_t q) const { return A(q) == 0 ? Skip : (A(q) == 255 && a == 255) ? Whole : Each; }
    uint32_t Opaque(uint32_t, uint32_t q) const
    {
        return ((q & 0x00FF00FF) * k >> 8 & 0x00FF00FF) | ((q & 0x0000FF00) * k >> 8 & 0x0000FF00);
    }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        const uint32_t f = 256 - A(q) * a / 255;
        return (((d & 0x00FF00FF) * f + (q & 0x00FF00FF) * k) >> 8 & 0x00FF00FF) |
               (((d & 0x0000FF00) * f + (q & 0x0000FF00) * k) >> 8 & 0x0000FF00);
    }
    void OpaqueRow(uint32_t* d, const uint32_t* q, int n) const { Tint888Rows(d, q, n, k, k, k, a, true); }
    void BlendRow(uint32_t* d, const uint32_t* q, int n) const { Tint888Rows(d, q, n, k, k, k, a, false); }
};

// Any colour on 8-8-8: the mask form's arithmetic with the layout fixed.
struct Colour888 {
    uint32_t k[3], a;
    int Classify(uint32_t q) const { return A(q) == 0 ? Skip : (A(q) == 255 && a == 255) ? Whole : Each; }
    uint32_t Opaque(uint32_t d, uint32_t q) const
    {
        uint32_t v = d;
        Tint888Rows(&v, &q, 1, k[0], k[1], k[2], a, true);
        return v;
    }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        uint32_t v = d;
        Tint888Rows(&v, &q, 1, k[0], k[1], k[2], a, false);
        return v;
    }
    void OpaqueRow(uint32_t* d, const uint32_t* q, int n) const { Tint888Rows(d, q, n, k[0], k[1], k[2], a, true); }
    void BlendRow(uint32_t* d, const uint32_t* q, int n) const { Tint888Rows(d, q, n, k[0], k[1], k[2], a, false); }
};

struct ColourMask {
    uint32_t m[3], k[3], a;
    int Classify(uint32_t q) const { return A(q) == 0 ? Skip : (A(q) == 255 && a == 255) ? Whole : Each; }
    uint32_t Opaque(uint32_t, uint32_t q) const
    {
        return (((q & m[0]) * k[0] >> 8) & m[0]) + (((q & m[1]) * k[1] >> 8) & m[1]) +
               (((q & m[2]) * k[2] >> 8) & m[2]);
    }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        const uint32_t f = 256 - A(q) * a / 255;
        uint32_t v = 0;
        for (int c = 0; c < 3; c++)
            v += (((d & m[c]) * f + (q & m[c]) * k[c]) >> 8) & m[c];
        return v;
    }
};

// Any colour on 5-6-5 or 5-5-5: the mask form a row at a time. At a channel's place,
// ((d & m) f + (q & m) k) >> 8 & m is ((dc f + qc k) >> 8 & max) << shift, and with at most
// six bits per channel, f <= 256 and k <= 255 the sum stays below 2^16, so eight pixels share
// one register of 16-bit lanes.
template <class L>
struct ColourPacked {
    ColourMask mask;
    ColourPacked(uint32_t kr, uint32_t kg, uint32_t kb, uint32_t a)
        : mask{{uint32_t(L::RMax) << L::RS, uint32_t(L::GMax) << L::GS, uint32_t(L::BMax)}, {kr, kg, kb}, a}
    {
    }
    int Classify(uint32_t q) const { return mask.Classify(q); }
    uint32_t Opaque(uint32_t d, uint32_t q) const { return mask.Opaque(d, q); }
    uint32_t Blend(uint32_t d, uint32_t q) const { return mask.Blend(d, q); }
    void OpaqueRow(uint16_t* d, const uint32_t* q, int n) const { Rows<true>(d, q, n); }
    void BlendRow(uint16_t* d, const uint32_t* q, int n) const { Rows<false>(d, q, n); }

private:
    template <bool Opaque>
    void Rows(uint16_t* d, const uint32_t* q, int n) const
    {
        int i = 0;
#if defined(__SSE2__)
        const __m128i rMax = _mm_set1_epi16(short(L::RMax)), gMax = _mm_set1_epi16(short(L::GMax)),
                      bMax = _mm_set1_epi16(short(L::BMax));
        const __m128i kr = _mm_set1_epi16(short(mask.k[0])), kg = _mm_set1_epi16(short(mask.k[1])),
                      kb = _mm_set1_epi16(short(mask.k[2]));
        const __m128i a16 = _mm_set1_epi16(short(mask.a)), one = _mm_set1_epi16(1), c256 = _mm_set1_epi16(256);
        for (; i + 8 <= n; i += 8) {
            const __m128i qv = sse::Low16(q + i);
            __m128i dv = _mm_setzero_si128(), f = _mm_setzero_si128();
            if constexpr (!Opaque) {
                dv = sse::Load(d + i);
                // 256 - A(q) a / 255, the division exact for products up to 65025.
                const __m128i prod = _mm_mullo_epi16(sse::Alpha16(q + i), a16);
                f = _mm_sub_epi16(c256, _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(prod, one), _mm_srli_epi16(prod, 8)), 8));
            }
            auto channel = [&](int shift, __m128i mx, __m128i kc) {
                __m128i sum = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(qv, shift), mx), kc);
                if constexpr (!Opaque)
                    sum = _mm_add_epi16(sum, _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(dv, shift), mx), f));
                return _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(sum, 8), mx), shift);
            };
            sse::Store(d + i, _mm_or_si128(_mm_or_si128(channel(L::RS, rMax, kr), channel(L::GS, gMax, kg)),
                                           channel(0, bMax, kb)));
        }
#endif
        for (; i < n; ++i)
            d[i] = uint16_t(Opaque ? mask.Opaque(d[i], q[i]) : mask.Blend(d[i], q[i]));
    }
};

// ---- additive, saturating through the display's tables ----

struct AddWhite {
    const Format* fmt;
    int Classify(uint32_t q) const { return (q & 0x00FFFFFF) == 0 ? Skip : Each; }
    uint32_t Opaque(uint32_t d, uint32_t q) const { return Blend(d, q); }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        const Format& f = *fmt;
        uint32_t v = 0;
        for (int c = 0; c < 3; c++)
            v |= f.Sat(c, ((d & f.m[c]) + (q & f.m[c])) >> f.s[c]) << f.s[c];
        return v;
    }
};

// White additive on 8-8-8: the saturation table is min(i, 255), so the three byte sums saturate
// in two lanes each without a lookup.
struct AddWhite888 {
    int Classify(uint32_t q) const { return (q & 0x00FFFFFF) == 0 ? Skip : Each; }
    uint32_t Opaque(uint32_t d, uint32_t q) const { return Blend(d, q); }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        uint32_t rb = (d & 0x00FF00FF) + (q & 0x00FF00FF);
        uint32_t g = (d & 0x0000FF00) + (q & 0x0000FF00);
        const uint32_t orb = rb & 0x01000100, og = g & 0x00010000;
        rb = (rb | (orb - (orb >> 8))) & 0x00FF00FF;
        g = (g | (og - (og >> 8))) & 0x0000FF00;
        return rb | g;
    }
    void OpaqueRow(uint32_t* d, const uint32_t* q, int n) const { Add888Rows(d, q, n, 256, 256, 256); }
    void BlendRow(uint32_t* d, const uint32_t* q, int n) const { Add888Rows(d, q, n, 256, 256, 256); }
};

// Colourised additive on 8-8-8 with the standard saturation tables.
struct AddColour888 {
    uint32_t k[3];
    int Classify(uint32_t q) const { return (q & 0x00FFFFFF) == 0 ? Skip : Each; }
    uint32_t Opaque(uint32_t d, uint32_t q) const { return Blend(d, q); }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        uint32_t v = d;
        Add888Rows(&v, &q, 1, k[0], k[1], k[2]);
        return v;
    }
    void OpaqueRow(uint32_t* d, const uint32_t* q, int n) const { Add888Rows(d, q, n, k[0], k[1], k[2]); }
    void BlendRow(uint32_t* d, const uint32_t* q, int n) const { Add888Rows(d, q, n, k[0], k[1], k[2]); }
};

struct AddColour {
    const Format* fmt;
    uint32_t k[3];
    int Classify(uint32_t q) const { return (q & 0x00FFFFFF) == 0 ? Skip : Each; }
    uint32_t Opaque(uint32_t d, uint32_t q) const { return Blend(d, q); }
    uint32_t Blend(uint32_t d, uint32_t q) const
    {
        const Format& f = *fmt;
        uint32_t v = 0;
        for (int c = 0; c < 3; c++)
            v |= f.Sat(c, ((d & f.m[c]) >> f.s[c]) + ((((q & f.m[c]) >> f.s[c]) * k[c]) >> 8)) << f.s[c];
        return v;
    }
};

// ---- straight colour of the palette-drawing case ----

template <class L>
struct StraightPacked {
    uint32_t Blend(uint32_t d, uint32_t p) const
    {
        const uint32_t s = L::S(d);
        return Fold((s + (((L::E(p) - s) * (p >> 27)) >> 5)) & L::K);
    }
};

struct StraightMask16 {
    uint32_t m[3];
    uint32_t Blend(uint32_t d, uint32_t p) const
    {
        const uint32_t a = A(p), ia = 256 - a;
        const uint32_t C[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
        uint32_t v = 0;
        for (int c = 0; c < 3; c++)
            v += ((d & m[c]) * ia + ((C[c] * a * m[c]) >> 8) + (m[c] >> 1)) >> 8 & m[c];
        return v;
    }
};

struct Straight32 {
    uint32_t Blend(uint32_t d, uint32_t p) const
    {
        const uint32_t a = A(p);
        const uint32_t rb = ((d & 0x00FF00FF) + ((((p & 0x00FF00FF) - (d & 0x00FF00FF)) * a) >> 8)) & 0x00FF00FF;
        const uint32_t g = ((d & 0x0000FF00) + ((((p & 0x0000FF00) - (d & 0x0000FF00)) * a) >> 8)) & 0x0000FF00;
        return rb | g;
    }
};

struct StraightMask32 {
    uint32_t m[3];
    uint32_t Blend(uint32_t d, uint32_t p) const
    {
        const uint32_t a = A(p), ia = 256 - a;
        const uint32_t C[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
        uint32_t v = 0;
        for (int c = 0; c < 3; c++)
            v += ((d & m[c]) * ia + ((C[c] * a) >> 8) * m[c] + (m[c] >> 1)) >> 8 & m[c];
        return v;
    }
};

// ---- nearest-neighbour stretch ----

struct NearestWhite {
    uint32_t m[3];
    uint32_t Pixel(uint32_t d, uint32_t q) const
    {
        if (q <= 0x00FFFFFF)
            return d;
        const uint32_t f = 256 - A(q);
        return (((d & m[0]) * f) >> 8 & m[0]) + (((d & m[1]) * f) >> 8 & m[1]) + (((d & m[2]) * f) >> 8 & m[2]) + q;
    }
};

// White on 5-6-5 or 5-5-5: the mask form a row at a time. At a channel's place,
// ((d & m) f) >> 8 & m is ((dc f) >> 8) << shift, which 16-bit lanes hold (f <= 256);
// the sum with q wraps in 16 bits as the store does.
template <class L>
struct NearestWhitePacked {
    uint32_t Pixel(uint32_t d, uint32_t q) const
    {
        return NearestWhite{{uint32_t(L::RMax) << L::RS, uint32_t(L::GMax) << L::GS, uint32_t(L::BMax)}}.Pixel(d, q);
    }
    void Row(uint16_t* d, const uint32_t* q, int n) const
    {
        int i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128(), c256 = _mm_set1_epi16(256);
        const __m128i rMax = _mm_set1_epi16(short(L::RMax)), gMax = _mm_set1_epi16(short(L::GMax)),
                      bMax = _mm_set1_epi16(short(L::BMax));
        for (; i + 8 <= n; i += 8) {
            const __m128i a = sse::Alpha16(q + i);
            const __m128i keep = _mm_cmpeq_epi16(a, zero);
            if (_mm_movemask_epi8(keep) == 0xFFFF)
                continue;
            const __m128i f = _mm_sub_epi16(c256, a), dv = sse::Load(d + i);
            auto channel = [&](int shift, __m128i mx) {
                const __m128i c = _mm_and_si128(_mm_srli_epi16(dv, shift), mx);
                return _mm_slli_epi16(_mm_srli_epi16(_mm_mullo_epi16(c, f), 8), shift);
            };
            const __m128i faded = _mm_or_si128(_mm_or_si128(channel(L::RS, rMax), channel(L::GS, gMax)), channel(0, bMax));
            const __m128i v = _mm_add_epi16(faded, sse::Low16(q + i));
            sse::Store(d + i, _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, v)));
        }
#endif
        for (; i < n; ++i)
            d[i] = uint16_t(Pixel(d[i], q[i]));
    }
};

// White on 8-8-8: the mask form with the layout fixed, a row at a time.
struct NearestWhite32 {
    uint32_t Pixel(uint32_t d, uint32_t q) const { return q <= 0x00FFFFFF ? d : White32{}.Blend(d, q); }
    void Row(uint32_t* d, const uint32_t* q, int n) const
    {
        int i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i c256 = _mm_set1_epi32(256);
        const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
        auto four = [&](__m128i dv, __m128i qv) {
            const __m128i a = _mm_srli_epi32(qv, 24);
            const __m128i keep = _mm_cmpeq_epi32(a, zero);
            if (_mm_movemask_epi8(keep) == 0xFFFF)
                return dv;
            __m128i fLo, fHi;
            sse::Spread(_mm_sub_epi32(c256, a), fLo, fHi);
            const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), fLo), 8);
            const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), fHi), 8);
            const __m128i blend = _mm_add_epi32(_mm_and_si128(_mm_packus_epi16(lo, hi), colour), qv);
            return _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, blend));
        };
        // A row that is no multiple of four ends with its last four pixels, worked out from
        // the pixels as they were before the loops wrote the ones it shares with them (the
        // gathered or source words never lie in the destination row).
        const __m128i last = n >= 4 ? four(sse::Load(d + n - 4), sse::Load(q + n - 4)) : zero;
#endif
#if GV_BLIT_AVX2
        if (n >= 32 && HasAvx2())
            i = NearestWhite32Avx2(d, q, n);
#endif
#if defined(__SSE2__)
        for (; i + 4 <= n; i += 4)
            sse::Store(d + i, four(sse::Load(d + i), sse::Load(q + i)));
        if (n >= 4) {
            if (i < n)
                sse::Store(d + n - 4, last);
            return;
        }
#endif
        for (; i < n; ++i)
            d[i] = Pixel(d[i], q[i]);
    }
    // Row over h rows: the destination's rows pitch bytes apart, the source's qStride words.
    static void Rect(uint8_t* d, ptrdiff_t pitch, const uint32_t* q, ptrdiff_t qStride, int n, int h)
    {
#if GV_BLIT_AVX2
        if (n >= 8 && HasAvx2()) {
            NearestWhite32RectAvx2(d, pitch, q, qStride, n, h);
            return;
        }
#endif
        for (int y = 0; y < h; ++y)
            NearestWhite32{}.Row(reinterpret_cast<uint32_t*>(d + y * pitch), q + y * qStride, n);
    }
};

struct NearestColour {
    uint32_t m[3], k[3], a;
    uint32_t Pixel(uint32_t d, uint32_t q) const
    {
        const uint32_t s = A(q) * a / 255;
        if (s == 0)
            return d;
        const uint32_t f = 256 - s;
        uint32_t v = 0;
        for (int c = 0; c < 3; c++)
            v += (((d & m[c]) * f + (q & m[c]) * k[c]) >> 8) & m[c];
        return v;
    }
};

template <class Add>
struct NearestAdd {
    Add add;
    uint32_t Pixel(uint32_t d, uint32_t q) const { return q == 0 ? d : add.Blend(d, q); }
};

// ---- rotated bilinear ----

// The four samples of one destination pixel: straight ARGB values and their bilinear
// factors (top-left, top-right, bottom-left, bottom-right).
struct Samples {
    uint32_t p[4];
    uint32_t b[4];
};

struct Sums {
    uint32_t W = 0, SRB = 0, SG = 0, SR8 = 0, SB8 = 0;
};

inline Sums Weigh(const Samples& s, uint32_t alpha = 256)
{
    Sums r;
    for (int i = 0; i < 4; i++) {
        uint32_t w = (A(s.p[i]) * s.b[i]) >> 16;
        if (alpha != 256)
            w = (w * alpha) >> 8;
        r.W += w;
        r.SRB += (s.p[i] & 0x00FF00FF) * w;
        r.SG += (s.p[i] & 0x0000FF00) * w;
        r.SR8 += (s.p[i] & 0x00FF0000) * w;
        r.SB8 += (s.p[i] & 0xFF) * w;
    }
    return r;
}

inline uint32_t Fade(uint32_t d, uint32_t m, uint32_t W) { return ((d & m) * (256 - W)) >> 8 & m; }

// White on 5-6-5 / 5-5-5 in the spread form.
template <class L>
struct RotWhitePacked {
    uint32_t Pixel(uint32_t d, const Samples& s) const
    {
        const Sums t = Weigh(s);
        const uint32_t C = ((t.SRB & 0xFF00FF00) | (t.SG & 0x00FF0000)) >> 8;
        const uint32_t r = ((L::S(d) * ((256 - t.W) >> 3)) >> 5 & L::K) + L::E(C);
        return Fold(r);
    }
    // What Pixel gives when all four samples are transparent (every sum 0).
    uint32_t Empty(uint32_t d) const { return Fold(L::S(d)); }
};

// White on 8-8-8 with the byte-pair trick.
struct RotWhite32 {
    uint32_t Pixel(uint32_t d, const Samples& s) const
    {
        const Sums t = Weigh(s);
        return ((((d & 0x00FF00FF) * (256 - t.W) + (t.SRB & 0xFF00FF00)) & 0xFF00FF00) |
                (((d & 0x0000FF00) * (256 - t.W) + (t.SG & 0xFFFF0000)) & 0x00FF0000)) >>
               8;
    }
    uint32_t Empty(uint32_t d) const { return d & 0x00FFFFFF; }
};

} // namespace Fw::blitpx
