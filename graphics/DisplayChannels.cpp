/*
 * Derives each colour channel's shift, bit count and saturation table from its mask, so that
 * drawing code can clamp the sum of two channel values by a look-up.
 */
#include "graphics/DisplayChannels.h"

namespace Fw {

namespace {

void Analyse(uint32_t mask, int& shift, int& bits, std::vector<int>& table)
{
    // A zero mask has no lowest bit to find, so the search would not end.
    if (mask != 0) {
        shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
    }
    bits = 0;
    for (int k = 0; shift + k < 32; ++k)
        if ((mask >> (shift + k)) != 0)
            bits = k + 1;
    // Mask 0xF800 gives shift 11, 5 bits and m = 31; the 63 entries cover sums up to 62, and entry
    // 40 holds 31.
    const int m = (bits >= 31) ? 0x7FFFFFFF : (1 << bits) - 1;
    const int entries = bits > 16 ? 0 : 2 * m + 1; // wider channels never saturate by table
    table.assign(size_t(entries), 0);
    for (int i = 0; i < entries; ++i)
        table[size_t(i)] = i < m ? i : m;
}

} // namespace

DisplayChannels::DisplayChannels()
{
    SetFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF);
}

void DisplayChannels::SetFormat(int bpp, uint32_t red, uint32_t green, uint32_t blue)
{
    bitsPerPixel = bpp;
    redMask = red;
    greenMask = green;
    blueMask = blue;
    Analyse(redMask, redShift, redBits, redSaturation);
    Analyse(greenMask, greenShift, greenBits, greenSaturation);
    Analyse(blueMask, blueShift, blueBits, blueSaturation);
    standardOrder = blueMask < greenMask && greenMask < redMask;
}

const DisplayChannels& DisplayChannels::Default()
{
    static const DisplayChannels channels;
    return channels;
}

} // namespace Fw
