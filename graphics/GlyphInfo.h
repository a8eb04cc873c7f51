#pragma once
#include "graphics/Rect.h"

#include <cstdint>

namespace Fw {

// One glyph of a font layer.
struct GlyphInfo {
    Rect imageRect;          // where the glyph lies in the layer image
    int offsetX = 0;
    int offsetY = 0;
    int8_t kerning[256] = {}; // added to the advance, indexed by the character that follows
    int width = 0;           // the advance
    int order = 0;           // draw order
};

} // namespace Fw
