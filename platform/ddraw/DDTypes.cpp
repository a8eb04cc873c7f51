/*
 * Converts pixels between the colour masks of a DDPIXELFORMAT and 0xAARRGGBB words, singly or by
 * the row. PixelToARGB and ARGBToPixel work straight from the masks through Expand and Reduce,
 * which widen a channel to 8 bits and narrow it again. PixelRowConverter runs the same two helpers
 * when it is built and keeps the answers in tables, so a change to either helper reaches both
 * paths. Its constructor also picks one of four row loops by the format, and ToARGB relies on that
 * choice and on the tables filled beside it.
 */
#include "platform/ddraw/DDTypes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

DDPIXELFORMAT PixelFormatRGB(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    DDPIXELFORMAT f;
    f.flags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0);
    f.rgbBitCount = bits;
    f.rBitMask = r;
    f.gBitMask = g;
    f.bBitMask = b;
    f.rgbAlphaBitMask = a;
    return f;
}

DDPIXELFORMAT PixelFormat565() { return PixelFormatRGB(16, 0xF800, 0x07E0, 0x001F); }
DDPIXELFORMAT PixelFormat555() { return PixelFormatRGB(16, 0x7C00, 0x03E0, 0x001F); }
DDPIXELFORMAT PixelFormat24() { return PixelFormatRGB(24, 0xFF0000, 0x00FF00, 0x0000FF); }
DDPIXELFORMAT PixelFormat32() { return PixelFormatRGB(32, 0xFF0000, 0x00FF00, 0x0000FF); }

// Rounds up to whole bytes, so a bit count of 15 gives (15 + 7) / 8 = 2.
int BytesPerPixel(const DDPIXELFORMAT& format) { return int((format.rgbBitCount + 7) / 8); }

namespace {

// Channel value of `raw` under `mask`, scaled to 8 bits (replicating the top bits so that
// a full channel reads as 255).
uint32_t Expand(uint32_t raw, uint32_t mask, uint32_t absent)
{
    if (!mask)
        return absent;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask >> shift);
    uint32_t v = (raw & mask) >> shift;
    if (bits >= 8)
        return v >> (bits - 8);
    uint32_t out = 0;
    int filled = 0;
    // Copies of the value are strung together until at least 8 bits are filled, and the surplus is
    // shifted off. A 5-bit 16 becomes 16 << 5 | 16 = 528 over 10 bits, and 528 >> 2 = 132.
    while (filled < 8) {
        out = (out << bits) | v;
        filled += bits;
    }
    return out >> (filled - 8);
}

// Goes the other way from Expand: cuts an 8-bit value to the mask's width by dropping low bits,
// without rounding, and moves it into place. Under 0xF800, 132 gives 132 >> 3 = 16, then 16 << 11
// = 0x8000.
uint32_t Reduce(uint32_t c8, uint32_t mask)
{
    if (!mask)
        return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask >> shift);
    uint32_t v = bits >= 8 ? c8 << (bits - 8) : c8 >> (8 - bits);
    return (v << shift) & mask;
}

} // namespace

uint32_t PixelToARGB(uint32_t raw, const DDPIXELFORMAT& format, const uint32_t* palette)
{
    // Only the low byte is an index, and the palette word's top byte is replaced by full alpha.
    // Without a palette every index reads as opaque black.
    if (format.flags & DDPF_PALETTEINDEXED8)
        return 0xFF000000u | (palette ? palette[raw & 0xFF] & 0xFFFFFFu : 0u);
    uint32_t a = (format.flags & DDPF_ALPHAPIXELS) ? Expand(raw, format.rgbAlphaBitMask, 255) : 255;
    return (a << 24) | (Expand(raw, format.rBitMask, 0) << 16) | (Expand(raw, format.gBitMask, 0) << 8) |
           Expand(raw, format.bBitMask, 0);
}

uint32_t ARGBToPixel(uint32_t argb, const DDPIXELFORMAT& format)
{
    uint32_t v = Reduce((argb >> 16) & 0xFF, format.rBitMask) | Reduce((argb >> 8) & 0xFF, format.gBitMask) |
                 Reduce(argb & 0xFF, format.bBitMask);
    if (format.flags & DDPF_ALPHAPIXELS)
        v |= Reduce(argb >> 24, format.rgbAlphaBitMask);
    return v;
}

} // namespace platform

namespace platform {

PixelRowConverter::PixelRowConverter(const DDPIXELFORMAT& format) : m_format(format)
{
    // ToARGB copies this many bytes into a 4-byte word, so the count may not exceed 4.
    m_bytes = std::min(BytesPerPixel(format), 4);
    const bool alpha = (format.flags & DDPF_ALPHAPIXELS) != 0;
    if (format.flags & DDPF_PALETTEINDEXED8)
        m_kind = Kind::Palette8;
    else if (format.rgbBitCount == 32 && format.rBitMask == 0xFF0000u && format.gBitMask == 0xFF00u &&
             format.bBitMask == 0xFFu && (!alpha || format.rgbAlphaBitMask == 0))
        m_kind = Kind::Xrgb32;
    else if (format.rgbBitCount == 32 && format.rBitMask == 0xFF0000u && format.gBitMask == 0xFF00u &&
             format.bBitMask == 0xFFu && alpha && format.rgbAlphaBitMask == 0xFF000000u)
        m_kind = Kind::Argb32;
    else
        m_kind = Kind::Channels;

    const uint32_t masks[4] = {alpha ? format.rgbAlphaBitMask : 0u, format.rBitMask, format.gBitMask, format.bBitMask};
    const int places[4] = {24, 16, 8, 0};
    // A channel without a mask is constant: 255 for alpha, 0 for the colours.
    m_constant = alpha && format.rgbAlphaBitMask ? 0u : 0xFF000000u;
    for (int c = 0; c < 4; ++c) {
        Channel& ch = m_channel[c];
        ch.mask = masks[c];
        if (!ch.mask)
            continue;
        ch.shift = std::countr_zero(ch.mask);
        const uint32_t top = ch.mask >> ch.shift;
        // A channel over 8 bits does not fit the 256-entry table, so its table stays empty and
        // ChannelsToARGB computes it per pixel.
        ch.wide = top > 255u ? 1 : 0;
        if (ch.wide)
            continue;
        // Entries are stored already shifted to their ARGB byte, so a look-up needs only an OR.
        // Red under 0xF800 has top = 31, and entry 31 is 255 << 16 = 0xFF0000.
        for (uint32_t v = 0; v <= top; ++v)
            ch.table[v] = Expand(v << ch.shift, ch.mask, 0) << places[c];
    }
    // These tables run blue first, in the byte order of an ARGB word from its low end, the reverse
    // of m_channel.
    for (uint32_t v = 0; v < 256; ++v) {
        m_reduce[0][v] = Reduce(v, format.bBitMask);
        m_reduce[1][v] = Reduce(v, format.gBitMask);
        m_reduce[2][v] = Reduce(v, format.rBitMask);
        m_reduce[3][v] = alpha ? Reduce(v, format.rgbAlphaBitMask) : 0u;
    }
}

uint32_t PixelRowConverter::ChannelsToARGB(uint32_t raw) const
{
    static constexpr int places[4] = {24, 16, 8, 0};
    uint32_t out = m_constant;
    for (int c = 0; c < 4; ++c) {
        const Channel& ch = m_channel[c];
        if (!ch.mask)
            continue;
        if (ch.wide)
            out |= Expand(raw, ch.mask, 0) << places[c];
        else
            out |= ch.table[(raw & ch.mask) >> ch.shift];
    }
    return out;
}

void PixelRowConverter::ToARGB(const uint8_t* src, uint32_t* dst, int count, const uint32_t* palette,
                               uint32_t set) const
{
    switch (m_kind) {
    case Kind::Palette8:
        for (int i = 0; i < count; ++i)
            dst[i] = set | 0xFF000000u | (palette ? palette[src[size_t(i) * size_t(m_bytes)]] & 0xFFFFFFu : 0u);
        return;
    case Kind::Xrgb32: {
        int i = 0;
#if defined(__SSE2__)
        // Forces alpha to 255 and adds the caller's bits in one OR. The pixels left over, at most
        // three, go through the scalar loop below, which must give the same result.
        const __m128i full = _mm_set1_epi32(int(0xFF000000u | set));
        for (; i + 4 <= count; i += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + size_t(i) * 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(v, full));
        }
#endif
        for (; i < count; ++i) {
            uint32_t raw;
            std::memcpy(&raw, src + size_t(i) * 4, 4);
            dst[i] = raw | 0xFF000000u | set;
        }
        return;
    }
    case Kind::Argb32:
        if (!set) {
            std::memcpy(dst, src, size_t(count) * 4);
            return;
        }
        for (int i = 0; i < count; ++i) {
            uint32_t raw;
            std::memcpy(&raw, src + size_t(i) * 4, 4);
            dst[i] = raw | set;
        }
        return;
    case Kind::Channels:
        break;
    }
    // A wide channel's table is left zero, so one wide channel is enough to rule out the
    // table-only loop.
    const bool narrow = !m_channel[0].wide && !m_channel[1].wide && !m_channel[2].wide && !m_channel[3].wide;
    if (m_bytes == 2 && narrow) {
        // The usual 16-bit case: every channel is one table look-up (a missing channel's
        // table is all zero, so it needs no test).
        const Channel &a = m_channel[0], &r = m_channel[1], &g = m_channel[2], &b = m_channel[3];
        for (int i = 0; i < count; ++i) {
            uint16_t raw;
            std::memcpy(&raw, src + size_t(i) * 2, 2);
            dst[i] = set | m_constant | a.table[(raw & a.mask) >> a.shift] | r.table[(raw & r.mask) >> r.shift] |
                     g.table[(raw & g.mask) >> g.shift] | b.table[(raw & b.mask) >> b.shift];
        }
        return;
    }
    // Takes the rest, such as 24-bit rows, where three bytes are read and the word's fourth stays
    // zero.
    for (int i = 0; i < count; ++i) {
        uint32_t raw = 0;
        std::memcpy(&raw, src + size_t(i) * size_t(m_bytes), size_t(m_bytes));
        dst[i] = ChannelsToARGB(raw) | set;
    }
}

} // namespace platform
