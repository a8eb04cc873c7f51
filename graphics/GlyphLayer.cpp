#include "graphics/GlyphLayer.h"

#include "graphics/DDImage.h"

namespace Fw {

GlyphLayer::GlyphLayer(FontData* owner_) : owner(owner_), glyphs(256) {}

GlyphLayer::GlyphLayer(const GlyphLayer& other)
    : owner(other.owner),
      requiredTags(other.requiredTags),
      excludedTags(other.excludedTags),
      glyphs(other.glyphs),
      colorMult(other.colorMult),
      colorAdd(other.colorAdd),
      drawMode(other.drawMode),
      offsetX(other.offsetX),
      offsetY(other.offsetY),
      spacing(other.spacing),
      minPointSize(other.minPointSize),
      maxPointSize(other.maxPointSize),
      pointSize(other.pointSize),
      ascent(other.ascent),
      ascentPadding(other.ascentPadding),
      height(other.height),
      defaultHeight(other.defaultHeight),
      lineSpacingOffset(other.lineSpacingOffset),
      baseOrder(other.baseOrder)
{
    // A new reference to the same shared image; an unshared image is referred to only.
    // A copied handle takes a new reference to the shared entry and refers to an unshared
    // image without owning it.
    image = other.image;
}

GlyphLayer::~GlyphLayer()
{
    image.Release();
}

MemoryImage* GlyphLayer::GetImage() const
{
    return image.GetImage();
}

GlyphInfo* GlyphLayer::Glyph(unsigned code, bool create)
{
    code &= 0xFFFF;
    if (code < 256)
        return &glyphs[code];
    auto& page = pages[code >> 8];
    if (!page) {
        if (!create)
            return nullptr;
        page = std::make_unique<GlyphPage>();
    }
    return &(*page)[code & 0xFF];
}

const GlyphInfo* GlyphLayer::FindGlyph(unsigned code) const
{
    code &= 0xFFFF;
    if (code < 256)
        return &glyphs[code];
    const auto& page = pages[code >> 8];
    return page ? &(*page)[code & 0xFF] : nullptr;
}

} // namespace Fw
