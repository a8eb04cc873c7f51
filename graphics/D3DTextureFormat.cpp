/*
 * Translates between the format bits and their pixel-format records in both directions. The
 * classifier rebuilds each known record through TextureFormatRecord and compares the candidate
 * with it, so the switch is the one table behind both functions.
 */
#include "graphics/D3DTextureFormat.h"

#include <initializer_list>

namespace Fw {

using namespace platform;

DDPIXELFORMAT TextureFormatRecord(int bit)
{
    DDPIXELFORMAT f;
    switch (bit) {
    case kTexA8R8G8B8:
        f.flags = DDPF_RGB | DDPF_ALPHAPIXELS;
        f.rgbBitCount = 32;
        f.rgbAlphaBitMask = 0xFF000000;
        f.rBitMask = 0x00FF0000;
        f.gBitMask = 0x0000FF00;
        f.bBitMask = 0x000000FF;
        break;
    case kTexA4R4G4B4:
        f.flags = DDPF_RGB | DDPF_ALPHAPIXELS;
        f.rgbBitCount = 16;
        f.rgbAlphaBitMask = 0xF000;
        f.rBitMask = 0x0F00;
        f.gBitMask = 0x00F0;
        f.bBitMask = 0x000F;
        break;
    case kTexR5G6B5:
        f.flags = DDPF_RGB;
        f.rgbBitCount = 16;
        f.rBitMask = 0xF800;
        f.gBitMask = 0x07E0;
        f.bBitMask = 0x001F;
        break;
    case kTexPalette8:
        f.flags = DDPF_RGB | DDPF_PALETTEINDEXED8;
        f.rgbBitCount = 8;
        break;
    // An unknown bit, or a union of several such as 3, matches no case and returns the record as
    // default construction left it.
    default:
        break;
    }
    return f;
}

int ClassifyTextureFormat(const DDPIXELFORMAT& format)
{
    // The masks decide between layouts of equal size: a 16-bit RGB format with a green mask of
    // 0x03E0 matches none of these and ends as 0.
    for (int bit : {kTexA8R8G8B8, kTexA4R4G4B4, kTexR5G6B5}) {
        const DDPIXELFORMAT r = TextureFormatRecord(bit);
        if (format.flags == r.flags && format.rgbBitCount == r.rgbBitCount && format.rBitMask == r.rBitMask &&
            format.gBitMask == r.gBitMask && format.bBitMask == r.bBitMask &&
            format.rgbAlphaBitMask == r.rgbAlphaBitMask)
            return bit;
    }
    const DDPIXELFORMAT p = TextureFormatRecord(kTexPalette8);
    if (format.flags == p.flags && format.rgbBitCount == p.rgbBitCount)
        return kTexPalette8;
    return 0;
}

} // namespace Fw
