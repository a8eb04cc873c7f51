#pragma once
#include "graphics/Rect.h"

#include <array>
#include <memory>

namespace Fw {

class GlyphLayer;
class Image;

using RectPage = std::array<Rect, 256>;

// A descriptor layer as one image font uses it: the glyph image (rescaled when the
// font's size or scale differs from the layer's) and where each glyph lies in it.
class ActiveFontLayer {
public:
    ActiveFontLayer() = default;
    // A copy that owns its image gets its own copy of the whole image.
    ActiveFontLayer(const ActiveFontLayer& other);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer();

    GlyphLayer* layer = nullptr;
    Image* image = nullptr;
    bool ownsImage = false;
    std::array<Rect, 256> glyphRects{};              // 8-bit glyphs
    std::array<std::unique_ptr<RectPage>, 256> rectPages; // 16-bit glyphs by high byte
};

} // namespace Fw
