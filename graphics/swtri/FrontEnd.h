#pragma once
// The rasteriser's front end as a reusable piece: the draw's flags, clip and texture record,
// and one strip triangle at a time clipped and converted to fixed point. The strip draw and
// the axis-aligned quad path both build their triangles here, so they see the same vertices.
#include "graphics/Color.h"
#include "graphics/Rect.h"
#include "graphics/TexturedVertex.h"
#include "graphics/swtri/SoftwareRasteriser.h"
#include "graphics/swtri/TriangleFillers.h"

#include <cstdint>

namespace Fw::swtri {

// A clipped polygon has at most seven vertices; the lists leave room to spare.
inline constexpr int kPolygonCapacity = 64;

class StripFrontEnd {
public:
    // False when nothing can be drawn at all (unknown format, empty clip, no destination).
    bool Begin(const Rect& clipRect, const Color& colour, const SwTextureSource* texture, void* destination,
               int32_t format, bool bilinear);

    // Strip triangle k of `vertices`, clipped and converted into out[0 .. n - 1]; returns n,
    // 0 when the triangle is dropped. The texture's pixels are fetched with the first
    // triangle that survives.
    int Polygon(const TexturedVertex* vertices, int32_t k, bool vertexColours, FillerVertex* out);
    // Fills `texture` from the source, once per draw (Polygon does it for the first triangle).
    void FetchTexture();

    FillerClip clip;
    FillerTint tint;
    FillerTexture texture;
    bool tinted = false;
    bool textured = false;
    bool blended = false;

private:
    const SwTextureSource* m_source = nullptr;
    float m_xmin = 0, m_ymin = 0, m_xmax = 0, m_ymax = 0;
    float m_texW = 0, m_texH = 0;
    int64_t m_stride = 0, m_texelCount = 0;
    bool m_pixelsFetched = false;
};

} // namespace Fw::swtri
