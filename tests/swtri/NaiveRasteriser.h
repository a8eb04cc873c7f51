#pragma once
// A second, deliberately plain transcription of the software rasteriser: per-pixel flag
// tests, per-channel arithmetic and straightforward loops. The differential tests hold the
// fast fillers to it byte for byte.
#include "graphics/Color.h"
#include "graphics/Rect.h"
#include "graphics/TexturedVertex.h"
#include "graphics/swtri/TriangleFillers.h"

#include <cstdint>

namespace naive {

// Fills one triangle as table entry `index` would.
void FillTriangle(int index, const Fw::FillerVertex* vertices, void* destination, int32_t pitch,
                  const Fw::FillerTexture& texture, const Fw::FillerTint& tint, const Fw::FillerClip& clip);

struct Texture {
    const uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    bool hasTransparent = false;
    bool hasPartialAlpha = false;
};

void DrawStrip(const Fw::Rect& clipRect, const Fw::Color& colour, const Fw::TexturedVertex* vertices, int32_t count,
               const Texture* texture, void* destination, int32_t pitch, int32_t format, bool bilinear,
               bool vertexColours);

} // namespace naive
