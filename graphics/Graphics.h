#pragma once
#include <string>
#include <vector>

#include "graphics/Color.h"
#include "graphics/Matrix3x3.h"
#include "graphics/Rect.h"
#include "graphics/Transform2D.h"

namespace Fw {

class Font;
class Image;

// The value state of a drawing context; copied field by field.
struct GraphicsState {
    Image* destination = nullptr; // not owned
    float translateX = 0;
    float translateY = 0;
    float scaleX = 1.0f;       // used by DrawImageAt and DrawImageRegionAt only
    float scaleY = 1.0f;
    float scaleOriginX = 0;    // in translated destination coordinates
    float scaleOriginY = 0;
    Rect clipRect;             // destination pixels, translation applied
    Color color{0, 0, 0, 255};
    Font* font = nullptr;      // not owned
    int drawMode = 0;          // 0 normal, 1 additive
    bool colorizeImages = false;
    bool fastStretch = false;
    bool colorEscapes = true;
    bool bilinear = false;
    bool is3D = false;         // the destination is drawn by the 3D renderer
};

// Where an axis-aligned matrix draw lands: its corners as the rasteriser is given them and
// the clip it is drawn with (destination pixels). The rasteriser's coverage grows with the
// quad, so a draw whose quad and reach lie inside another draw's reaches no pixel the other
// does not.
struct DrawnQuad {
    float left = 0, top = 0, right = 0, bottom = 0;
    Rect clip;

    bool IsEmpty() const { return !(left < right && top < bottom) || clip.IsEmpty(); }
    // The pixels a draw of the quad can reach.
    Rect Reach() const;
    // The pixels a draw of the quad certainly reaches, a pixel's margin inside its edges.
    Rect Interior() const;
    // Every pixel a draw of this quad can reach, a draw of `outer` reaches too.
    bool Inside(const DrawnQuad& outer) const;
    // The part of the clip a draw can reach at all: all but its last column and row.
    Rect Drawable() const;
    // The part of Drawable a draw of the quad reaches wherever the quad does.
    Rect Certain() const;
};

// The drawing context handed to widgets and fonts: translates and clips, then forwards
// to the destination image's drawing operations. Also lays out text with colour escapes
// ("^RRGGBB^", "^oldclr^", "^^"), word wrap and justification, and draws tiled frames.
class Graphics : public GraphicsState {
public:
    explicit Graphics(Image* image = nullptr);
    Graphics(const Graphics& other); // the other's state, an empty stack
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();
    Graphics* CloneOnHeap() const;

    void SaveState();
    void RestoreState();

    void FillRect(int x, int y, int w, int h);
    // FillRect without the destination pixels of `keep` (destination coordinates), which a
    // later opaque draw covers.
    void FillRectExcept(int x, int y, int w, int h, const Rect& keep);
    void DrawRect(int x, int y, int w, int h);
    void DrawLine(int x1, int y1, int x2, int y2);
    void DrawText(const std::string& text, int x, int y, float angle = 0);

    void DrawImageAt(Image* image, int x, int y);
    void DrawImageRegionAt(Image* image, int x, int y, const Rect& src);
    void DrawImageFlipped(Image* image, int x, int y, const Rect& src);
    void DrawImageInRect(Image* image, int x, int y, int w, int h);
    void DrawImageRegionInRect(const Rect& dest, Image* image, const Rect& src);
    void DrawImageInRectFlipped(const Rect& dest, const Rect& src, Image* image, bool mirror);
    void DrawImageAtF(Image* image, float x, float y, const Rect& src);
    // angle in radians; src null means the whole image; the centre is relative to src.
    void DrawImageRotated(Image* image, float x, float y, double angle, float centerX, float centerY,
                          const Rect* src = nullptr);
    void DrawImageWithMatrix(Image* image, const Matrix3x3& matrix, const Rect& src, float x, float y);
    void DrawImageWithTransform(Image* image, Transform2D& transform, const Rect& src, float x, float y);

    void IntersectClip(int x, int y, int w, int h);

    // Where DrawImageWithTransform(image, transform, src, x, y) lands when it is drawn by the
    // software rasteriser through an axis-aligned matrix (empty otherwise: a draw this cannot
    // tell about).
    DrawnQuad QuadOf(Image* image, Transform2D& transform, const Rect& src, float x, float y) const;
    // The same where that draw also overwrites every pixel it reaches with an opaque one: an
    // opaque image, untinted or tinted with alpha above 240.
    DrawnQuad OpaqueQuadOf(Image* image, Transform2D& transform, const Rect& src, float x, float y) const;
    // The pixels that draw certainly overwrites with opaque ones: OpaqueQuadOf's interior.
    Rect OpaqueCoverOf(Image* image, Transform2D& transform, const Rect& src, float x, float y) const;

    void DrawTiledFrame(const Rect& dest, Image* image);
    void DrawTiledFrameRegion(const Rect& dest, const Rect& src, Image* image);

    // One line; justification 0 centres, 1 right-aligns, other values leave x. oldColor -1
    // means the current colour. Returns the line's width without the escapes.
    int DrawTextLine(const std::string& text, int x, int y, float angle, int width, int justification, bool draw,
                     int offset = 0, int length = -1, int oldColor = -1);
    // Word-wrapped text in a rectangle; lineSpacing -1 is the font's. Returns the height used.
    int DrawTextWrapped(const Rect& rect, const std::string& text, int lineSpacing = -1, int justification = -1);
    int MeasureWrappedHeight(int width, const std::string& text, int lineSpacing = -1);

    // Clips a line to the clip rect; false when nothing is left.
    bool ClipLine(double& x1, double& y1, double& x2, double& y2) const;

    const GraphicsState& State() const { return *this; }

private:
    Color ImageColor() const { return colorizeImages ? color : Color::White; }

    std::vector<GraphicsState> m_stack;
};

} // namespace Fw
