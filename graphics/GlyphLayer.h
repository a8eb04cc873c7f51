#pragma once
#include "graphics/SharedImageHandle.h"
#include "graphics/Color.h"
#include "graphics/GlyphInfo.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Fw {

class FontData;
class MemoryImage;

using GlyphPage = std::array<GlyphInfo, 256>;


// One named layer of a font descriptor: a glyph image with its glyphs and the colour,
// mode, sizes and tags that decide when and how it is drawn.
class GlyphLayer {
public:
    explicit GlyphLayer(FontData* owner_);
    // The copy of "CreateLayerFrom": every field, a new reference to the same image, no
    // glyph pages.
    GlyphLayer(const GlyphLayer& other);
    GlyphLayer& operator=(const GlyphLayer&) = delete;
    ~GlyphLayer();

    MemoryImage* GetImage() const;
    // The glyph of a 16-bit code: below 256 the main table, else the page of the high
    // byte (created when asked to).
    GlyphInfo* Glyph(unsigned code, bool create);
    const GlyphInfo* FindGlyph(unsigned code) const;

    FontData* owner;
    std::vector<std::string> requiredTags;
    std::vector<std::string> excludedTags;
    std::vector<GlyphInfo> glyphs; // 256
    std::array<std::unique_ptr<GlyphPage>, 256> pages;
    Color colorMult{255, 255, 255, 255};
    Color colorAdd{0, 0, 0, 0};
    SharedImageHandle image;
    int drawMode = -1;
    int offsetX = 0;
    int offsetY = 0;
    int spacing = 0;
    int minPointSize = -1;
    int maxPointSize = -1;
    int pointSize = 0;
    int ascent = 0;
    int ascentPadding = 0;
    int height = 0;
    int defaultHeight = 0;
    int lineSpacingOffset = 0;
    int baseOrder = 0;
};

} // namespace Fw
