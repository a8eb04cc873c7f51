#pragma once
// One bit per pixel for pixel-exact clicking: set where the image's alpha is 0xB0 or more.
#include <cstdint>
#include <vector>

namespace ImageLib {
class Image;
}

struct HitMask {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0; // width / 8 rounded up
    // bytesPerRow x height bytes plus one spare; pixel (x, y) is bit x & 7 of byte
    // y * bytesPerRow + x / 8.
    std::vector<uint8_t> bits;
};

HitMask* CreateHitMaskFromImage(HitMask* mask, const ImageLib::Image* image);
// A new mask for the image, owned by the caller.
HitMask* CreateHitMaskFromImage(const ImageLib::Image* image);
HitMask* CreateFilledHitMask(int width, int height, HitMask* mask);
// Coordinates outside the mask count as hits.
bool TestHitMaskBit(int x, int y, const HitMask* mask);
