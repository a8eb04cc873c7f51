/*
 * Supplies the base behaviour of an image: copying its size and cel data, and drawing operations
 * that do nothing until a subclass overrides them. DrawRect and FillSpans are the exceptions: both
 * reduce to calls of the virtual FillRect, so a subclass that overrides only that one gets
 * outlines and spans as well.
 */
#include "graphics/Image.h"

namespace Fw {

// The downcast pointers stay null here, since they have to name the new object and not the one
// copied from.
Image::Image(const Image& other)
    : width(other.width), height(other.height), celRows(other.celRows), celCols(other.celCols),
      celAnimation(other.celAnimation ? std::make_unique<CelAnimation>(*other.celAnimation) : nullptr)
{
}

Image::~Image() = default;

void Image::CopyCelAttributes(const Image& other)
{
    if (&other == this)
        return;
    celRows = other.celRows;
    celCols = other.celCols;
    celAnimation = other.celAnimation ? std::make_unique<CelAnimation>(*other.celAnimation) : nullptr;
}

bool Image::FillPoly(const int*, int, const Rect*, const Color&, int, float, float)
{
    return false;
}

void Image::FillRect(const Rect&, const Color&, int) {}

void Image::DrawRect(const Rect& r, const Color& color, int drawMode)
{
    // The horizontal edges take the corners and the vertical ones start a row lower and stop a row
    // short, so an additive or translucent outline hits no pixel twice: width 4 and height 3 give
    // rows of 5 pixels and columns of 2.
    FillRect(Rect(r.x, r.y, r.width + 1, 1), color, drawMode);
    FillRect(Rect(r.x, r.y + r.height, r.width + 1, 1), color, drawMode);
    FillRect(Rect(r.x, r.y + 1, 1, r.height - 1), color, drawMode);
    FillRect(Rect(r.x + r.width, r.y + 1, 1, r.height - 1), color, drawMode);
}

void Image::ClearRect(const Rect&) {}
void Image::DrawLine(double, double, double, double, const Color&, int) {}
void Image::DrawLineSmooth(double, double, double, double, const Color&, int) {}

void Image::FillSpans(const Span* spans, int count, const Color& color, int drawMode)
{
    for (int i = 0; i < count; ++i)
        FillRect(Rect(spans[i].x, spans[i].y, spans[i].width, 1), color, drawMode);
}

void Image::FillSpansCoverage(const Span*, int, const Color&, int, const uint8_t*, int, int, int, int) {}
void Image::BlitImage(Image&, int, int, const Rect&, const Color&, int) {}
void Image::BlitImageF(Image&, float, float, const Rect&, const Rect&, const Color&, int) {}
void Image::BlitImageRotated(Image&, float, float, const Rect&, const Rect&, const Color&, int, double, float, float)
{
}
void Image::BlitImageStretched(Image&, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}
void Image::BlitImageMatrix(Image&, float, float, const Matrix3x3&, const Rect&, const Color&, int, const Rect&, bool)
{
}
void Image::BlitTriangles(Image&, const TexturedVertex*, int, const Rect&, const Color&, int, float, float, bool) {}
void Image::BlitImageFlipped(Image&, int, int, const Rect&, const Color&, int) {}
void Image::BlitImageStretchedFlipped(Image&, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}

} // namespace Fw
