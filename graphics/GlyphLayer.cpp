#include "graphics/GlyphLayer.h"

#include "app/AppBase.h"
#include "graphics/DDImage.h"

namespace Fw {

// The handle operations of the shared-image table, on the handle's fields: a handle
// counts for one reference of its shared entry and may own its unshared image.
Image* HandleImage(const SharedImageHandle& h)
{
    if (h.unsharedImage)
        return h.unsharedImage;
    return h.sharedImage ? h.sharedImage->image : nullptr;
}

void HandleRelease(SharedImageHandle& h)
{
    if (h.ownsUnshared)
        delete h.unsharedImage;
    h.unsharedImage = nullptr;
    if (h.sharedImage) {
        if (h.sharedImage->refCount > 0 && --h.sharedImage->refCount == 0 && gAppBase)
            gAppBase->sharedImagesDirty = true;
        h.sharedImage = nullptr;
    }
}

void HandleAssign(SharedImageHandle& h, const SharedImageHandle& other)
{
    HandleRelease(h);
    h.sharedImage = other.sharedImage;
    if (h.sharedImage)
        ++h.sharedImage->refCount;
}

void HandleSetUnshared(SharedImageHandle& h, DDImage* image)
{
    HandleRelease(h);
    h.unsharedImage = image;
}

void HandleTake(SharedImageHandle& h, SharedImageHandle& from)
{
    HandleRelease(h);
    h.sharedImage = from.sharedImage;
    h.unsharedImage = from.unsharedImage;
    h.ownsUnshared = from.ownsUnshared;
    from.sharedImage = nullptr;
    from.unsharedImage = nullptr;
    from.ownsUnshared = false;
}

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
    HandleAssign(image, other.image);
    if (other.image.unsharedImage) {
        image.ownsUnshared = false;
        HandleSetUnshared(image, other.image.unsharedImage);
    }
}

GlyphLayer::~GlyphLayer()
{
    HandleRelease(image);
}

Image* GlyphLayer::GetImage() const
{
    return HandleImage(image);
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
