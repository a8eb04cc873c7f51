#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Fw {

// The display's pixel format as the software drawing needs it: per channel a mask, the
// index of its lowest bit (shift), its bit count and a saturation table whose entry i is
// min(i, 2^bits - 1) for the sum of two channel values. The display fills one of these;
// the default is 32-bit ARGB, so images work without a display.
struct DisplayChannels {
    int bitsPerPixel = 32;
    uint32_t redMask = 0x00FF0000;
    uint32_t greenMask = 0x0000FF00;
    uint32_t blueMask = 0x000000FF;
    int redShift = 16;
    int greenShift = 8;
    int blueShift = 0;
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    std::vector<int> redSaturation;
    std::vector<int> greenSaturation;
    std::vector<int> blueSaturation;
    // Blue mask below green mask below red mask.
    bool standardOrder = true;

    DisplayChannels();

    // Stores the masks and derives shifts, bit counts, tables and the order flag.
    // A zero mask keeps the channel's previous shift.
    void SetFormat(int bitsPerPixel, uint32_t red, uint32_t green, uint32_t blue);

    static const DisplayChannels& Default();
};

} // namespace Fw
