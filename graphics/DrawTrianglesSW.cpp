/*
 * Passes a triangle strip on to the software rasteriser, describing the texture, if there is one,
 * by its size, alpha flags and a callback that fetches its pixels.
 */
#include "graphics/DrawTrianglesSW.h"

#include "graphics/MemoryImage.h"
#include "graphics/swtri/SoftwareRasteriser.h"

namespace Fw {

namespace {

// The context must be the MemoryImage stored in fetchContext below, as the cast is not checked.
const uint32_t* FetchImagePixels(void* image)
{
    return static_cast<MemoryImage*>(image)->GetPixels();
}

} // namespace

void DrawTrianglesSW(const Rect& clipRect, const Color& colour, const TexturedVertex* vertices, int32_t count,
                     MemoryImage* texture, void* destination, int32_t pitch, int32_t format, bool bilinear,
                     bool vertexColours)
{
    if (texture == nullptr) {
        RasteriseTriangleStrip(clipRect, colour, vertices, count, nullptr, destination, pitch, format, bilinear,
                               vertexColours);
        return;
    }
    // Must run before the two transparency flags are copied, or the rasteriser would get stale
    // values.
    texture->AnalyseAlpha();
    SwTextureSource source;
    source.width = texture->GetWidth();
    source.height = texture->GetHeight();
    source.hasTransparent = texture->hasTransparency;
    source.hasPartialAlpha = texture->hasPartialAlpha;
    source.fetchPixels = &FetchImagePixels;
    source.fetchContext = texture;
    RasteriseTriangleStrip(clipRect, colour, vertices, count, &source, destination, pitch, format, bilinear,
                           vertexColours);
}

} // namespace Fw
