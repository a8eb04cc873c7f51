/*
 * Turns drawing requests in local coordinates into blits, fills and text on one destination image.
 * A call typically adds the translation, converts to whole pixels where the operation needs them,
 * applies or passes on the clip rectangle, and leaves the pixels to the destination or the font.
 * Colour, clip, font, translation and scale live in the inherited state, which can be saved and
 * restored as a stack or copied into a temporary context whose changes end with it. Quad queries
 * predict which pixels a matrix draw may touch or surely covers, without drawing. Wrapped text is
 * built on the single-line routine, which both draws and measures and understands inline colour
 * escapes.
 */
#include "graphics/Graphics.h"

#include "base/Numeric.h"

#include <cmath>

#include "graphics/DDImage.h"
#include "graphics/Font.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"

namespace Fw {

namespace {

// Whether the image is the display's draw surface while 3D drawing is active.
bool Is3DTarget(Image* image)
{
    DDImage* surfaceImage = image ? image->AsDDImage() : nullptr;
    return surfaceImage && surfaceImage->Is3DTarget();
}

// One shared image serves every context constructed without a destination, so the drawing methods
// can use the destination pointer without a null test.
Image& EmptyImage()
{
    static Image empty;
    return empty;
}

// Accepts both letter cases. Any other character counts as 0, so a malformed colour escape still
// yields a colour instead of an error.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

} // namespace

// The clip starts as the whole destination. A null image selects the shared empty image and leaves
// the 3D flag false.
Graphics::Graphics(Image* image)
{
    destination = image ? image : &EmptyImage();
    clipRect = Rect(0, 0, destination->width, destination->height);
    is3D = Is3DTarget(image);
}

// Copies the drawing state but not the stack of saved states, so a restore on the copy does
// nothing until the copy has saved a state of its own.
Graphics::Graphics(const Graphics& other) : GraphicsState(other) {}

Graphics::~Graphics() = default;

// The caller owns the returned object and must delete it.
Graphics* Graphics::CloneOnHeap() const
{
    return new Graphics(*this);
}

void Graphics::SaveState()
{
    m_stack.push_back(State());
}

void Graphics::RestoreState()
{
    // A restore without a matching save leaves the state as it is.
    if (m_stack.empty())
        return;
    // The assignment must come before the pop, because back() refers to the element that the pop
    // destroys.
    static_cast<GraphicsState&>(*this) = m_stack.back();
    m_stack.pop_back();
}

void Graphics::FillRect(int x, int y, int w, int h)
{
    // A fully transparent colour ends the call early. Otherwise position is translated and the
    // result is cut to the clip here, so the destination receives only the visible part; the scale
    // fields play no part.
    if (color.alpha == 0)
        return;
    const Rect r = Rect::Intersection(Rect(ToPixel(float(x) + translateX), ToPixel(float(y) + translateY), w, h), clipRect);
    destination->FillRect(r, color, drawMode);
}

// Fills a rectangle but leaves the pixels of keep untouched. Only x and y are translated: keep
// must already be in destination coordinates.
void Graphics::FillRectExcept(int x, int y, int w, int h, const Rect& keep)
{
    if (color.alpha == 0)
        return;
    const Rect r = Rect::Intersection(Rect(int(float(x) + translateX), int(float(y) + translateY), w, h), clipRect);
    const Rect k = Rect::Intersection(r, keep);
    if (k.IsEmpty()) {
        destination->FillRect(r, color, drawMode);
        return;
    }
    // The area around the kept part splits into full-width strips above and below and two side
    // pieces of the kept height. They do not overlap, so a translucent colour is blended once per
    // pixel. For r = (0,0,10,10) and k = (2,3,4,5) they are (0,0,10,3), (0,8,10,2), (0,3,2,5) and
    // (6,3,4,5), 80 pixels in all.
    const int right = r.x + r.width, bottom = r.y + r.height, kRight = k.x + k.width, kBottom = k.y + k.height;
    const Rect pieces[4] = {Rect(r.x, r.y, r.width, k.y - r.y), Rect(r.x, kBottom, r.width, bottom - kBottom),
                            Rect(r.x, k.y, k.x - r.x, k.height), Rect(kRight, k.y, right - kRight, k.height)};
    for (const Rect& piece : pieces)
        if (!piece.IsEmpty())
            destination->FillRect(piece, color, drawMode);
}

void Graphics::DrawRect(int x, int y, int w, int h)
{
    if (color.alpha == 0)
        return;
    const int tx = ToPixel(float(x) + translateX);
    const int ty = ToPixel(float(y) + translateY);
    // The outline includes column x + w and row y + h, so it spans one pixel more than w and h
    // each way; the clip test has to use that larger size.
    const Rect outline(tx, ty, w + 1, h + 1);
    if (outline.x >= clipRect.x && outline.y >= clipRect.y &&
        outline.x + outline.width <= clipRect.x + clipRect.width &&
        outline.y + outline.height <= clipRect.y + clipRect.height) {
        destination->DrawRect(Rect(tx, ty, w, h), color, drawMode);
        return;
    }
    // A partly clipped outline is drawn as four one-pixel fills, each clipped by FillRect. The
    // sides skip the corner rows so that no corner is blended twice: w = 4, h = 3 gives rows of 5
    // pixels and sides of 2, 14 pixels in all.
    FillRect(x, y, w + 1, 1);
    FillRect(x, y + h, w + 1, 1);
    FillRect(x, y + 1, 1, h - 1);
    FillRect(x + w, y + 1, 1, h - 1);
}

// Cuts the segment to the clip in place, first by x and then by y, and returns false when nothing
// is left. The end points may come back swapped, and may have changed even when the result is
// false, so callers must not rely on their order.
bool Graphics::ClipLine(double& x1, double& y1, double& x2, double& y2) const
{
    const double left = clipRect.x;
    const double right = double(clipRect.x) + clipRect.width; // first column past the clip
    const double top = clipRect.y;
    const double bottom = double(clipRect.y) + clipRect.height;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (x1 < left) {
        if (x2 < left)
            return false;
        // Here x1 < left <= x2, so the slope's divisor is not zero. The same holds for the other
        // three cuts, which each follow a test that the end points lie on different sides.
        y1 = y1 + (y2 - y1) / (x2 - x1) * (left - x1);
        x1 = left;
    }
    if (x2 >= right) {
        if (x1 >= right)
            return false;
        // The end point moves to the last column inside the clip, not to the first one past it.
        // With right = 10, the line (0,0)-(20,10) ends at x = 9, y = 10 + 0.5 * (9 - 20) = 4.5.
        const double r = right - 1;
        y2 = y2 + (y2 - y1) / (x2 - x1) * (r - x2);
        x2 = r;
    }
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (y1 < top) {
        if (y2 < top)
            return false;
        x1 = x1 + (x2 - x1) / (y2 - y1) * (top - y1);
        y1 = top;
    }
    if (y2 >= bottom) {
        if (y1 >= bottom)
            return false;
        const double b = bottom - 1;
        x2 = x2 + (x2 - x1) / (y2 - y1) * (b - y2);
        y2 = b;
    }
    return true;
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2)
{
    double ax = double(float(x1) + translateX);
    double ay = double(float(y1) + translateY);
    double bx = double(float(x2) + translateX);
    double by = double(float(y2) + translateY);
    if (!ClipLine(ax, ay, bx, by))
        return;
    destination->DrawLine(ax, ay, bx, by, color, drawMode);
}

void Graphics::DrawText(const std::string& text, int x, int y, float angle)
{
    // Without a font nothing is drawn. The position goes to the font untranslated, together with
    // this context.
    if (!font)
        return;
    font->DrawText(*this, x, y, angle, text, color, clipRect);
}

// --- images -----------------------------------------------------------------------------

void Graphics::DrawImageAt(Image* image, int x, int y)
{
    if (!image)
        return;
    // Unscaled images are clipped here, and the source start moves by the amount cut off: a
    // 20-pixel-wide image placed at x = -5 with the clip at 0 is read from column 5 for 15
    // columns. Scaled images take the region path.
    if (scaleX == 1.0f && scaleY == 1.0f) {
        const Rect dest(ToPixel(float(x) + translateX), ToPixel(float(y) + translateY), image->width, image->height);
        const Rect c = Rect::Intersection(dest, clipRect);
        if (c.width > 0 && c.height > 0)
            destination->BlitImage(*image, c.x, c.y, Rect(c.x - dest.x, c.y - dest.y, c.width, c.height),
                                   ImageColor(), drawMode);
        return;
    }
    DrawImageRegionAt(image, x, y, Rect(0, 0, image->width, image->height));
}

void Graphics::DrawImageRegionAt(Image* image, int x, int y, const Rect& s)
{
    // A source region reaching past the image's right or bottom edge draws nothing at all; it is
    // not trimmed.
    if (!image || s.x + s.width > image->width || s.y + s.height > image->height)
        return;
    const int tx = ToPixel(float(x) + translateX);
    const int ty = ToPixel(float(y) + translateY);
    if (scaleX == 1.0f && scaleY == 1.0f) {
        const Rect c = Rect::Intersection(Rect(tx, ty, s.width, s.height), clipRect);
        if (c.width > 0 && c.height > 0)
            destination->BlitImage(*image, c.x, c.y, Rect(s.x + c.x - tx, s.y + c.y - ty, c.width, c.height),
                                   ImageColor(), drawMode);
        return;
    }
    // Scaling is about the scale origin, after translation. Flooring the start and rounding the
    // size up keeps adjacent regions from leaving a gap: with origin 10 and scale 1.5, a 5-wide
    // region at 15 starts at 17 and is 8 wide, ending at 25, exactly where a region at 20 begins.
    const Rect dest(ToPixel(std::floor((float(tx) - scaleOriginX) * scaleX) + scaleOriginX),
                    ToPixel(std::floor((float(ty) - scaleOriginY) * scaleY) + scaleOriginY),
                    ToPixel(std::ceil(float(s.width) * scaleX)), ToPixel(std::ceil(float(s.height) * scaleY)));
    destination->BlitImageStretched(*image, dest, s, clipRect, ImageColor(), drawMode, fastStretch);
}

void Graphics::DrawImageFlipped(Image* image, int x, int y, const Rect& s)
{
    if (!image || s.x + s.width > image->width || s.y + s.height > image->height)
        return;
    const Rect dest(ToPixel(float(x) + translateX), ToPixel(float(y) + translateY), s.width, s.height);
    const Rect c = Rect::Intersection(dest, clipRect);
    // Because the picture is mirrored, pixels clipped on the left are dropped from the right end
    // of the source. For a 10-wide region at x = 0 with the clip starting at 3, the source start
    // is 0 + 10 + 0 - 3 - 7 = 0, so its last three columns go unused.
    if (c.width > 0 && c.height > 0)
        destination->BlitImageFlipped(
            *image, c.x, c.y, Rect(s.x + s.width + dest.x - c.x - c.width, s.y + c.y - dest.y, c.width, c.height),
            ImageColor(), drawMode);
}

void Graphics::DrawImageInRect(Image* image, int x, int y, int w, int h)
{
    if (!image)
        return;
    // The given size is the final size; the scale fields are not applied. The clip is passed along
    // instead of trimming the rectangle, which would change the stretch ratio.
    destination->BlitImageStretched(*image, Rect(ToPixel(float(x) + translateX), ToPixel(float(y) + translateY), w, h),
                                    Rect(0, 0, image->width, image->height), clipRect, ImageColor(), drawMode,
                                    fastStretch);
}

void Graphics::DrawImageRegionInRect(const Rect& dest, Image* image, const Rect& src)
{
    if (!image)
        return;
    destination->BlitImageStretched(
        *image, Rect(ToPixel(float(dest.x) + translateX), ToPixel(float(dest.y) + translateY), dest.width, dest.height), src,
        clipRect, ImageColor(), drawMode, fastStretch);
}

void Graphics::DrawImageInRectFlipped(const Rect& dest, const Rect& src, Image* image, bool mirror)
{
    if (!image)
        return;
    // Without mirroring this is the ordinary stretched draw; only the mirrored case needs the
    // destination's flipping blit.
    if (!mirror) {
        DrawImageRegionInRect(dest, image, src);
        return;
    }
    destination->BlitImageStretchedFlipped(
        *image, Rect(ToPixel(float(dest.x) + translateX), ToPixel(float(dest.y) + translateY), dest.width, dest.height), src,
        clipRect, ImageColor(), drawMode, fastStretch);
}

void Graphics::DrawImageAtF(Image* image, float x, float y, const Rect& src)
{
    if (!image)
        return;
    // The translated position stays fractional and unrounded, unlike in the integer draws.
    destination->BlitImageF(*image, x + translateX, y + translateY, src, clipRect, ImageColor(), drawMode);
}

void Graphics::DrawImageRotated(Image* image, float x, float y, double angle, float centerX, float centerY,
                                const Rect* src)
{
    if (!image)
        return;
    // A null source rectangle means the whole image.
    const Rect whole(0, 0, image->width, image->height);
    destination->BlitImageRotated(*image, x + translateX, y + translateY, src ? *src : whole, clipRect, ImageColor(),
                                  drawMode, angle, centerX, centerY);
}

void Graphics::DrawImageWithMatrix(Image* image, const Matrix3x3& matrix, const Rect& src, float x, float y)
{
    if (!image)
        return;
    destination->BlitImageMatrix(*image, x + translateX, y + translateY, matrix, clipRect, ImageColor(), drawMode,
                                 src, bilinear);
}

void Graphics::DrawImageWithTransform(Image* image, Transform2D& t, const Rect& s, float x, float y)
{
    if (!image)
        return;
    // The position names the centre of the drawn region, so the simple paths below subtract half
    // its size to find the top left corner.
    const float hw = float(s.width) * 0.5f;
    const float hh = float(s.height) * 0.5f;
    const bool threeD = Is3DTarget(destination);
    // Complex transforms, and any transform on a 3D target, go through the matrix. It must be
    // updated first, which is why the transform is not const. The remaining cases use simpler
    // blits.
    if (t.complex || threeD) {
        t.UpdateMatrix();
        DrawImageWithMatrix(image, t.matrix, s, x, y);
        return;
    }
    if (t.hasRotation) {
        DrawImageRotated(image, t.afterX + x - (hw - t.beforeX) + 0.5f, t.afterY + y - (hh - t.beforeY) + 0.5f,
                         t.rotation, hw - t.beforeX, hh - t.beforeY, &s);
    } else if (t.hasScale) {
        // A pure mirror keeps the size, so it can use the unstretched flipped blit.
        if (t.scaleX == -1.0f && t.scaleY == 1.0f) {
            DrawImageFlipped(image, ToPixel(t.afterX + t.beforeX + x - hw + 0.5f),
                             ToPixel(t.afterY + t.beforeY + y - hh + 0.5f), s);
        } else if (t.scaleX == -1.0f) {
            DrawImageInRectFlipped(Rect(ToPixel(t.afterX + x - hw), ToPixel(t.afterY + y - t.scaleY * hh), ToPixel(hw * 2),
                                        ToPixel(t.scaleY * hh * 2)),
                                   s, image, true);
        } else {
            // The scaled rectangle stays centred: a 20 by 10 region at (100,50) with scale 2 and
            // no offsets becomes 40 by 20 at (80,40).
            DrawImageInRectFlipped(Rect(ToPixel(t.afterX + x - t.scaleX * hw), ToPixel(t.afterY + y - t.scaleY * hh),
                                        ToPixel(t.scaleX * hw * 2), ToPixel(t.scaleY * hh * 2)),
                                   s, image, false);
        }
    } else {
        DrawImageAtF(image, x + (t.afterX + t.beforeX) - hw + 0.5f, y + (t.afterY + t.beforeY) - hh + 0.5f, s);
    }
}

Rect DrawnQuad::Reach() const
{
    if (IsEmpty())
        return Rect();
    // Written as a negated test so that NaN edges fail it too. Edges too large for the int
    // conversions below fall back to the whole drawable area, since this result may be too big but
    // must not be too small.
    if (!(left > -1e9f && top > -1e9f && right < 1e9f && bottom < 1e9f))
        return Drawable();
    // A pixel's sample lies on its integer coordinates in the quad's space; the draw reaches
    // the samples from the left and top edges up to the right and bottom ones. The margin
    // takes in the rasteriser's rounding to fixed point.
    constexpr double kMargin = 1.0 / 64;
    // Edges at 10.3 and 20.7 give x0 = 11 and x1 = 21, that is columns 11 to 20.
    const int x0 = int(std::ceil(double(left) - kMargin)), y0 = int(std::ceil(double(top) - kMargin));
    const int x1 = int(std::floor(double(right) + kMargin)) + 1, y1 = int(std::floor(double(bottom) + kMargin)) + 1;
    return Rect::Intersection(Rect(x0, y0, x1 - x0, y1 - y0), Drawable());
}

Rect DrawnQuad::Drawable() const
{
    // The rasteriser clips to the last column and row of the clip rectangle as an edge, and an
    // edge's own samples on the right and bottom are not drawn.
    return Rect(clip.x, clip.y, std::max(0, clip.width - 1), std::max(0, clip.height - 1));
}

Rect DrawnQuad::Interior() const
{
    // The samples strictly between the edges, by more than the rasteriser's rounding: a
    // sample on or past an edge is left to the draw.
    constexpr double kMargin = 1.0 / 64;
    // A sample exactly on an edge is excluded: edges at 10 and 20 give x0 = 11 and x1 = 20,
    // columns 11 to 19.
    const double x0 = std::floor(double(left) + kMargin) + 1, y0 = std::floor(double(top) + kMargin) + 1;
    const double x1 = std::ceil(double(right) - kMargin), y1 = std::ceil(double(bottom) - kMargin);
    // Here doubt gives an empty rectangle, the reverse of Reach, because callers may take these
    // pixels as surely covered.
    if (IsEmpty() || !(x0 < x1 && y0 < y1) || x0 < -1e9 || y0 < -1e9 || x1 > 1e9 || y1 > 1e9)
        return Rect();
    return Rect::Intersection(Rect(int(x0), int(y0), int(x1 - x0), int(y1 - y0)), Certain());
}

Rect DrawnQuad::Certain() const
{
    // A quad reaching well past the clip's left or top edge is cut there first, and the cut
    // edge's rounding may leave out the clip's first column or row: those are left to others.
    Rect r = Drawable();
    if (left < float(clip.x) - 1.0f && r.width > 0) {
        ++r.x;
        --r.width;
    }
    if (top < float(clip.y) - 1.0f && r.height > 0) {
        ++r.y;
        --r.height;
    }
    return r;
}

bool DrawnQuad::Inside(const DrawnQuad& outer) const
{
    if (IsEmpty() || outer.IsEmpty())
        return false;
    // Nested edges alone are not enough, since the outer quad's clip may drop pixels. Each pixel
    // this quad may touch must also be one the outer quad is certain to draw; the intersection
    // equals the reach only in that case.
    const Rect reach = Reach();
    return left >= outer.left && top >= outer.top && right <= outer.right && bottom <= outer.bottom &&
           Rect::Intersection(reach, outer.Certain()) == reach;
}

// Works out the axis-aligned quad that the matrix path would draw, without drawing it. A default
// quad means no prediction can be made.
DrawnQuad Graphics::QuadOf(Image* image, Transform2D& t, const Rect& s, float x, float y) const
{
    MemoryImage* m = image ? image->AsMemoryImage() : nullptr;
    // Only complex transforms qualify, as others may take the simpler blits of
    // DrawImageWithTransform. The source region must lie wholly inside the image.
    if (!m || !destination || !t.complex || s.width <= 0 || s.height <= 0 || s.x < 0 || s.y < 0 ||
        s.x + s.width > m->width || s.y + s.height > m->height)
        return DrawnQuad();
    // A display surface must draw matrix quads itself; any other destination must be a memory
    // image. The variable declared in the first condition is still in scope in the else branch.
    if (DDImage* surface = destination->AsDDImage(); surface && !surface->DrawsMatrixQuads())
        return DrawnQuad();
    else if (!surface && !destination->AsMemoryImage())
        return DrawnQuad();
    t.UpdateMatrix();
    const Matrix3x3& mx = t.matrix;
    // Zero off-diagonal terms and a positive diagonal rule out rotation, shear and mirroring, so
    // two opposite corners describe the quad. The negated comparisons also reject NaN.
    if (mx(0, 1) != 0.0f || mx(1, 0) != 0.0f || !(mx(0, 0) > 0.0f) || !(mx(1, 1) > 0.0f))
        return DrawnQuad();
    float at[4][2];
    MemoryImage::MatrixQuadCorners(s, mx, x + translateX, y + translateY, at);
    DrawnQuad q;
    q.left = at[0][0];
    q.top = at[0][1];
    q.right = at[3][0];
    q.bottom = at[3][1];
    // The state's clip may extend past the destination, so it is cut to the image bounds before
    // pixels are promised.
    q.clip = Rect::Intersection(clipRect, Rect(0, 0, destination->width, destination->height));
    return q;
}

DrawnQuad Graphics::OpaqueQuadOf(Image* image, Transform2D& t, const Rect& s, float x, float y) const
{
    // Above 240 the stores write the colour without reading the destination.
    const Color c = ImageColor();
    // The cheap colour test comes before the image analysis. A tint passes if it is plain white or
    // its alpha is at least 241.
    if (!(c == Color::White) && c.alpha <= 240)
        return DrawnQuad();
    MemoryImage* m = image ? image->AsMemoryImage() : nullptr;
    if (!m)
        return DrawnQuad();
    // Must run before the two flags are read.
    m->AnalyseAlpha();
    if (m->hasTransparency || m->hasPartialAlpha)
        return DrawnQuad();
    return QuadOf(image, t, s, x, y);
}

Rect Graphics::OpaqueCoverOf(Image* image, Transform2D& t, const Rect& s, float x, float y) const
{
    return OpaqueQuadOf(image, t, s, x, y).Interior();
}

// Can only narrow the clip. To widen it again, restore a saved state or, as the tiled frames do,
// work on a temporary copy.
void Graphics::IntersectClip(int x, int y, int w, int h)
{
    clipRect = Rect::Intersection(clipRect, Rect(ToPixel(float(x) + translateX), ToPixel(float(y) + translateY), w, h));
}

// --- tiled frames -----------------------------------------------------------------------

void Graphics::DrawTiledFrame(const Rect& dest, Image* image)
{
    if (!image)
        return;
    DrawTiledFrameRegion(dest, Rect(0, 0, image->width, image->height), image);
}

void Graphics::DrawTiledFrameRegion(const Rect& d, const Rect& s, Image* image)
{
    // Builds a frame from a three by three division of the source: corners are drawn once, edges
    // and centre are repeated to fill the rest. Non-positive source sizes would break the tile
    // arithmetic.
    if (!image || s.width <= 0 || s.height <= 0)
        return;
    // The middle takes the remainder of the division: a width of 10 splits into 3, 4 and 3, and a
    // width of 2 into 0, 2 and 0.
    const int cw = s.width / 3;
    const int ch = s.height / 3;
    const int mw = std::max(1, s.width - 2 * cw);
    const int mh = std::max(1, s.height - 2 * ch);
    // Rounds up so that a last partial tile is still drawn and then cut by the clip. With corners
    // of 3 and a middle of 4, a width of 31 leaves 25 pixels, hence 7 columns with one pixel of
    // the last visible.
    auto ceilDiv = [](int n, int m) { return (n + m - 1) / m; };

    DrawImageRegionAt(image, d.x, d.y, Rect(s.x, s.y, cw, ch));
    DrawImageRegionAt(image, d.x + d.width - cw, d.y, Rect(s.x + cw + mw, s.y, cw, ch));
    DrawImageRegionAt(image, d.x, d.y + d.height - ch, Rect(s.x, s.y + ch + mh, cw, ch));
    DrawImageRegionAt(image, d.x + d.width - cw, d.y + d.height - ch, Rect(s.x + cw + mw, s.y + ch + mh, cw, ch));

    const int columns = ceilDiv(d.width - 2 * cw, mw);
    const int rows = ceilDiv(d.height - 2 * ch, mh);
    {
        // The copy confines the narrowed clip to this block. The clip keeps the last top and
        // bottom tiles from running over the right-hand corners.
        Graphics g(*this);
        g.IntersectClip(d.x + cw, d.y, d.width - 2 * cw, d.height);
        for (int i = 0; i < columns; ++i) {
            g.DrawImageRegionAt(image, d.x + cw + i * mw, d.y, Rect(s.x + cw, s.y, mw, ch));
            g.DrawImageRegionAt(image, d.x + cw + i * mw, d.y + d.height - ch, Rect(s.x + cw, s.y + ch + mh, mw, ch));
        }
    }
    {
        Graphics g(*this);
        // Only the vertical extent needs cutting here, because the side tiles have exactly the
        // corner width.
        g.IntersectClip(d.x, d.y + ch, d.width, d.height - 2 * ch);
        for (int j = 0; j < rows; ++j) {
            g.DrawImageRegionAt(image, d.x, d.y + ch + j * mh, Rect(s.x, s.y + ch, cw, mh));
            g.DrawImageRegionAt(image, d.x + d.width - cw, d.y + ch + j * mh, Rect(s.x + cw + mw, s.y + ch, cw, mh));
        }
    }
    {
        Graphics g(*this);
        g.IntersectClip(d.x + cw, d.y + ch, d.width - 2 * cw, d.height - 2 * ch);
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i)
                g.DrawImageRegionAt(image, d.x + cw + i * mw, d.y + ch + j * mh, Rect(s.x + cw, s.y + ch, mw, mh));
    }
}

// --- text -------------------------------------------------------------------------------

int Graphics::DrawTextLine(const std::string& text, int x, int y, float angle, int width, int justification,
                           bool draw, int offset, int length, int oldColor)
{
    // Returns the line's width in pixels, with escapes counting nothing. Justification 0 centres,
    // 1 aligns right, and other values start at x.
    if (!font)
        return 0;
    // The value -1 stands for the current colour. It is what an oldclr escape returns to.
    if (oldColor == -1)
        oldColor = int(color.ToARGB());
    if (draw && (justification == 0 || justification == 1)) {
        // Alignment needs the width first, so the routine calls itself with drawing off, which
        // also stops further recursion. For a width of 100 and text of 40, centring adds 30 and
        // right alignment adds 54, keeping a 6-pixel margin.
        const int w = DrawTextLine(text, x, y, angle, width, -1, false, offset, length, oldColor);
        if (justification == 0)
            x += (width - w) / 2;
        else
            x += width - w - 6;
    }
    const int size = int(text.size());
    if (offset < 0)
        offset = 0;
    int end = offset + length;
    // A negative length means the rest of the string, and a length past the end is cut to it.
    if (length < 0 || end > size)
        end = size;

    std::string segment;
    int advance = 0;
    int i = offset;
    while (i < end) {
        const char c = text[size_t(i)];
        if (c == '^' && colorEscapes) {
            // A doubled caret is a literal one.
            if (i + 1 < end && text[size_t(i + 1)] == '^') {
                segment += '^';
                i += 2;
                continue;
            }
            // An escape takes eight characters: the caret, six colour characters and one closing
            // character that is not checked. With end = 10, one starting at 2 just fits and one at
            // 3 does not.
            if (i > end - 8)
                break; // an escape cut short ends the line
            uint32_t value = 0;
            if (text[size_t(i + 1)] == 'o') {
                value = text.compare(size_t(i + 1), 6, "oldclr") == 0 ? uint32_t(oldColor) : 0;
            } else {
                // Six hex digits build up a 0xRRGGBB value: FF8000 gives red 255, green 128 and
                // blue 0.
                for (int k = 0; k < 6; ++k)
                    value = (value << 4) | uint32_t(HexDigit(text[size_t(i + 1 + k)]));
            }
            if (draw) {
                // The text gathered so far must be drawn before the colour changes. Alpha is kept,
                // and the new colour stays in the context after the call, so it carries over to
                // the next wrapped line.
                font->DrawText(*this, x + advance, y, angle, segment, color, clipRect);
                color.red = int((value >> 16) & 0xFF);
                color.green = int((value >> 8) & 0xFF);
                color.blue = int(value & 0xFF);
            }
            advance += font->MeasureText(segment);
            segment.clear();
            i += 8;
            continue;
        }
        segment += c;
        ++i;
    }
    if (draw)
        font->DrawText(*this, x + advance, y, angle, segment, color, clipRect);
    return advance + font->MeasureText(segment);
}

int Graphics::DrawTextWrapped(const Rect& r, const std::string& text, int lineSpacing, int justification)
{
    if (!font)
        return 0;
    // Escapes in the text alter the context's colour, so it is put back at the end.
    const Color saved = color;
    uint32_t entry = color.ToARGB();
    // Opaque white is 0xFFFFFFFF, which as an int is -1. Dropping the top byte loses nothing,
    // since the line routine reads only red, green and blue from this value.
    if (color.alpha == 255)
        entry &= 0x00FFFFFF; // never -1, which would mean "the current colour"
    const int entryColor = int(entry);

    // y is the baseline of the current line, relative to the top of the rectangle.
    int y = font->GetAscent() - font->GetAscentPadding();
    if (lineSpacing == -1)
        lineSpacing = font->GetLineSpacing();

    const int n = int(text.size());
    int lineStart = 0;
    int i = 0;
    int lineWidth = 0;
    int previous = 0;
    int breakPos = -1;
    int lastChar = -1;
    bool stopped = false;
    while (i < n && !stopped) {
        const int c = static_cast<unsigned char>(text[size_t(i)]);
        int k = i;
        if (c == '^' && colorEscapes && i + 1 < n) {
            if (text[size_t(i + 1)] == '^') {
                // The pair is one visible caret, so k moves to its second half and the width is
                // counted once.
                k = i + 1;
            } else {
                i += 8; // escapes have no width
                continue;
            }
        }
        lastChar = c;
        if (c == ' ') {
            breakPos = i;
        } else if (c == '\n') {
            breakPos = i;
            // Makes the line too wide on purpose, so a newline goes through the same breaking code
            // as an overflow.
            lineWidth = r.width + 1;
            k = i + 1;
        }
        lineWidth += font->MeasureCharPair(c, previous);
        previous = c;
        if (lineWidth <= r.width) {
            i = k + 1;
            continue;
        }
        int next;
        // With no space to break at, the word is split before the character that overflowed.
        // Taking at least one character guarantees progress even when the rectangle is narrower
        // than a glyph.
        if (breakPos < 0) {
            if (k < lineStart + 1)
                k = lineStart + 1;
            const int len = std::min(k, n) - lineStart;
            if (len <= 0)
                break;
            lineWidth = DrawTextLine(text, r.x, r.y + y, 0, r.width, justification, true, lineStart, len, entryColor);
            if (lineWidth < 0) {
                stopped = true;
                break;
            }
            next = k;
        } else {
            const int lineTop = ToPixel(float(r.y + y) + translateY);
            // Lines outside the clip vertically are not drawn, but y still advances, so the
            // returned height does not depend on the clip. The extra line spacing at the bottom
            // admits lines whose baseline is below the clip but whose glyphs reach up into it.
            if (lineTop >= clipRect.y && lineTop < clipRect.y + clipRect.height + lineSpacing)
                DrawTextLine(text, r.x, r.y + y, 0, r.width, justification, true, lineStart, breakPos - lineStart,
                             entryColor);
            // The breaking character itself is dropped. After an overflow further spaces are
            // dropped too, so the next line does not start indented; after a newline they are
            // kept.
            next = breakPos + 1;
            if (c != '\n')
                while (next < n && text[size_t(next)] == ' ')
                    ++next;
        }
        y += lineSpacing;
        breakPos = -1;
        lineWidth = 0;
        previous = 0;
        // Scanning resumes at the new line's start, so characters already measured past the break
        // are measured again.
        i = next;
        lineStart = next;
    }
    if (!stopped) {
        if (lineStart < n) {
            const int w = DrawTextLine(text, r.x, r.y + y, 0, r.width, justification, true, lineStart, n - lineStart,
                                       entryColor);
            if (w >= 0)
                y += lineSpacing;
        } else if (lastChar == '\n') {
            y += lineSpacing;
        }
    }
    color = saved;
    // y is one spacing past the last baseline, so that spacing is taken off again. With ascent 10,
    // no padding, descent 3 and spacing 15, "A" gives 3 + 25 - 15 = 13, and with a newline after
    // it 28.
    return font->GetDescent() + y - lineSpacing;
}

int Graphics::MeasureWrappedHeight(int width, const std::string& text, int lineSpacing)
{
    if (!font)
        return 0;
    // Runs the wrapping code itself on a context with no image. Only the font is carried over; the
    // other settings have their initial values. The zero height is harmless, as wrapping never
    // reads it.
    Graphics measuring(nullptr);
    measuring.font = font;
    return measuring.DrawTextWrapped(Rect(0, 0, width, 0), text, lineSpacing, -1);
}

} // namespace Fw
