/*
 * Builds one-bit-per-pixel masks, either from an image's alpha or filled solid, and answers hit
 * queries against them.
 */
#include "files/HitMask.h"

#include "files/ImageLib.h"

namespace {
int BytesPerRow(int width)
{
    return width > 0 ? (width + 7) / 8 : 0;
}
} // namespace

HitMask* CreateHitMaskFromImage(HitMask* mask, const ImageLib::Image* image)
{
    const int w = image && image->bits && image->width > 0 && image->height > 0 ? image->width : 0;
    const int h = w ? image->height : 0;
    mask->width = w;
    mask->height = h;
    mask->bytesPerRow = BytesPerRow(w);
    // The extra byte keeps the storage non-empty even for a null or empty image, whose mask is 0 x
    // 0.
    mask->bits.assign(static_cast<size_t>(mask->bytesPerRow) * h + 1, 0);
    for (int y = 0; y < h; ++y) {
        const uint32_t* src = image->bits + static_cast<size_t>(y) * w;
        uint8_t* row = mask->bits.data() + static_cast<size_t>(y) * mask->bytesPerRow;
        // Comparing the whole pixel tests the alpha because it is the top byte: 0xB0000000 passes,
        // 0xAFFFFFFF does not.
        for (int x = 0; x < w; ++x)
            if (src[x] > 0xAFFFFFFFu)
                row[x >> 3] |= static_cast<uint8_t>(1u << (x & 7));
    }
    return mask;
}

HitMask* CreateHitMaskFromImage(const ImageLib::Image* image)
{
    return CreateHitMaskFromImage(new HitMask, image);
}

HitMask* CreateFilledHitMask(int width, int height, HitMask* mask)
{
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    mask->width = width;
    mask->height = height;
    mask->bytesPerRow = BytesPerRow(width);
    mask->bits.assign(static_cast<size_t>(mask->bytesPerRow) * height, 0xFF);
    return mask;
}

bool TestHitMaskBit(int x, int y, const HitMask* mask)
{
    // A null mask hits everywhere, and so does a 0 x 0 one, as no coordinate lies inside it.
    if (!mask || x < 0 || x >= mask->width || y < 0 || y >= mask->height)
        return true;
    return (mask->bits[static_cast<size_t>(y) * mask->bytesPerRow + (x >> 3)] >> (x & 7)) & 1;
}
