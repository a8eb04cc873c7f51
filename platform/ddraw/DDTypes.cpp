#include "platform/ddraw/DDTypes.h"

#include <bit>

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
    while (filled < 8) {
        out = (out << bits) | v;
        filled += bits;
    }
    return out >> (filled - 8);
}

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
