#pragma once
#include <memory>
#include <string>

#include "graphics/CelAnimation.h"
#include "graphics/Color.h"
#include "graphics/Matrix3x3.h"
#include "graphics/Rect.h"
#include "graphics/TexturedVertex.h"

namespace Fw {

class DDImage;
class MemoryImage;

// One horizontal run of pixels, in the order the span fills take them.
struct Span {
    int y = 0;
    int x = 0;
    int width = 0;
};

// Root of every image: name, size, cel grid and animation, and the drawing operations
// that every destination offers. The defaults draw nothing, so an image that cannot be
// drawn onto silently swallows drawing. Draw mode 0 is normal (alpha blend), 1 additive.
// The colour of a blit tints the source; Color::White means no tint.
class Image {
public:
    bool usedAsSource = false; // set by every blit that reads this image
    std::string filePath;
    int width = 0;
    int height = 0;
    int celRows = 1;
    int celCols = 1;
    std::unique_ptr<CelAnimation> celAnimation; // null when not animated

    Image() = default;
    // Copies size, cel grid and a full copy of the animation; not the path or the used flag.
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    // The image as the classes every draw asks about, without a dynamic_cast per draw: this
    // image when it is one, else null.
    MemoryImage* AsMemoryImage() const { return m_asMemoryImage; }
    DDImage* AsDDImage() const { return m_asDDImage; }

    // Replaces rows, columns and animation by those of another image.
    void CopyCelAttributes(const Image& other);

    // points: x, y pairs; clip may be null. Returns whether anything was drawn.
    virtual bool FillPoly(const int* points, int count, const Rect* clip, const Color& color, int drawMode,
                          float offsetX, float offsetY);
    virtual void FillRect(const Rect& rect, const Color& color, int drawMode);
    // Outline covering width + 1 by height + 1 pixels, through this image's FillRect.
    virtual void DrawRect(const Rect& rect, const Color& color, int drawMode);
    virtual void ClearRect(const Rect& rect);
    virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    virtual void DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    // One FillRect per span, in array order.
    virtual void FillSpans(const Span* spans, int count, const Color& color, int drawMode);
    // mask holds one coverage byte per pixel; passThrough is handed on unchanged by
    // destinations that forward to a memory image.
    virtual void FillSpansCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                   const uint8_t* mask, int maskX, int maskY, int maskStride, int passThrough = 0);
    virtual void BlitImage(Image& src, int x, int y, const Rect& srcRect, const Color& color, int drawMode);
    virtual void BlitImageF(Image& src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                            int drawMode);
    // angle in radians; the centre is relative to the source rect.
    virtual void BlitImageRotated(Image& src, float x, float y, const Rect& srcRect, const Rect& clip,
                                  const Color& color, int drawMode, double angle, float centerX, float centerY);
    virtual void BlitImageStretched(Image& src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                    const Color& color, int drawMode, bool fastStretch);
    virtual void BlitImageMatrix(Image& src, float x, float y, const Matrix3x3& matrix, const Rect& clip,
                                 const Color& color, int drawMode, const Rect& srcRect, bool bilinear);
    // triangles: three vertices per triangle.
    virtual void BlitTriangles(Image& src, const TexturedVertex* triangles, int triangleCount, const Rect& clip,
                               const Color& color, int drawMode, float offsetX, float offsetY, bool bilinear);
    virtual void BlitImageFlipped(Image& src, int x, int y, const Rect& srcRect, const Color& color, int drawMode);
    virtual void BlitImageStretchedFlipped(Image& src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                           const Color& color, int drawMode, bool fastStretch);

protected:
    // Set by the constructors of those classes.
    MemoryImage* m_asMemoryImage = nullptr;
    DDImage* m_asDDImage = nullptr;
};

} // namespace Fw
