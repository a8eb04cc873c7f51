// Uncompressed 32-bit top-left TGA files.
#include <cstdio>

#include "base/ByteOrder.h"
#include <vector>

#include "files/ImageLib.h"
#include "files/ImageReaderFile.h"

namespace ImageLib {

namespace {
// Returns null so that each check can record its reason and leave in one statement.
Image* TgaFail(const std::string& why)
{
    SetLastError("TGA: " + why);
    return nullptr;
}
} // namespace

Image* DecodeTGA(const uint8_t* data, size_t size)
{
    constexpr size_t kHeader = 18;
    if (size < kHeader)
        return TgaFail("header is truncated");
    const unsigned idLength = data[0];
    const unsigned colourMapType = data[1];
    const unsigned imageType = data[2];
    const unsigned mapLength = LoadLE16(data + 5);
    const unsigned mapEntryBits = data[7];
    const unsigned width = LoadLE16(data + 12);
    const unsigned height = LoadLE16(data + 14);
    const unsigned depth = data[16];
    const unsigned descriptor = data[17];
    char buf[96];
    // The descriptor must match exactly; with the top row first, pixels can be copied in file
    // order without flipping.
    if (depth != 32 || descriptor != 0x28) {
        std::snprintf(buf, sizeof buf, "unsupported pixel depth %u / descriptor 0x%02x (only 32-bit, top-left)", depth,
                      descriptor);
        return TgaFail(buf);
    }
    // Run-length and colour-mapped data would be read as raw pixels and give garbage.
    if (imageType != 2) {
        std::snprintf(buf, sizeof buf, "unsupported image type %u (only uncompressed true colour)", imageType);
        return TgaFail(buf);
    }
    if (width == 0 || height == 0)
        return TgaFail("image has no pixels");
    // The sides are checked singly and then as a 64-bit product, before anything is allocated.
    if (width > static_cast<unsigned>(kMaxImageSide) || height > static_cast<unsigned>(kMaxImageSide) ||
        static_cast<int64_t>(width) * height > kMaxImagePixels)
        return TgaFail("image is too large");
    // An image ID and a colour map, when present, lie between the header and the pixels.
    size_t offset = kHeader + idLength;
    // Entry sizes round up to whole bytes, so 15 bits take 2. A map of 256 entries of 24 bits adds
    // 768, putting the pixels at 786 when there is no ID.
    if (colourMapType != 0)
        offset += static_cast<size_t>(mapLength) * ((mapEntryBits + 7) / 8);
    const size_t pixels = static_cast<size_t>(width) * height;
    // The first test keeps the subtraction from wrapping. A 10 by 10 image at offset 18 needs 418
    // bytes; with 417, 399 / 4 gives 99, fewer than 100 pixels.
    if (offset > size || (size - offset) / 4 < pixels)
        return TgaFail("pixel data is truncated");

    Image* img = new Image(static_cast<int>(width), static_cast<int>(height));
    const uint8_t* p = data + offset;
    // Shifting makes the result independent of the machine's byte order: 10 20 30 FF becomes
    // 0xFF302010. Bytes past the last pixel are ignored.
    for (size_t i = 0; i < pixels; ++i, p += 4)
        img->bits[i] = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return img;
}

Image* ReadTGAImage(const std::string& path)
{
    return ReadWholeFileAndDecode(path, "TGA", &DecodeTGA);
}

} // namespace ImageLib
