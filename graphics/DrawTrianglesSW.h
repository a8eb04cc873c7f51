#pragma once
// The image classes' entry to the software triangle rasteriser.
#include "graphics/Color.h"
#include "graphics/Rect.h"
#include "graphics/TexturedVertex.h"

#include <cstdint>

namespace Fw {

class MemoryImage;

// Draws `count` vertices as a triangle strip into destination memory (pixel of row 0, column 0;
// rows `pitch` bytes apart; format 0x8888, 0x888, 0x565 or 0x555), clipped to clipRect.
// A texture has its alpha analysis brought up to date first (also when nothing is drawn); its
// 32-bit pixels are fetched only when a triangle survives the clip. A null texture draws the
// vertex colours alone.
void DrawTrianglesSW(const Rect& clipRect, const Color& colour, const TexturedVertex* vertices, int32_t count,
                     MemoryImage* texture, void* destination, int32_t pitch, int32_t format, bool bilinear,
                     bool vertexColours);

} // namespace Fw
