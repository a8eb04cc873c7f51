#pragma once
// The software triangle fillers: one edge walker wrapped around per-pixel stages of texel
// fetch, colour modulation and a store for each destination format, selected through a
// table of 128 entries by the draw's flags and the destination format.
#include <cstdint>

namespace Fw {

// Destination format codes.
inline constexpr int32_t kFormatARGB8888 = 0x8888;
inline constexpr int32_t kFormatRGB888 = 0x888;
inline constexpr int32_t kFormatRGB565 = 0x565;
inline constexpr int32_t kFormatRGB555 = 0x555;

// One vertex as the fillers see it: x, y and u, v in 16.16 fixed point, colour channels
// 0..255 shifted left by 16.
struct FillerVertex {
    int32_t x = 0;
    int32_t y = 0;
    int32_t a = 0;
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    int32_t u = 0;
    int32_t v = 0;
};

// The texture as the textured fillers see it. `width` is the row stride in texels; no texel
// at or past `texelCount` is ever read.
struct FillerTexture {
    const uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t texelCount = 0;
};

// The draw colour, 0..255 per channel in use.
struct FillerTint {
    int32_t alpha = 255;
    int32_t red = 255;
    int32_t green = 255;
    int32_t blue = 255;
};

// Inclusive pixel bounds a filler may write: whatever the vertices hold, nothing outside
// columns x0..x1 and rows y0..y1 is touched. The front end passes its clip rectangle.
struct FillerClip {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = -1;
    int32_t y1 = -1;
};

using TriangleFiller = void (*)(FillerVertex* vertices, void* destination, int32_t pitch,
                                const FillerTexture* texture, const FillerTint* tint, const FillerClip* clip);

// Filled by InitTriangleFillers; null until then. Index bits: 1 bilinear, 2 tinted,
// 4 vertex colours, 8 blended, 16 textured; format block 0 (0x8888 and unknown codes),
// 0x20 (0x888), 0x40 (0x565), 0x60 (0x555).
extern TriangleFiller TriangleFillerTable[128];

void InitTriangleFillers();

// Table index of a flag combination and format code.
int TriangleFillerIndex(bool textured, bool blended, bool vertexColours, bool tinted, bool bilinear, int32_t format);

// Looks the filler up and runs it; a null entry draws nothing.
void SelectTriangleFiller(bool textured, bool blended, bool vertexColours, bool tinted, bool bilinear, int32_t format,
                          FillerVertex* vertices, void* destination, int32_t pitch, const FillerTexture* texture,
                          const FillerTint* tint, const FillerClip* clip);

void NullTriangleFiller(FillerVertex* vertices, void* destination, int32_t pitch, const FillerTexture* texture,
                        const FillerTint* tint, const FillerClip* clip);

} // namespace Fw
