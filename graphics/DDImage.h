#pragma once
// The display's image: a memory image that may also hold its picture in a display surface
// in the display's pixel format (16 or 32 bits per pixel). Images with transparency get a
// source colour key; images with partial alpha never get a surface. Each drawing operation
// is routed to the 3D renderer, the memory pixels or software drawing on the locked surface.
#include <memory>

#include "graphics/MemoryImage.h"
#include "platform/ddraw/DDTypes.h"

namespace platform {
class DirectDrawSurface;
}

namespace Fw {

class DDInterface;

class DDImage : public MemoryImage {
public:
    using Surface = std::shared_ptr<platform::DirectDrawSurface>;

    explicit DDImage(DDInterface* display);
    DDImage(const DDImage& other);
    ~DDImage() override;

    DDInterface* display = nullptr;
    Surface surface;
    bool externalSurface = false;
    bool noLock = false;
    bool videoMemory = false;
    bool surfaceWanted = false;
    int lockCount = 0;
    platform::DDSURFACEDESC2 lockDesc;

    bool CreateSurfaceFromPixels();
    Surface GetSurface();
    void ReleaseSurface();
    void DropMemoryCopies();
    // The surface is the 3D renderer's draw target.
    bool Is3DTarget() const;
    // The display goes away before this image: the picture moves back into memory.
    void DetachDisplay();

    // Drawing.
    bool FillPoly(const int* points, int count, const Rect* clip, const Color& color, int drawMode, float offsetX,
                  float offsetY) override;
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void FillSpansCoverage(const Span* spans, int count, const Color& color, int drawMode, const uint8_t* mask,
                           int maskX, int maskY, int maskStride, int passThrough = 0) override;
    void BlitImage(Image& src, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    void BlitImageFlipped(Image& src, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    void BlitImageF(Image& src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                    int drawMode) override;
    void BlitImageRotated(Image& src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                          int drawMode, double angle, float centerX, float centerY) override;
    void BlitImageStretched(Image& src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                            const Color& color, int drawMode, bool fastStretch) override;
    void BlitImageStretchedFlipped(Image& src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                   const Color& color, int drawMode, bool fastStretch) override;
    void BlitImageMatrix(Image& src, float x, float y, const Matrix3x3& matrix, const Rect& clip, const Color& color,
                         int drawMode, const Rect& srcRect, bool bilinear) override;
    void BlitTriangles(Image& src, const TexturedVertex* triangles, int triangleCount, const Rect& clip,
                       const Color& color, int drawMode, float offsetX, float offsetY, bool bilinear) override;

    // Storage.
    void PurgePixels() override;
    void DropAllCaches() override;
    void CommitPixels() override;
    void OnPixelsChanged() override;
    void AnalyseAlpha() override;
    void DropDisplayFormatCaches() override;
    void Allocate(int w, int h) override;
    uint32_t* GetPixels() override;
    bool ConvertToPalette() override;

    // Own operations.
    virtual void SetVideoMemory(bool flag);
    virtual bool BuildSurface();
    virtual void FillRectNormal(const Rect& rect, const Color& color);
    virtual void FillRectAdditive(const Rect& rect, const Color& color);
    // Software blit loops onto the locked surface.
    virtual void BlitImageNormal(Image& src, int x, int y, const Rect& srcRect, const Color& color);
    virtual void BlitImageAdditive(Image& src, int x, int y, const Rect& srcRect, const Color& color);
    virtual void DrawLineNormal(double x1, double y1, double x2, double y2, const Color& color);
    virtual void DrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color);
    virtual void DrawLineSmoothNormal(double x1, double y1, double x2, double y2, const Color& color);
    virtual void DrawLineSmoothAdditive(double x1, double y1, double x2, double y2, const Color& color);
    virtual void BlitImageFlippedNormal(Image& src, int x, int y, const Rect& srcRect, const Color& color);
    virtual void BlitImageFlippedAdditive(Image& src, int x, int y, const Rect& srcRect, const Color& color);
    virtual bool LockSurface();
    virtual bool UnlockSurface();
    virtual platform::HRESULT AdoptSurface(Surface adopted);

    // Whether BlitImageMatrix draws into this image (software path, a pixel layout the
    // rasteriser writes).
    bool DrawsMatrixQuads();

private:
    // The display draws through the 3D renderer.
    bool DisplayIn3D() const;
    // Mode-independent routing: true when the drawing goes to the memory pixels.
    bool DrawsInMemory();
    // Straight line end points to the rectangle FillRect covers; false for sloped lines.
    static bool AxisLineRect(double x1, double y1, double x2, double y2, Rect& out);
    void WriteSurfacePixels();
    void ReadSurfaceInto(uint32_t* pixels);
    void DrawLineSoftware(double x1, double y1, double x2, double y2, const Color& color, bool additive);
    // The routing shared by the plain and the anti-aliased line.
    void DrawAnyLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode, bool smooth);
    // Software blits.
    void BltFrom(DDImage& src, int dl, int dt, int dr, int db, int sl, int st, int sr, int sb);
    void SmoothStretchBlit(MemoryImage& src, const Rect& c, const RectDouble& area, const Color& color, int drawMode);
    void RunLengthBlit(MemoryImage& src, int x, int y, const Rect& srcRect, const Color& color, bool additive,
                       bool mirrored);
    void PaletteDrawBlit(MemoryImage& src, int x, int y, const Rect& srcRect);
    void PlainCopyBlit(MemoryImage& src, int x, int y, const Rect& srcRect);
    void NearestStretch(MemoryImage& src, const Rect& clipped, const RectDouble& area, const Color& color,
                        int drawMode, bool mirrored);
    void MirroredInMemory(MemoryImage& src, int x, int y, const Rect& srcRect, const Color& color, int drawMode);
    void MirroredStretchInMemory(MemoryImage& src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                 const Color& color, int drawMode, bool fastStretch);
    int RasteriserFormat() const;
};

} // namespace Fw
