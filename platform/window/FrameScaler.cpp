/*
 * Scales 32-bit or 16-bit frames to 32-bit output by blending two source pixels across and two
 * rows down, with weights in 1/256. WindowPicture::Present places the picture, paints the bars and
 * passes the changed rows to ScaleRows. There Prepare builds the tap tables for the current sizes,
 * FilteredRow scales source rows across into two cached slots, and MixRows blends the two down
 * into the output. The vector forms do the same arithmetic as Mix, so the processor in use does
 * not change the picture. Tables and cached rows are members, so one scaler serves one call at a
 * time.
 */
#include "platform/window/FrameScaler.h"

#include "platform/window/Letterbox.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// This says only that the AVX code is compiled in. Those functions carry their own target
// attribute, so the rest of the program still runs on processors without AVX, and HasAvx2 and
// HasAvx512 choose at run time.
#define GV_SCALER_AVX2 1
#include <immintrin.h>
#else
#define GV_SCALER_AVX2 0
#endif

namespace platform {

namespace {

// Repeats the top bits of each channel in the low bits so that full scale stays full scale: red 31
// becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132. Green has six bits, so 63 becomes 252 | 3 =
// 255. The top byte of the result is 0.
uint32_t Widen565(uint32_t p)
{
    const uint32_t r = p >> 11 & 31, g = p >> 5 & 63, b = p & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

uint32_t Widen555(uint32_t p)
{
    // Bit 15 is masked away, so it has no effect on the colour.
    const uint32_t r = p >> 10 & 31, g = p >> 5 & 31, b = p & 31;
    return (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
}

uint32_t SourcePixel(const FrameView& f, int x, int y)
{
    const auto* row = static_cast<const uint8_t*>(f.pixels) + size_t(y) * size_t(f.pitch);
    if (f.format == FrameView::Format::Xrgb8888) {
        uint32_t p;
        // Copying the bytes puts no alignment demand on the frame's pixels or pitch.
        std::memcpy(&p, row + size_t(x) * 4, 4);
        return p;
    }
    uint16_t p;
    std::memcpy(&p, row + size_t(x) * 2, 2);
    return f.format == FrameView::Format::Rgb565 ? Widen565(p) : Widen555(p);
}

// Two taps of each of the four bytes: (a * (256 - w) + b * w + 128) >> 8.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t w)
{
    // With a = 100, b = 200 and w = 64 a byte becomes (19200 + 12800 + 128) >> 8 = 125. At w = 0
    // the result is exactly a. The largest sum, 255 * 256 + 128 = 65408, fits 16 unsigned bits,
    // which is what lets the vector forms work in 16-bit lanes.
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const uint32_t ca = a >> s & 255, cb = b >> s & 255;
        out |= ((ca * (256 - w) + cb * w + 128) >> 8) << s;
    }
    return out;
}

#if defined(__SSE2__)
// Blends rows a and b with weight w of b, four pixels at a time.
void MixRowsSse2(const uint32_t* a, const uint32_t* b, uint32_t* out, int n, uint32_t w)
{
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    // Products may pass 32767, but the low 16 bits are the same for signed and unsigned factors.
    // The shift after the sum must therefore be the logical one, or large sums would turn
    // negative.
    const __m128i wa = _mm_set1_epi16(int16_t(256 - w)), wb = _mm_set1_epi16(int16_t(w));
    int i = 0;
    // The output is not read again here: written past the caches once it is aligned.
    for (; i < n && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0; ++i)
        out[i] = Mix(a[i], b[i], w);
    // Unpacking widens pixels 0 and 1 into lo and 2 and 3 into hi; the final pack narrows them
    // back in the same order. The streaming store faults on an address that is not 16-byte
    // aligned, hence the single pixels before this loop.
    for (; i + 4 <= n; i += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                                                       _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb)),
                                         half);
        const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                                                       _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb)),
                                         half);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
    }
    for (; i < n; ++i)
        out[i] = Mix(a[i], b[i], w);
}

// A filtered row copied out as it is (an output row on a source row).
void CopyRowSse2(const uint32_t* a, uint32_t* out, int n)
{
    int i = 0;
    // Single pixels up to a 16-byte boundary: an output address ending in 8 takes two of them
    // before streaming can begin.
    for (; i < n && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0; ++i)
        out[i] = a[i];
    for (; i + 4 <= n; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)));
    for (; i < n; ++i)
        out[i] = a[i];
}
#endif

#if GV_SCALER_AVX2
// The SSE2 blend eight pixels at a time. It must be called only after HasAvx2 has said yes, since
// the instructions fault elsewhere.
__attribute__((target("avx2"))) void MixRowsAvx2(const uint32_t* a, const uint32_t* b, uint32_t* out, int n,
                                                 uint32_t w)
{
    const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi16(128);
    const __m256i wa = _mm256_set1_epi16(int16_t(256 - w)), wb = _mm256_set1_epi16(int16_t(w));
    int i = 0;
    // The 256-bit streaming store needs 32-byte alignment.
    for (; i < n && (reinterpret_cast<uintptr_t>(out + i) & 31) != 0; ++i)
        out[i] = Mix(a[i], b[i], w);
    for (; i + 8 <= n; i += 8) {
        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i lo =
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(pa, zero), wa),
                                              _mm256_mullo_epi16(_mm256_unpacklo_epi8(pb, zero), wb)),
                             half);
        const __m256i hi =
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(pa, zero), wa),
                                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(pb, zero), wb)),
                             half);
        // Unpack and pack both work within each 128-bit half, so their reordering cancels out and
        // no permute is needed to restore the pixel order.
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8)));
    }
    for (; i < n; ++i)
        out[i] = Mix(a[i], b[i], w);
}
#endif

#if GV_SCALER_AVX2
// Eight output pixels of a source row whose taps lie within eight consecutive source pixels
// (enlarging): both taps come from one load, picked lane by lane.
__attribute__((target("avx2"))) void FilterGroupsAvx2(const uint32_t* src, uint32_t* out, const int32_t* base,
                                                      const int32_t* pick, const int16_t* weights, int groups)
{
    // For group g, base gives the first source pixel to load and pick the position of each
    // column's left tap within that load; the right tap is one further. Prepare admits only groups
    // where pick + 1 stays at 7 or below, as the permute uses just the low three bits of an index
    // and would wrap round to pixel 0.
    const __m256i half = _mm256_set1_epi16(128), zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
    for (int g = 0; g < groups; ++g) {
        const uint32_t* at = src + base[g];
        const __m256i idx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pick + 8 * g));
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i a = _mm256_permutevar8x32_epi32(v, idx);
        const __m256i b = _mm256_permutevar8x32_epi32(v, _mm256_add_epi32(idx, one));
        // Each group has 64 weights in four vectors: left then right taps for the low unpacked
        // bytes, then left and right for the high ones. The order must match the one makeGroups
        // writes.
        const auto* w = reinterpret_cast<const __m256i*>(weights + 64 * g);
        const __m256i lo = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_loadu_si256(w)),
                             _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), _mm256_loadu_si256(w + 1))),
            half);
        const __m256i hi = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_loadu_si256(w + 2)),
                             _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), _mm256_loadu_si256(w + 3))),
            half);
        // The row goes into a cached buffer that MixRows reads back soon, possibly for several
        // output rows, so it is stored normally. The unaligned form is needed because the vector's
        // storage has no promised 32-byte alignment.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * g),
                            _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8)));
    }
}
#endif

#if GV_SCALER_AVX2
// The AVX2 blend sixteen lanes at a time, where the processor has 512-bit byte and word
// operations.
__attribute__((target("avx512f,avx512bw"))) void MixRowsAvx512(const uint32_t* a, const uint32_t* b, uint32_t* out,
                                                               int n, uint32_t w)
{
    const __m512i zero = _mm512_setzero_si512(), half = _mm512_set1_epi16(128);
    const __m512i wa = _mm512_set1_epi16(int16_t(256 - w)), wb = _mm512_set1_epi16(int16_t(w));
    int i = 0;
    // Up to 15 single pixels bring the output to the 64-byte boundary that the 512-bit streaming
    // store requires.
    for (; i < n && (reinterpret_cast<uintptr_t>(out + i) & 63) != 0; ++i)
        out[i] = Mix(a[i], b[i], w);
    for (; i + 16 <= n; i += 16) {
        const __m512i pa = _mm512_loadu_si512(a + i);
        const __m512i pb = _mm512_loadu_si512(b + i);
        const __m512i lo = _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(pa, zero), wa),
                                                             _mm512_mullo_epi16(_mm512_unpacklo_epi8(pb, zero), wb)),
                                            half);
        const __m512i hi = _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(pa, zero), wa),
                                                             _mm512_mullo_epi16(_mm512_unpackhi_epi8(pb, zero), wb)),
                                            half);
        _mm512_stream_si512(reinterpret_cast<__m512i*>(out + i),
                            _mm512_packus_epi16(_mm512_srli_epi16(lo, 8), _mm512_srli_epi16(hi, 8)));
    }
    for (; i < n; ++i)
        out[i] = Mix(a[i], b[i], w);
}

// FilterGroupsAvx2 sixteen columns at a time.
__attribute__((target("avx512f,avx512bw"))) void FilterGroupsAvx512(const uint32_t* src, uint32_t* out,
                                                                    const int32_t* base, const int32_t* pick,
                                                                    const int16_t* weights, int groups)
{
    const __m512i half = _mm512_set1_epi16(128), zero = _mm512_setzero_si512(), one = _mm512_set1_epi32(1);
    for (int g = 0; g < groups; ++g) {
        const uint32_t* at = src + base[g];
        const __m512i idx = _mm512_loadu_si512(pick + 16 * g);
        const __m512i v = _mm512_loadu_si512(at);
        // A mask of sixteen ones keeps every lane, so this is a plain permute of the loaded
        // pixels.
        const __m512i a = _mm512_maskz_permutexvar_epi32(0xFFFF, idx, v);
        const __m512i b = _mm512_maskz_permutexvar_epi32(0xFFFF, _mm512_add_epi32(idx, one), v);
        // The four weight vectors hold 32 values each, so a group takes 128.
        const int16_t* w = weights + 128 * g;
        const __m512i lo = _mm512_add_epi16(
            _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(a, zero), _mm512_loadu_si512(w)),
                             _mm512_mullo_epi16(_mm512_unpacklo_epi8(b, zero), _mm512_loadu_si512(w + 32))),
            half);
        const __m512i hi = _mm512_add_epi16(
            _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(a, zero), _mm512_loadu_si512(w + 64)),
                             _mm512_mullo_epi16(_mm512_unpackhi_epi8(b, zero), _mm512_loadu_si512(w + 96))),
            half);
        _mm512_storeu_si512(out + 16 * g, _mm512_packus_epi16(_mm512_srli_epi16(lo, 8), _mm512_srli_epi16(hi, 8)));
    }
}

bool HasAvx512()
{
    // Both features are required because the functions are compiled for both. The answer is kept
    // after the first call.
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return has;
}
#endif

bool HasAvx2()
{
#if GV_SCALER_AVX2
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

void MixRows(const uint32_t* a, const uint32_t* b, uint32_t* out, int n, uint32_t w)
{
    // Weight 0 means the output row falls on a source row, so b is not read and the filtered row
    // is copied. Otherwise the widest form the processor has is used.
    if (w == 0) {
#if defined(__SSE2__)
        CopyRowSse2(a, out, n);
#else
        std::memcpy(out, a, size_t(n) * 4);
#endif
        return;
    }
#if GV_SCALER_AVX2
    if (HasAvx512()) {
        MixRowsAvx512(a, b, out, n, w);
        return;
    }
    if (HasAvx2()) {
        MixRowsAvx2(a, b, out, n, w);
        return;
    }
#endif
#if defined(__SSE2__)
    MixRowsSse2(a, b, out, n, w);
#else
    for (int i = 0; i < n; ++i)
        out[i] = Mix(a[i], b[i], w);
#endif
}

} // namespace

// Gives the left or upper source pixel and the weight of its neighbour. Going from 2 to 4 pixels,
// outputs 0 to 3 have p = -64, 64, 192 and 320, giving {0, 0}, {0, 64}, {0, 192} and {1, 0}. With
// equal sizes p is 256 * i, so every weight is 0 and the picture is copied exactly.
FrameScaler::Tap FrameScaler::TapOf(int i, int from, int to)
{
    // The centre of output pixel i on the source, in 1/256 pixels: ((i + 0.5) * from / to - 0.5).
    const int64_t p = ((2 * int64_t(i) + 1) * from - to) * 256 / (2 * int64_t(to));
    if (p <= 0)
        return {0, 0};
    const int first = int(p >> 8);
    // Positions at or past the last pixel's centre take that pixel alone. So a nonzero weight
    // guarantees that first + 1 is inside the source, and the row and column loops rely on this.
    if (first >= from - 1)
        return {from - 1, 0};
    return {first, uint16_t(p & 255)};
}

// Works out one output pixel directly, without tables or cached rows. It blends across and then
// down, rounding after each step as ScaleRows does, so the two agree bit for bit. The neighbours
// are clamped because they are fetched even when their weight is 0.
uint32_t FrameScaler::ReferencePixel(const FrameView& frame, int outWidth, int outHeight, int x, int y)
{
    const Tap cx = TapOf(x, frame.width, outWidth), cy = TapOf(y, frame.height, outHeight);
    const int x1 = std::min(cx.first + 1, frame.width - 1), y1 = std::min(cy.first + 1, frame.height - 1);
    const uint32_t top = Mix(SourcePixel(frame, cx.first, cy.first), SourcePixel(frame, x1, cy.first), cx.weight);
    const uint32_t bottom = Mix(SourcePixel(frame, cx.first, y1), SourcePixel(frame, x1, y1), cx.weight);
    return Mix(top, bottom, cy.weight);
}

void FrameScaler::Prepare(const FrameView& frame, int outWidth, int outHeight)
{
    // The tables depend only on the four sizes, so frames of the same size reuse them whatever
    // their pixels or format.
    if (frame.width == m_srcW && frame.height == m_srcH && outWidth == m_outW && outHeight == m_outH)
        return;
    m_srcW = frame.width;
    m_srcH = frame.height;
    m_outW = outWidth;
    m_outH = outHeight;
    m_cols.resize(size_t(outWidth));
    m_colFirst.resize(size_t(outWidth));
    // Eight weights per column, one for each byte of its two taps: a weight of 64 is stored as
    // four times 192, then four times 64. That is one 128-bit vector per column for the SSE2 loop.
    m_colWeights.assign(size_t(outWidth) * 8, 0);
    // Counts the leading columns whose right neighbour exists. From 2 to 4 pixels it ends at 3,
    // because column 3 starts on the last source pixel.
    m_wholeCols = 0;
    for (int x = 0; x < outWidth; ++x) {
        m_cols[size_t(x)] = TapOf(x, m_srcW, outWidth);
        m_colFirst[size_t(x)] = m_cols[size_t(x)].first;
        for (int k = 0; k < 4; ++k) {
            m_colWeights[size_t(x) * 8 + size_t(k)] = int16_t(256 - m_cols[size_t(x)].weight);
            m_colWeights[size_t(x) * 8 + 4 + size_t(k)] = int16_t(m_cols[size_t(x)].weight);
        }
        // Taps move right with x, so the columns that may read both taps come first.
        if (m_cols[size_t(x)].first + 1 < m_srcW)
            m_wholeCols = x + 1;
    }
    // Groups of eight (or sixteen) columns for the permuting forms: both taps of every column
    // within one load of that many source pixels, inside the row. They run from the left
    // while that holds.
    auto makeGroups = [&](int lanes, int& groups, std::vector<int32_t>& base, std::vector<int32_t>& pick,
                          std::vector<int16_t>& weights) {
        groups = 0;
        base.clear();
        pick.clear();
        weights.clear();
        // Only full groups are made; columns left over at the right go to the narrower loops in
        // FilteredRow.
        for (int g = 0; lanes * g + lanes <= outWidth; ++g) {
            const int x = lanes * g, first = m_cols[size_t(x)].first;
            // The right tap sits at pick + 1, so with eight lanes the left taps may spread over at
            // most 6 pixels. At equal sizes the spread is 7, so no group is made. The second test
            // keeps the load from running past the end of the row.
            if (m_cols[size_t(x + lanes - 1)].first - first > lanes - 2 || first + lanes > m_srcW)
                break;
            base.push_back(first);
            for (int k = 0; k < lanes; ++k)
                pick.push_back(m_cols[size_t(x + k)].first - first);
            // Per 128-bit part, the bytes unpacked low hold its columns 0 and 1, high 2 and 3.
            for (int half = 0; half < 2; ++half)
                for (int second = 0; second < 2; ++second)
                    for (int part = 0; part < lanes / 4; ++part)
                        for (int k = 0; k < 2; ++k) {
                            // With eight lanes, part 1, half 1 and k = 0 name column x + 6. Its
                            // weight is written four times, once per colour byte.
                            const int w = m_cols[size_t(x + 4 * part + 2 * half + k)].weight;
                            for (int c = 0; c < 4; ++c)
                                weights.push_back(int16_t(second ? w : 256 - w));
                        }
            ++groups;
        }
    };
    makeGroups(8, m_groups, m_groupBase, m_groupPick, m_groupWeights);
#if GV_SCALER_AVX2
    if (HasAvx512())
        makeGroups(16, m_groups16, m_group16Base, m_group16Pick, m_group16Weights);
#endif
    m_rows.resize(size_t(outHeight));
    for (int y = 0; y < outHeight; ++y)
        m_rows[size_t(y)] = TapOf(y, m_srcH, outHeight);
    // Both slots get their full width here and are not resized while rows are scaled, so pointers
    // returned by FilteredRow stay valid through ScaleRows.
    for (auto& f : m_filtered)
        f.assign(size_t(outWidth), 0);
    m_converted.assign(size_t(m_srcW), 0);
}

// Gives row y as 32-bit pixels. A 32-bit frame is read in place; a 16-bit row is widened into
// m_converted, which holds a single row, so that result lasts only until the next call. Prepare
// must have run first to set m_srcW and size the buffer.
const uint32_t* FrameScaler::SourceRow(const FrameView& frame, int y)
{
    const auto* row = static_cast<const uint8_t*>(frame.pixels) + size_t(y) * size_t(frame.pitch);
    if (frame.format == FrameView::Format::Xrgb8888)
        return reinterpret_cast<const uint32_t*>(row);
    const auto* p = reinterpret_cast<const uint16_t*>(row);
    const bool is565 = frame.format == FrameView::Format::Rgb565;
    for (int x = 0; x < m_srcW; ++x)
        m_converted[size_t(x)] = is565 ? Widen565(p[x]) : Widen555(p[x]);
    return m_converted.data();
}

// Source row y filtered across into slot `slot`, kept while the same frame is scaled.
const uint32_t* FrameScaler::FilteredRow(const FrameView& frame, int y, int slot)
{
    // Either slot may already hold the row, so the returned pointer need not belong to the slot
    // asked for. ScaleRows compares pointers for that reason.
    for (int s = 0; s < 2; ++s)
        if (m_filteredRow[s] == y)
            return m_filtered[s].data();
    const uint32_t* src = SourceRow(frame, y);
    uint32_t* out = m_filtered[slot].data();
    m_filteredRow[slot] = y;
    // x carries the number of finished columns from the widest loop to the narrower ones and last
    // to the single-pixel loop, which completes the row.
    int x = 0;
#if GV_SCALER_AVX2
    if (m_groups16 > 0 && HasAvx512()) {
        FilterGroupsAvx512(src, out, m_group16Base.data(), m_group16Pick.data(), m_group16Weights.data(),
                           m_groups16);
        x = 16 * m_groups16;
    } else if (m_groups > 0 && HasAvx2()) {
        FilterGroupsAvx2(src, out, m_groupBase.data(), m_groupPick.data(), m_groupWeights.data(), m_groups);
        x = 8 * m_groups;
    }
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    const auto* weights = reinterpret_cast<const __m128i*>(m_colWeights.data());
    // The 8-byte load takes in the left tap and its neighbour even if the weight is 0, so the loop
    // stops at the columns whose neighbour lies inside the row.
    for (; x + 4 <= m_wholeCols; x += 4) {
        __m128i m[4];
        for (int k = 0; k < 4; ++k) {
            // Both taps in one load: the first four bytes are the left pixel, the next four the right.
            const __m128i pair = _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + m_colFirst[size_t(x + k)])), zero);
            m[k] = _mm_mullo_epi16(pair, _mm_loadu_si128(weights + x + k));
        }
        // The low halves of m[0] and m[1] hold the weighted left taps of two columns and the high
        // halves the right taps, so one addition finishes both pixels.
        const __m128i p01 = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi64(m[0], m[1]), _mm_unpackhi_epi64(m[0], m[1])), half);
        const __m128i p23 = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi64(m[2], m[3]), _mm_unpackhi_epi64(m[2], m[3])), half);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_packus_epi16(_mm_srli_epi16(p01, 8), _mm_srli_epi16(p23, 8)));
    }
#endif
    for (; x < m_outW; ++x) {
        const Tap& t = m_cols[size_t(x)];
        // At weight 0 the neighbour is not touched, as it may lie past the end of the source row.
        out[x] = t.weight ? Mix(src[t.first], src[t.first + 1], t.weight) : src[t.first];
    }
    return out;
}

// Scales the whole frame by treating all its rows as changed.
void FrameScaler::Scale(const FrameView& frame, void* out, int outPitch, int outWidth, int outHeight)
{
    ScaleRows(frame, out, outPitch, outWidth, outHeight, 0, frame.height);
}

// Rewrites only the output rows that depend on source rows changedTop up to but not including
// changedBottom, and returns the rows written in the same half-open form. Other output rows are
// left alone, so out must still hold the previous picture there.
std::pair<int, int> FrameScaler::ScaleRows(const FrameView& frame, void* out, int outPitch, int outWidth,
                                           int outHeight, int changedTop, int changedBottom)
{
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || outWidth <= 0 || outHeight <= 0)
        return {0, 0};
    // A range reaching beyond the frame is cut to it; one that is empty or reversed writes
    // nothing.
    changedTop = std::max(changedTop, 0);
    changedBottom = std::min(changedBottom, frame.height);
    if (changedBottom <= changedTop)
        return {0, 0};
    Prepare(frame, outWidth, outHeight);
    // Output rows read source rows that only move down, so those reading a changed row are
    // one stretch.
    auto reads = [&](int y) {
        // Going from 2 to 4 rows with only source row 1 changed, output row 0 reads row 0 alone
        // and is skipped, while rows 1 to 3 read row 1, so the result is {1, 4}.
        const Tap& t = m_rows[size_t(y)];
        const int last = t.weight ? t.first + 1 : t.first;
        return last >= changedTop && t.first < changedBottom;
    };
    int top = 0;
    while (top < outHeight && !reads(top))
        ++top;
    // When shrinking, the changed rows may fall between the taps. Then both ends stop at outHeight
    // and the range is empty.
    int bottom = top;
    while (bottom < outHeight && reads(bottom))
        ++bottom;
    // A new frame: no filtered row carries over.
    m_filteredRow[0] = m_filteredRow[1] = -1;
    auto* outRow = static_cast<uint8_t*>(out) + size_t(top) * size_t(outPitch);
    for (int y = top; y < bottom; ++y, outRow += outPitch) {
        const Tap& t = m_rows[size_t(y)];
        auto* dst = reinterpret_cast<uint32_t*>(outRow);
        // The upper row goes where it does not push out the lower one.
        const int slotA = m_filteredRow[0] == t.first + 1 ? 1 : 0;
        const uint32_t* a = FilteredRow(frame, t.first, slotA);
        // An output row lying on a source row needs no lower row, and at the bottom of the frame
        // there is none to fetch.
        if (t.weight == 0) {
            MixRows(a, a, dst, outWidth, 0);
            continue;
        }
        // The lower row takes the slot that a does not occupy, or it would overwrite a before the
        // blend. Enlarging 2 rows to 4 this way filters each source row once: output row 1 fills
        // the second slot and rows 2 and 3 find their rows cached.
        const int slotB = a == m_filtered[0].data() ? 1 : 0;
        const uint32_t* b = FilteredRow(frame, t.first + 1, slotB);
        MixRows(a, b, dst, outWidth, t.weight);
    }
#if defined(__SSE2__)
    _mm_sfence(); // the streamed rows are out before the picture is handed on
#endif
    return {top, bottom};
}

// Draws the frame into a 32-bit target and returns the part of the target that was rewritten,
// empty when nothing was. Between calls the target must keep its contents, because bars and
// unchanged rows are not drawn again while the place stays the same.
WinRect WindowPicture::Present(const FrameView& frame, void* pixels, int pitch, int width, int height)
{
    const WinRect shown = LetterboxRect(frame.width, frame.height, width, height);
    if (!pixels || shown.Width() <= 0 || shown.Height() <= 0)
        return {};
    // The buffer is recognised by its address, size and pitch, not by its contents. A change in
    // any of them, or in the picture's rectangle, repaints the bars.
    const bool samePlace = m_valid && pixels == m_pixels && width == m_width && height == m_height &&
                           pitch == m_pitch && shown == m_shown;
    if (!samePlace) {
        // The bars, painted once for this place.
        auto* p = static_cast<uint8_t*>(pixels);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(p + size_t(y) * size_t(pitch));
            // Rows above and below the picture are blackened across their full width; the others
            // only to its left and right, as the scaler fills the middle.
            if (y < shown.top || y >= shown.bottom) {
                std::fill(row, row + width, 0u);
            } else {
                std::fill(row, row + shown.left, 0u);
                std::fill(row + shown.right, row + width, 0u);
            }
        }
    }
    // The changed rows describe the difference from the last frame of the same source, so they
    // count only if that frame is what the target shows. A null source never matches, and the full
    // height is scaled.
    const bool sameFrame = samePlace && frame.source && frame.source == m_source && frame.width == m_frameW &&
                           frame.height == m_frameH && frame.format == m_format;
    const int top = sameFrame ? frame.changedTop : 0, bottom = sameFrame ? frame.changedBottom : frame.height;
    // Address of the picture's top left pixel, at 4 bytes a pixel. ScaleRows therefore counts its
    // rows from the picture's top, not the target's.
    auto* at = static_cast<uint8_t*>(pixels) + size_t(shown.top) * size_t(pitch) + size_t(shown.left) * 4;
    const auto [rowTop, rowBottom] = m_scaler.ScaleRows(frame, at, pitch, shown.Width(), shown.Height(), top, bottom);
    m_valid = true;
    m_pixels = pixels;
    m_width = width;
    m_height = height;
    m_pitch = pitch;
    m_shown = shown;
    m_source = frame.source;
    m_frameW = frame.width;
    m_frameH = frame.height;
    m_format = frame.format;
    // The bars were painted too, so the whole target is reported.
    if (!samePlace)
        return {0, 0, width, height};
    if (rowBottom <= rowTop)
        return {};
    // Moves the rows back to target coordinates: with the picture starting at row 60, scaled rows
    // 10 to 20 are reported as 70 to 80.
    return {shown.left, shown.top + rowTop, shown.right, shown.top + rowBottom};
}

} // namespace platform
