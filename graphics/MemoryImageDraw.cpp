#include "graphics/MemoryImage.h"

namespace Fw {

void MemoryImage::FillRect(const Rect&, const Color&, int) {}
void MemoryImage::ClearRect(const Rect&) {}
void MemoryImage::DrawLine(double, double, double, double, const Color&, int) {}
void MemoryImage::DrawLineSmooth(double, double, double, double, const Color&, int) {}
void MemoryImage::FillSpansCoverage(const Span*, int, const Color&, int, const uint8_t*, int, int, int, int) {}
void MemoryImage::BlitImage(Image&, int, int, const Rect&, const Color&, int) {}
void MemoryImage::BlitImageF(Image&, float, float, const Rect&, const Rect&, const Color&, int) {}
void MemoryImage::BlitImageRotated(Image&, float, float, const Rect&, const Rect&, const Color&, int, double, float,
                                   float)
{
}
void MemoryImage::BlitImageStretched(Image&, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}
void MemoryImage::BlitImageMatrix(Image&, float, float, const Matrix3x3&, const Rect&, const Color&, int,
                                  const Rect&, bool)
{
}
void MemoryImage::BlitTriangles(Image&, const TexturedVertex*, int, const Rect&, const Color&, int, float, float,
                                bool)
{
}
bool MemoryImage::StretchMapping(const Rect&, const Rect&, const Rect&, Rect&, RectDouble&) { return false; }
bool MemoryImage::StretchMappingMirrored(const Rect&, const Rect&, const Rect&, Rect&, RectDouble&) { return false; }
bool MemoryImage::RotatedBounds(const Rect&, const Rect&, double, float, float, float, float, RectDouble&)
{
    return false;
}
void MemoryImage::StretchSmoothArea(MemoryImage&, const RectDouble&, const Rect&) {}
void MemoryImage::DrawMatrixQuad(MemoryImage&, const Rect&, const Matrix3x3&, float, float, const Rect&, const Color&,
                                 void*, int, int, bool)
{
}
void MemoryImage::DrawTriangleList(MemoryImage&, const TexturedVertex*, int, const Rect&, const Color&, float, float,
                                   void*, int, int, bool)
{
}
uint32_t* MemoryImage::BeginDraw() { return GetPixels(); }
void MemoryImage::EndDraw(bool) { OnPixelsChanged(); }
void MemoryImage::BlendPixel(uint32_t&, uint32_t, int) {}
void MemoryImage::BlitNormal(MemoryImage&, int, int, const Rect&, const Color&) {}
void MemoryImage::BlitAdditive(MemoryImage&, int, int, const Rect&, const Color&) {}

} // namespace Fw
