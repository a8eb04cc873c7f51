#pragma once
// The edge walker and the per-pixel stages of the triangle fillers, shared by the filler
// table and the axis-aligned quad path, which must write the same bytes.
#include "graphics/swtri/FillerPixelOps.h"
#include "graphics/swtri/TriangleFillers.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace Fw::swtri {

enum class Dest { ARGB, RGB, R565, R555 };

// Offsets of the carried quantities inside FillerVertex, in carrying order.
constexpr int kFieldA = 2;
constexpr int kFieldR = 3;
constexpr int kFieldG = 4;
constexpr int kFieldB = 5;
constexpr int kFieldU = 6;
constexpr int kFieldV = 7;

inline int32_t Field(const FillerVertex& v, int index)
{
    switch (index) {
    case kFieldA: return v.a;
    case kFieldR: return v.r;
    case kFieldG: return v.g;
    case kFieldB: return v.b;
    case kFieldU: return v.u;
    default: return v.v;
    }
}

// The steps j in [begin, end) of 0 .. n - 1 at which x0 + j * step lies in [lo, hi).
struct StepRange {
    int64_t begin;
    int64_t end;
};

inline int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

inline StepRange LinearRange(int64_t x0, int64_t step, int64_t lo, int64_t hi, int64_t n)
{
    int64_t begin = 0, end = n;
    if (step == 0) {
        if (x0 < lo || x0 >= hi)
            end = 0;
    } else if (step > 0) {
        begin = std::max<int64_t>(0, -FloorDiv(x0 - lo, step));
        end = std::min<int64_t>(n, -FloorDiv(x0 - hi, step));
    } else {
        begin = std::max<int64_t>(0, FloorDiv(x0 - hi, -step) + 1);
        end = std::min<int64_t>(n, FloorDiv(x0 - lo, -step) + 1);
    }
    begin = std::min(begin, n);
    end = std::max(end, begin);
    return {begin, end};
}

// The set-up of one triangle as the edge walker takes it: its rows F .. E - 1 (the top half
// F .. Mr - 1), the long edge with the NC carried quantities along it, and the short edges,
// each at its half's first row. Every later row follows by wrapping 32-bit steps.
template <int NC>
struct TriangleRows {
    int32_t F = 0, Mr = 0, E = 0;
    bool longLeft = false;
    uint32_t xL = 0, sxL = 0;         // long edge at row F
    uint32_t xTop = 0, sxTop = 0;     // short edge of the top half at row F
    uint32_t xBottom = 0, sxBottom = 0; // short edge of the bottom half at row Mr
    uint32_t cL[NC > 0 ? NC : 1] = {};
    uint32_t scL[NC > 0 ? NC : 1] = {};
    uint32_t gc[NC > 0 ? NC : 1] = {};

    // False when the triangle covers no row or has no width.
    bool Set(const FillerVertex* vertices, const int* fields)
    {
        const FillerVertex* T = &vertices[0];
        const FillerVertex* M = &vertices[1];
        const FillerVertex* B = &vertices[2];
        if (T->y > M->y)
            std::swap(T, M);
        if (M->y > B->y)
            std::swap(M, B);
        if (T->y > M->y)
            std::swap(T, M);

        F = int32_t((int64_t(T->y) + 0xFFFF) >> 16);
        E = int32_t((int64_t(B->y) + 0xFFFF) >> 16);
        Mr = int32_t((int64_t(M->y) + 0xFFFF) >> 16);
        if (F == E)
            return false;

        const int32_t dyL = Wrap(int64_t(B->y) - T->y);
        const int64_t rL = Reciprocal(dyL);
        sxL = uint32_t(MulHigh32(Wrap(int64_t(B->x) - T->x), rL));
        const int32_t dyM = Wrap(int64_t(M->y) - T->y);
        const int32_t xM = Wrap(int64_t(T->x) + FixedMul(int32_t(sxL), dyM));
        if (xM == M->x)
            return false;
        longLeft = xM < M->x;

        const int32_t pT = Wrap((int64_t(F) << 16) - T->y);
        xL = uint32_t(Wrap(int64_t(T->x) + FixedMul(int32_t(sxL), pT)));
        if constexpr (NC > 0) {
            const int64_t rW = Reciprocal(Wrap(int64_t(M->x) - xM));
            for (int i = 0; i < NC; ++i) {
                const int f = fields[i];
                const int32_t tc = Field(*T, f);
                const int32_t s = MulHigh32(Wrap(int64_t(Field(*B, f)) - tc), rL);
                scL[i] = uint32_t(s);
                cL[i] = uint32_t(Wrap(int64_t(tc) + FixedMul(s, pT)));
                const int64_t dc = int64_t(Field(*M, f)) - int64_t(tc) - ((int64_t(s) * int64_t(dyM)) >> 16);
                gc[i] = uint32_t(MulHigh32(dc, rW));
            }
        }
        // A half with a row has vertices of different y, so its slope's divisor is not 0.
        if (Mr != F) {
            sxTop = uint32_t(Slope(Wrap(int64_t(M->x) - T->x), dyM));
            xTop = uint32_t(Wrap(int64_t(T->x) + FixedMul(int32_t(sxTop), pT)));
        }
        if (E != Mr) {
            const int32_t dyB = Wrap(int64_t(B->y) - M->y);
            sxBottom = uint32_t(Slope(Wrap(int64_t(B->x) - M->x), dyB));
            const int32_t pM = Wrap((int64_t(Mr) << 16) - M->y);
            xBottom = uint32_t(Wrap(int64_t(M->x) + FixedMul(int32_t(sxBottom), pM)));
        }
        return true;
    }
};

// One row's span of a triangle: columns [lo, hi) inside the clip, the carried quantities
// at column lo.
template <int NC>
struct RowSpan {
    int64_t lo = 0, hi = 0;
    uint32_t c[NC > 0 ? NC : 1];
};

// The span of a row from its two edge positions and the long edge's quantities there, as the
// walker takes it; false when the row draws nothing inside columns [cx0, cx1).
template <int NC>
SWTRI_ALWAYS_INLINE bool SpanOfRow(const TriangleRows<NC>& t, uint32_t xL, uint32_t xS, const uint32_t* cL,
                                   int64_t cx0, int64_t cx1, RowSpan<NC>& out)
{
    const uint32_t xl = t.longLeft ? xL : xS;
    const uint32_t xr = t.longLeft ? xS : xL;
    const uint32_t start = (xl + 0xFFFFu) & 0xFFFF0000u;
    const uint32_t end = (xr + 0xFFFFu) & 0xFFFF0000u;
    const int32_t count = int32_t(end - start) >> 16;
    if (count <= 0)
        return false;
    const int64_t col = int32_t(start) >> 16;
    out.lo = std::max(col, cx0);
    out.hi = std::min(col + count, cx1);
    if (out.lo >= out.hi)
        return false;
    const int32_t sub = int32_t(start - xL);
    const uint32_t skip = uint32_t(out.lo - col);
    for (int i = 0; i < NC; ++i)
        out.c[i] = cL[i] + uint32_t(FixedMul(int32_t(t.gc[i]), sub)) + skip * t.gc[i];
    return true;
}

// The edge walker. Stage supplies the pixel type, which quantities it carries
// (kCarried / kFields), an optional per-span adjustment and the per-pixel operation.
template <class Stage>
inline void WalkTriangle(const FillerVertex* vertices, void* destination, int32_t pitch, const FillerClip& clip,
                         const Stage stage)
{
    using Pixel = typename Stage::Pixel;
    constexpr int NC = Stage::kCarried;
    constexpr int P = int(sizeof(Pixel));

    if (destination == nullptr || clip.x0 > clip.x1 || clip.y0 > clip.y1)
        return;
    TriangleRows<NC> t;
    if (!t.Set(vertices, Stage::kFields))
        return;

    uint32_t xL = t.xL;
    uint32_t cL[NC > 0 ? NC : 1];
    for (int i = 0; i < NC; ++i)
        cL[i] = t.cL[i];

    // Rows step by the pitch rounded down to whole pixels.
    const int64_t rowStep = int64_t(pitch / P) * P;
    const int64_t cx0 = clip.x0;
    const int64_t cx1 = int64_t(clip.x1) + 1;

    uint32_t xS = 0;
    uint32_t sxS = 0;

    // Runs rows y .. y + n - 1 of one half, skipping (but stepping over) rows outside the clip.
    // Returns false once the walk has passed the clip's last row.
    auto runRows = [&](int32_t y, int32_t n) -> bool {
        int64_t first = y;
        const int64_t last = int64_t(y) + n; // exclusive
        if (first < clip.y0) {
            const uint32_t skip = uint32_t(std::min<int64_t>(int64_t(clip.y0) - first, n));
            xL += skip * t.sxL;
            xS += skip * sxS;
            for (int i = 0; i < NC; ++i)
                cL[i] += skip * t.scL[i];
            first += skip;
        }
        const int64_t stop = std::min<int64_t>(last, int64_t(clip.y1) + 1);
        auto* row = static_cast<unsigned char*>(destination) + first * rowStep;
        for (int64_t yy = first; yy < stop; ++yy, row += rowStep) {
            RowSpan<NC> span;
            if (SpanOfRow(t, xL, xS, cL, cx0, cx1, span)) {
                stage.BeginSpan(span.c);
                Pixel* p = reinterpret_cast<Pixel*>(row) + span.lo;
                // The next row's span lies just below this one; small triangles spend
                // much of their time waiting for those destination lines.
                if (yy + 1 < stop) {
                    const unsigned char* next = reinterpret_cast<const unsigned char*>(p) + rowStep;
                    __builtin_prefetch(next);
                    __builtin_prefetch(next + 64);
                    __builtin_prefetch(next + 128);
                }
                if constexpr (Stage::kSpans) {
                    stage.Span(p, span.hi - span.lo, span.c, t.gc);
                } else {
                    uint32_t* c = span.c;
                    for (int64_t k = span.hi - span.lo; k > 0; --k, ++p) {
                        stage.Plot(p, c);
                        for (int i = 0; i < NC; ++i)
                            c[i] += t.gc[i];
                    }
                }
            }
            xL += t.sxL;
            xS += sxS;
            for (int i = 0; i < NC; ++i)
                cL[i] += t.scL[i];
        }
        if (last > stop)
            return false;
        return true;
    };

    if (t.Mr != t.F) {
        sxS = t.sxTop;
        xS = t.xTop;
        if (!runRows(t.F, t.Mr - t.F))
            return;
    }
    if (t.E == t.Mr)
        return;
    sxS = t.sxBottom;
    xS = t.xBottom;
    runRows(t.Mr, t.E - t.Mr);
}

// Untextured stage: the source is the interpolated vertex colour a, r, g, b (8.16).
template <Dest D>
struct ColourStage {
    using Pixel = std::conditional_t<D == Dest::R565 || D == Dest::R555, uint16_t, uint32_t>;
    static constexpr int kCarried = 4;
    static constexpr int kFields[4] = {kFieldA, kFieldR, kFieldG, kFieldB};
    static constexpr bool kSpans = false;

    void BeginSpan(uint32_t*) const {}

    SWTRI_ALWAYS_INLINE void Plot(Pixel* p, const uint32_t* c) const
    {
        const uint32_t a = c[0], r = c[1], g = c[2], b = c[3];
        // An alpha stepped slightly below zero next to a transparent vertex draws nothing.
        if (int32_t(a) < 0 || a <= 0x80000u)
            return;
        if (a > 0xF00000u) {
            if constexpr (D == Dest::ARGB || D == Dest::RGB)
                *p = 0xFF000000u | (r & 0xFF0000u) | ((g >> 8) & 0xFF00u) | ((b >> 16) & 0xFFu);
            else if constexpr (D == Dest::R565)
                *p = Pixel(((r >> 8) & 0xF800u) | ((g >> 13) & 0x07E0u) | ((b >> 19) & 0x001Fu));
            else
                *p = Pixel(((r >> 9) & 0x7C00u) | ((g >> 14) & 0x03E0u) | ((b >> 19) & 0x001Fu));
            return;
        }
        const uint32_t A = a >> 16;
        if constexpr (D == Dest::ARGB) {
            *p = Blend8888(*p, A,
                           (((r * A) >> 8) & 0xFF0000u) | ((((g >> 8) * A) >> 8) & 0xFF00u) |
                               ((((b >> 16) * A) >> 8) & 0xFFu));
        } else if constexpr (D == Dest::RGB) {
            const uint32_t src = (r & 0xFF0000u) | ((g >> 8) & 0xFF00u) | ((b >> 16) & 0xFFu);
            *p = Blend888(*p, Premultiply(src, A), A);
        } else {
            const uint32_t rb = ((((r & 0xFF0000u) | (b >> 16)) * A) >> 8) & 0xFF00FFu;
            if constexpr (D == Dest::R565) {
                const uint32_t s = ((rb >> 8) & 0xF800u) | ((((g & 0xFF0000u) * A) >> 21) & 0x07E0u) |
                                   ((rb >> 3) & 0x001Fu);
                *p = Blend565(*p, s, A);
            } else {
                const uint32_t s = ((rb >> 9) & 0x7C00u) | ((((g & 0xFF0000u) * A) >> 22) & 0x03E0u) |
                                   ((rb >> 3) & 0x001Fu);
                *p = Blend555(*p, s, A);
            }
        }
    }
};

// Textured stage: fetch, modulation and the store of the destination format.
template <Dest D, bool Blended, bool VertexColours, bool Tinted, bool Bilinear>
struct TextureStage {
    using Pixel = std::conditional_t<D == Dest::R565 || D == Dest::R555, uint16_t, uint32_t>;
    static constexpr int kCarried = VertexColours ? 6 : 2;
    static constexpr int kFields[6] = {kFieldU, kFieldV, kFieldA, kFieldR, kFieldG, kFieldB};
    static constexpr bool kModulated = VertexColours || Tinted;
    static constexpr bool kSpans = !Bilinear && !VertexColours;
    // Formats and flags whose store Shade4 does four pixels at a time (every one: ARGB blends
    // go four at a time over opaque pixels, the others take Shade's own store).
    static constexpr bool kVectorStore = true;
    static constexpr Dest kDest = D;
    static constexpr bool kBlended = Blended;
    static constexpr bool kTinted = Tinted;

    const uint32_t* texels;
    uint32_t width;
    uint32_t count;
    uint32_t ta, tr, tg, tb;
    bool vectorTint = true; // every tint factor is a byte, where the lane products are exact
#if defined(__SSE2__)
    __m128i tintLanes; // blue, green, red, 0 for two pixels
#endif

    // The bilinear fetch's half-texel shift is made once per span.
    SWTRI_ALWAYS_INLINE void BeginSpan(uint32_t* c) const
    {
        if constexpr (Bilinear) {
            c[0] -= 0x8000u;
            c[1] -= 0x8000u;
        }
    }

    SWTRI_ALWAYS_INLINE void Plot(Pixel* p, const uint32_t* c) const
    {
#if defined(__SSE2__)
        if constexpr (Bilinear && kModulated) {
            PlotFilteredModulated(p, c);
            return;
        }
#endif
        const uint32_t s = Bilinear ? FetchTexelBilinearShifted(texels, width, count, c[0], c[1])
                                    : FetchTexelPoint(texels, width, count, c[0], c[1]);
        Shade(p, s, c);
    }

    // Everything after the fetch: draw test, modulation and store of one texel.
    SWTRI_ALWAYS_INLINE void Shade(Pixel* p, uint32_t s, const uint32_t* c) const
    {
        const uint32_t alphaS = Blended ? (s >> 24) : 255u;
        if constexpr (Blended) {
            if (alphaS <= 8)
                return;
        }
        uint32_t colour, A;
        if constexpr (!kModulated) {
            colour = s & 0xFFFFFFu;
            A = alphaS;
            if constexpr (!Blended) {
                Store(p, colour, 255u);
                return;
            }
        } else {
            uint32_t ka, kr, kg, kb;
            Factors(c, ka, kr, kg, kb);
            colour = ModulateRgb(s, kr, kg, kb);
            if constexpr (Bilinear)
                colour = ModulateRgb(colour, ka, ka, ka);
            A = (alphaS * ka) >> 8;
        }
        Store(p, colour, A);
    }

    // Point-sampled spans without vertex colours. Where the texel row stays the same along a
    // run of pixels and every texel of the run lies inside the texture, the texels are read
    // straight from the row (and shaded four at a time where the format allows); the other
    // pixels take Plot. The run boundaries are worked out from the same wrapping 32-bit steps
    // Plot would take, so both give the same bytes.
    void Span(Pixel* p, int64_t n, const uint32_t* c, const uint32_t* g) const
    {
        const int64_t gu = int32_t(g[0]), gv = int32_t(g[1]);
        const int64_t u0 = c[0], v0 = c[1];
        auto plot = [&](int64_t j) {
            const uint32_t cj[2] = {uint32_t(u0 + j * gu), uint32_t(v0 + j * gv)};
            Plot(p + j, cj);
        };
        // A span that crosses texel rows every few pixels (a rotation) gains nothing from runs.
        if (n < 8 || ((gv < 0 ? -gv : gv) * n >> 16) > n / 8) {
            for (int64_t j = 0; j < n; ++j)
                plot(j);
            return;
        }
        constexpr int64_t kWrap = int64_t(1) << 32;
        int64_t k = 0;
        while (k < n) {
            const int64_t V = v0 + k * gv;
            const int64_t U = u0 + k * gu;
            if (V < 0 || V >= kWrap) {
                plot(k++);
                continue;
            }
            const int64_t row = V >> 16;
            const int64_t m = k + LinearRange(V, gv, row << 16, (row + 1) << 16, n - k).end;
            StepRange inside{0, 0};
            const uint64_t rowBase = uint64_t(row) * width;
            if (rowBase < count)
                inside = LinearRange(U, gu, 0, std::min<int64_t>(int64_t(count - rowBase) << 16, kWrap), m - k);
            for (int64_t j = k; j < k + inside.begin; ++j)
                plot(j);
            if (inside.end > inside.begin)
                RunInside(p + k + inside.begin, texels + rowBase, U + inside.begin * gu, gu,
                          inside.end - inside.begin);
            for (int64_t j = k + std::max(inside.begin, inside.end); j < m; ++j)
                plot(j);
            k = m;
        }
    }

    // n pixels whose texels are row[(u + j * gu) >> 16], all inside the texture and without
    // wrapping. A step that is one texel up to rounding (an unscaled draw) still reads
    // consecutive texels for long pieces, between which the column repeats or skips one.
    SWTRI_ALWAYS_INLINE void RunInside(Pixel* p, const uint32_t* row, int64_t u, int64_t gu, int64_t n) const
    {
        const int64_t e = gu - 0x10000;
        if (((e < 0 ? -e : e) * n >> 16) > n / 16) {
            Run<false>(p, row, uint32_t(u), uint32_t(gu), n);
            return;
        }
        for (int64_t t = 0; t < n;) {
            const int64_t ut = u + t * gu;
            const int64_t piece = LinearRange(ut & 0xFFFF, e, 0, 0x10000, n - t).end;
            Run<true>(p + t, row, uint32_t(ut), 0x10000u, piece);
            t += piece;
        }
    }

    // Contiguous when gu is one texel.
    template <bool Contiguous>
    SWTRI_ALWAYS_INLINE void Run(Pixel* p, const uint32_t* row, uint32_t u, uint32_t gu, int64_t n) const
    {
        int64_t j = 0;
#if defined(__SSE2__)
        if constexpr (kVectorStore) {
            if (vectorTint) {
                for (; j + 4 <= n; j += 4) {
                    __m128i s;
                    if constexpr (Contiguous) {
                        s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + (u >> 16) + j));
                    } else {
                        const uint32_t uj = u + uint32_t(j) * gu;
                        s = _mm_set_epi32(int(row[(uj + 3 * gu) >> 16]), int(row[(uj + 2 * gu) >> 16]),
                                          int(row[(uj + gu) >> 16]), int(row[uj >> 16]));
                    }
                    Shade4(p + j, s);
                }
            }
        }
#endif
        for (; j < n; ++j)
            Shade(p + j, Contiguous ? row[(u >> 16) + j] : row[(u + uint32_t(j) * gu) >> 16], nullptr);
    }

#if defined(__SSE2__)
    // The terms of four texels as Shade works them out: the (tinted) colour, its weight A,
    // the lanes stored opaque (A of 240 and more) and the lanes left alone (blended texels of
    // alpha 8 and less).
    SWTRI_ALWAYS_INLINE void Terms4(__m128i s, __m128i& colour, __m128i& A, __m128i& opaque, __m128i& keep) const
    {
        const __m128i ff = _mm_set1_epi32(int(0xFF000000u));
        const __m128i zero = _mm_setzero_si128();
        const __m128i alpha = _mm_srli_epi32(s, 24);
        colour = _mm_andnot_si128(ff, s);
        A = Blended ? alpha : _mm_set1_epi32(255);
        if constexpr (Tinted) {
            const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(colour, zero), tintLanes), 8);
            const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(colour, zero), tintLanes), 8);
            colour = _mm_packus_epi16(lo, hi);
            A = Blended ? _mm_srli_epi32(_mm_mullo_epi16(alpha, _mm_set1_epi32(int(ta))), 8)
                        : _mm_set1_epi32(int((255u * ta) >> 8));
        }
        opaque = _mm_cmpgt_epi32(A, _mm_set1_epi32(239));
        keep = Blended ? _mm_cmplt_epi32(alpha, _mm_set1_epi32(9)) : zero;
    }

    // Each channel of the colour scaled by its lane's A: floor(c * A / 256).
    static SWTRI_ALWAYS_INLINE __m128i Weighted4(__m128i colour, __m128i A)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i A16 = _mm_or_si128(A, _mm_slli_epi32(A, 16));
        const __m128i aLo = _mm_unpacklo_epi32(A16, A16), aHi = _mm_unpackhi_epi32(A16, A16);
        return _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(colour, zero), aLo), 8),
                                _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(colour, zero), aHi), 8));
    }

    // 0x00RRGGBB lanes packed to the 16-bit layout (still one per 32-bit lane).
    static SWTRI_ALWAYS_INLINE __m128i Pack4(__m128i c)
    {
        if constexpr (D == Dest::R565)
            return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(c, 8), _mm_set1_epi32(0xF800)),
                                             _mm_and_si128(_mm_srli_epi32(c, 5), _mm_set1_epi32(0x07E0))),
                                _mm_and_si128(_mm_srli_epi32(c, 3), _mm_set1_epi32(0x001F)));
        else
            return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(c, 9), _mm_set1_epi32(0x7C00)),
                                             _mm_and_si128(_mm_srli_epi32(c, 6), _mm_set1_epi32(0x03E0))),
                                _mm_and_si128(_mm_srli_epi32(c, 3), _mm_set1_epi32(0x001F)));
    }

    // Four 16-bit pixels, lane for lane what Store writes: the kept part of each channel is
    // floor(c * ((255 - A) >> 3) / 32) (the mask form's products, taken apart since no
    // channel's product reaches the next), the source term added to the packed pixel.
    SWTRI_ALWAYS_INLINE void Shade4Packed(Pixel* p, __m128i s) const
    {
        __m128i colour, A, opaque, keep;
        Terms4(s, colour, A, opaque, keep);
        __m128i out = Pack4(colour);
        if (_mm_movemask_epi8(opaque) != 0xFFFF) {
            if (Blended && _mm_movemask_epi8(keep) == 0xFFFF)
                return;
            const __m128i zero = _mm_setzero_si128();
            const __m128i d = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
            const __m128i k = _mm_srli_epi32(_mm_sub_epi32(_mm_set1_epi32(255), A), 3);
            constexpr int kRed = D == Dest::R565 ? 11 : 10;
            const __m128i r = _mm_and_si128(_mm_srli_epi32(d, kRed), _mm_set1_epi32(31));
            const __m128i g = _mm_and_si128(_mm_srli_epi32(d, 5), _mm_set1_epi32(D == Dest::R565 ? 63 : 31));
            const __m128i b = _mm_and_si128(d, _mm_set1_epi32(31));
            // The lanes' high halves are 0, so 16-bit products are the 32-bit ones.
            const __m128i kept = _mm_or_si128(
                _mm_or_si128(_mm_slli_epi32(_mm_srli_epi32(_mm_mullo_epi16(r, k), 5), kRed),
                             _mm_slli_epi32(_mm_srli_epi32(_mm_mullo_epi16(g, k), 5), 5)),
                _mm_srli_epi32(_mm_mullo_epi16(b, k), 5));
            const __m128i blended =
                _mm_and_si128(_mm_add_epi32(kept, Pack4(Weighted4(colour, A))), _mm_set1_epi32(0xFFFF));
            out = _mm_or_si128(_mm_and_si128(opaque, out), _mm_andnot_si128(opaque, blended));
            out = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, out));
        }
        // Lanes below 2^16 to 16 bits: shifted into the signed range for the saturating pack.
        const __m128i bias = _mm_set1_epi32(0x8000);
        out = _mm_packs_epi32(_mm_sub_epi32(out, bias), _mm_sub_epi32(out, bias));
        out = _mm_xor_si128(out, _mm_set1_epi16(short(0x8000)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), out);
    }

    // Four 32-bit pixels, lane for lane what Shade stores. Onto ARGB only where every blended
    // lane has a weight above 0 over an opaque pixel; four with another take Shade.
    SWTRI_ALWAYS_INLINE void Shade4OverOpaque(Pixel* p, __m128i s) const
    {
        const __m128i ff = _mm_set1_epi32(int(0xFF000000u));
        auto* dst = reinterpret_cast<__m128i*>(p);
        __m128i colour, A, opaque, keep;
        Terms4(s, colour, A, opaque, keep);
        const __m128i opaqueValue = _mm_or_si128(colour, ff);
        if (_mm_movemask_epi8(opaque) == 0xFFFF) {
            _mm_storeu_si128(dst, opaqueValue);
            return;
        }
        if (Blended && _mm_movemask_epi8(keep) == 0xFFFF)
            return;
        const __m128i d = _mm_loadu_si128(dst);
        if constexpr (D == Dest::ARGB) {
            const __m128i blendLanes = _mm_andnot_si128(_mm_or_si128(opaque, keep), _mm_set1_epi32(-1));
            const __m128i odd = _mm_or_si128(_mm_cmpeq_epi32(A, _mm_setzero_si128()),
                                             _mm_xor_si128(_mm_cmpeq_epi32(_mm_and_si128(d, ff), ff), _mm_set1_epi32(-1)));
            if (_mm_movemask_epi8(_mm_and_si128(blendLanes, odd)) != 0) {
                alignas(16) uint32_t texel[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(texel), s);
                for (int k = 0; k < 4; ++k)
                    Shade(p + k, texel[k], nullptr);
                return;
            }
        }
        __m128i out = D == Dest::ARGB ? BlendOntoOpaqueArgb4(colour, A, d) : BlendOntoRgb4(colour, A, d);
        out = _mm_or_si128(_mm_and_si128(opaque, opaqueValue), _mm_andnot_si128(opaque, out));
        out = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, out));
        _mm_storeu_si128(dst, out);
    }

    // Four pixels at once, lane for lane what Shade stores.
    SWTRI_ALWAYS_INLINE void Shade4(Pixel* p, __m128i s) const
    {
        if constexpr (D == Dest::R565 || D == Dest::R555) {
            Shade4Packed(p, s);
            return;
        } else if constexpr (Blended || Tinted) {
            Shade4OverOpaque(p, s);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(s, _mm_set1_epi32(int(0xFF000000u))));
        }
    }
#endif

    SWTRI_ALWAYS_INLINE void Factors(const uint32_t* c, uint32_t& ka, uint32_t& kr, uint32_t& kg, uint32_t& kb) const
    {
        if constexpr (VertexColours && Tinted) {
            ka = (c[2] * ta) >> 24;
            kr = (c[3] * tr) >> 24;
            kg = (c[4] * tg) >> 24;
            kb = (c[5] * tb) >> 24;
        } else if constexpr (VertexColours) {
            ka = c[2] >> 16;
            kr = c[3] >> 16;
            kg = c[4] >> 16;
            kb = c[5] >> 16;
        } else {
            ka = ta;
            kr = tr;
            kg = tg;
            kb = tb;
        }
    }

#if defined(__SSE2__)
    // The filtered channels stay in 16-bit lanes through both modulations while every factor
    // is a byte, where the lane products are exact; other factors take the word path.
    SWTRI_ALWAYS_INLINE void PlotFilteredModulated(Pixel* p, const uint32_t* c) const
    {
        const __m128i lanes = FetchTexelBilinearLanes(texels, width, count, c[0], c[1]);
        const uint32_t alphaS = Blended ? uint32_t(_mm_extract_epi16(lanes, 3)) : 255u;
        if constexpr (Blended) {
            if (alphaS <= 8)
                return;
        }
        uint32_t ka, kr, kg, kb;
        Factors(c, ka, kr, kg, kb);
        uint32_t colour;
        if ((ka | kr | kg | kb) <= 255u) {
            __m128i m = _mm_mullo_epi16(lanes, _mm_set_epi16(0, 0, 0, 0, 0, short(kr), short(kg), short(kb)));
            m = _mm_srli_epi16(m, 8);
            m = _mm_srli_epi16(_mm_mullo_epi16(m, _mm_set1_epi16(short(ka))), 8);
            colour = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(m, m)));
        } else {
            const uint32_t s = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
            colour = ModulateRgb(ModulateRgb(s, kr, kg, kb), ka, ka, ka);
        }
        Store(p, colour, (alphaS * ka) >> 8);
    }
#endif

    SWTRI_ALWAYS_INLINE void Store(Pixel* p, uint32_t colour, uint32_t A) const
    {
        if (A >= 240u) {
            if constexpr (D == Dest::ARGB || D == Dest::RGB)
                *p = 0xFF000000u | colour;
            else if constexpr (D == Dest::R565)
                *p = Pixel(Pack565(colour));
            else
                *p = Pixel(Pack555(colour));
            return;
        }
        // The filtered colour comes weighted by the texels' alphas already.
        if constexpr (D == Dest::ARGB) {
            *p = Blend8888(*p, A, Bilinear ? colour : ModulateRgb(colour, A, A, A));
        } else if constexpr (D == Dest::RGB) {
            *p = Blend888(*p, Bilinear ? colour : Premultiply(colour, A), A);
        } else if constexpr (D == Dest::R565) {
            *p = Blend565(*p, Pack565(Bilinear ? colour : Premultiply(colour, A)), A);
        } else {
            *p = Blend555(*p, Pack555(Bilinear ? colour : Premultiply(colour, A)), A);
        }
    }
};

// The stage of a textured filler, with the texture's fields and the draw colour loaded once.
template <Dest D, bool Blended, bool VertexColours, bool Tinted, bool Bilinear>
TextureStage<D, Blended, VertexColours, Tinted, Bilinear> MakeTextureStage(const FillerTexture& texture,
                                                                           const FillerTint* tint)
{
    TextureStage<D, Blended, VertexColours, Tinted, Bilinear> stage{};
    stage.texels = texture.pixels;
    stage.width = uint32_t(texture.width);
    stage.count = texture.pixels != nullptr && texture.texelCount > 0 ? uint32_t(texture.texelCount) : 0u;
    if constexpr (Tinted) {
        stage.ta = uint32_t(tint->alpha);
        stage.tr = uint32_t(tint->red);
        stage.tg = uint32_t(tint->green);
        stage.tb = uint32_t(tint->blue);
        stage.vectorTint = (stage.ta | stage.tr | stage.tg | stage.tb) <= 255u;
#if defined(__SSE2__)
        stage.tintLanes = _mm_set_epi16(0, short(stage.tr), short(stage.tg), short(stage.tb), 0, short(stage.tr),
                                        short(stage.tg), short(stage.tb));
#endif
    }
    return stage;
}

} // namespace Fw::swtri
