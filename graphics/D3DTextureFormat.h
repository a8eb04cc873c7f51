#pragma once
// The texture formats the Direct3D renderer can use, as bits of one set, and their
// pixel-format records.
#include "platform/ddraw/DDTypes.h"

namespace Fw {

enum TextureFormatBit {
    kTexA8R8G8B8 = 1,
    kTexA4R4G4B4 = 2,
    kTexR5G6B5 = 4,
    kTexPalette8 = 8,
};

// The bit of a record whose flags, bit count and masks match a known format exactly
// (for the palettised one: flags and bit count); 0 for anything else.
int ClassifyTextureFormat(const platform::DDPIXELFORMAT& format);
platform::DDPIXELFORMAT TextureFormatRecord(int bit);

} // namespace Fw
