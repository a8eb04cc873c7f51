#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "graphics/DisplayChannels.h"
#include "graphics/Image.h"
#include "graphics/RectDouble.h"

namespace Fw {

class AppBase;
class ImageTextureSet;
class MemoryImage;

// Chroma-key record of the keyed video conversion: the caller fills the key colour,
// tolerance, gain and mode; Prepare derives the rest.
struct ChromaKey {
    int red = 0;
    int green = 0;
    int blue = 0;
    int unused = 0;
    float tolerance = 0;
    float gain = 0;
    int mode = 0; // 1: alpha carried in the frame instead of keyed
    float acceptAngle = 0; // degrees
    int keyLuma = 0;
    int kb = 0;
    int kr = 0;
    int lumaFactor = 0;
    int slope = 0;
    int inverseSlope = 0;
    int gainFactor = 0;

    void Prepare();
};

// The software image: 32-bit ARGB pixels (0xAARRGGBB, rows without gaps) or 8-bit indices
// into a 256-colour table, with caches derived from them (display-format copy with
// premultiplied colour, run-length tables, the renderer's texture).
class MemoryImage : public Image {
public:
    static constexpr uint32_t kGuardWord = 0x4BEEFADE;
    enum TextureHint { HintMinSubdivide = 1, HintA4R4G4B4 = 4, HintA8R8G8B8 = 8 };

    int changeCount = 0;                  // raised at every change of the pixels
    ImageTextureSet* texture = nullptr;   // owned by the 3D renderer
    int textureHints = 0;
    bool alphaFlagsFixed = false;
    bool hasTransparency = false;         // some pixel has alpha 0
    bool hasPartialAlpha = false;         // some pixel has alpha 1..254
    bool paletteDrawing = false;
    bool purgeWanted = false;
    bool palettiseWanted = false;
    bool alphaAnalysisDue = true;         // nothing analysed yet
    AppBase* app = nullptr;

    MemoryImage();
    explicit MemoryImage(AppBase* application);
    MemoryImage(const MemoryImage& other);
    MemoryImage& operator=(const MemoryImage&) = delete;
    ~MemoryImage() override;

    // Drawing (software, 32-bit ARGB).
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void ClearRect(const Rect& rect) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void FillSpansCoverage(const Span* spans, int count, const Color& color, int drawMode, const uint8_t* mask,
                           int maskX, int maskY, int maskStride, int passThrough = 0) override;
    void BlitImage(Image& src, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    void BlitImageF(Image& src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                    int drawMode) override;
    void BlitImageRotated(Image& src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                          int drawMode, double angle, float centerX, float centerY) override;
    void BlitImageStretched(Image& src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                            const Color& color, int drawMode, bool fastStretch) override;
    void BlitImageMatrix(Image& src, float x, float y, const Matrix3x3& matrix, const Rect& clip, const Color& color,
                         int drawMode, const Rect& srcRect, bool bilinear) override;
    void BlitTriangles(Image& src, const TexturedVertex* triangles, int triangleCount, const Rect& clip,
                       const Color& color, int drawMode, float offsetX, float offsetY, bool bilinear) override;

    // Caches.
    virtual const uint32_t* GetDisplayFormatPixels(const DisplayChannels& display);
    virtual const uint8_t* GetAlphaRunLengths();
    virtual const uint8_t* GetAdditiveRunLengths(const DisplayChannels& display);
    virtual void PurgePixels();
    virtual void DropSoftwareCaches();
    virtual void DropTexture();
    virtual void DropAllCaches();
    virtual void CommitPixels();
    virtual void OnPixelsChanged();
    virtual void AnalyseAlpha();
    virtual void DropDisplayFormatCaches();

    // Pixels.
    virtual void Clear();
    virtual void SetPixels(const uint32_t* pixels, int w, int h, bool analyse);
    virtual void SetPixelsFromYUV(int w, int h, const uint8_t* yPlane, int yStride, const uint8_t* uPlane,
                                  int uStride, const uint8_t* vPlane, int vStride);
    virtual void SetPixelsFromYUVWithAlpha(int w, int h, const uint8_t* yPlane, int yStride, const uint8_t* uPlane,
                                           int uStride, const uint8_t* vPlane, int vStride);
    virtual void SetPixelsFromYUVKeyed(int w, int h, const uint8_t* yPlane, int yStride, const uint8_t* uPlane,
                                       int uStride, const uint8_t* vPlane, int vStride, ChromaKey& key);
    virtual void Allocate(int w, int h);
    // The 32-bit pixels (width x height words plus the guard word), created when missing.
    virtual uint32_t* GetPixels();
    virtual void SetAlphaFlags(bool transparency, bool partialAlpha);
    virtual void SetPaletteDrawing(bool flag);
    // To the palettised form when the picture has at most 256 distinct values.
    virtual bool ConvertToPalette();

    // Present forms, without creating anything (null when absent).
    uint32_t* PixelData() const { return m_pixels.get(); }
    const uint32_t* ColorTable() const { return m_colorTable.get(); }
    const uint8_t* PaletteIndices() const { return m_indices.get(); }
    const uint32_t* DisplayFormatData() const { return m_displayPixels.get(); }
    bool IsPalettised() const { return m_colorTable != nullptr; }
    bool HasAlphaRunLengths() const { return m_alphaRuns != nullptr; }
    bool HasAdditiveRunLengths() const { return m_additiveRuns != nullptr; }

    // Helpers shared with the display image's own drawing.
    // Clipped destination and the matching source area of a stretch.
    static bool StretchMapping(const Rect& dest, const Rect& src, const Rect& clip, Rect& clipped, RectDouble& area);
    // The same with the source mirrored left to right.
    static bool StretchMappingMirrored(const Rect& dest, const Rect& src, const Rect& clip, Rect& clipped,
                                       RectDouble& area);
    // Destination box of a rotated source rect, clipped.
    static bool RotatedBounds(const Rect& srcRect, const Rect& clip, double angle, float x, float y, float centerX,
                              float centerY, RectDouble& box);
    // The smooth (filtered) stretch of a source area into the rect dest of this image.
    void StretchSmoothArea(MemoryImage& src, const RectDouble& area, const Rect& dest);
    // The same stretch into a w x h picture on transparent black, handed over a row at a
    // time (row index, w display words of the given display, as DisplayWords makes them)
    // instead of being stored; rows the area does not reach stay transparent and are not
    // handed over.
    using StretchRowSink = void (*)(void* context, int row, const uint32_t* words);
    static void StretchSmoothDisplayRows(MemoryImage& src, const RectDouble& area, int w, int h,
                                         const DisplayChannels& display, void* context, StretchRowSink row);
    // The same rows blended white onto an 8-8-8 surface as its white blit blends display
    // words: picture pixel (j, i) onto the word at dest + (y + i) * pitch + (x + j) * 4, only
    // inside destWidth x destHeight.
    static void StretchSmoothOntoWhite32(MemoryImage& src, const RectDouble& area, int w, int h,
                                         const DisplayChannels& display, uint8_t* dest, int pitch, int x, int y,
                                         int destWidth, int destHeight);
    template <class Row>
    static void StretchSmoothDisplayRows(MemoryImage& src, const RectDouble& area, int w, int h,
                                         const DisplayChannels& display, Row&& row)
    {
        StretchSmoothDisplayRows(src, area, w, h, display, &row, [](void* f, int i, const uint32_t* words) {
            (*static_cast<std::remove_reference_t<Row>*>(f))(i, words);
        });
    }
    // One straight ARGB pixel in the display-format form the caches hold (colour
    // premultiplied and cut to the channels, alpha on top).
    static uint32_t DisplayWord(uint32_t argb, const DisplayChannels& display);
    // The same for a row of n pixels.
    static void DisplayWords(const uint32_t* argb, uint32_t* out, int n, const DisplayChannels& display);
    // One quad or a list of triangles through the software triangle rasteriser, into
    // destination memory of the given format code (0x8888, 0x888, 0x565, 0x555); additive
    // adds the (weighted, tinted) source colour instead of blending it.
    // The quad's corners as DrawMatrixQuad hands them to the rasteriser: top-left,
    // top-right, bottom-left, bottom-right.
    static void MatrixQuadCorners(const Rect& srcRect, const Matrix3x3& matrix, float x, float y, float out[4][2]);
    static void DrawMatrixQuad(MemoryImage& src, const Rect& srcRect, const Matrix3x3& matrix, float x, float y,
                               const Rect& clip, const Color& color, void* destPixels, int destPitch, int format,
                               bool bilinear, bool additive = false);
    // The same with the corners MatrixQuadCorners gave.
    static void DrawQuadAt(MemoryImage& src, const Rect& srcRect, const float at[4][2], const Rect& clip,
                           const Color& color, void* destPixels, int destPitch, int format, bool bilinear,
                           bool additive = false);
    // Whether a quad with these corners surely draws no pixel inside the clip (false when unsure).
    static bool QuadMissesClip(const float at[4][2], const Rect& clip);
    static void DrawTriangleList(MemoryImage& src, const TexturedVertex* triangles, int triangleCount,
                                 const Rect& clip, const Color& color, float offsetX, float offsetY,
                                 void* destPixels, int destPitch, int format, bool bilinear, bool additive = false);

protected:
    // New width x height + 1 word array with the guard written; contents undefined.
    uint32_t* AllocatePixelArray();
    void FreePixels();
    void FreePalette();            // colour table and indices
    void FreeDisplayFormatPixels();
    void FreeRunLengths();         // both tables
    void FreeAdditiveRunLengths();
    const DisplayChannels& Display() const;
    void WriteGuard();

private:
    // The destination's pixels with its alpha analysis current; null for an empty image.
    uint32_t* BeginDraw();
    // Ends a drawing operation; wasOpaque: the picture was analysed as opaque before an
    // operation that writes only opaque pixels onto opaque ones, so it still is.
    void EndDraw(bool wasOpaque);
    void BlitNormal(MemoryImage& src, int x, int y, const Rect& r, const Color& color, bool drawnBefore);
    void BlitAdditive(MemoryImage& src, int x, int y, const Rect& r, const Color& color);
    void YUVResize(int w, int h);

    // Pixels start on a 64-byte line, so that rows of whole lines load without splits.
    struct LineDelete {
        void operator()(uint32_t* p) const { ::operator delete[](p, std::align_val_t(64)); }
    };
    using LinePixels = std::unique_ptr<uint32_t[], LineDelete>;
    static LinePixels AllocateLinePixels(size_t count)
    {
        return LinePixels(static_cast<uint32_t*>(::operator new[](count * sizeof(uint32_t), std::align_val_t(64))));
    }
    LinePixels m_pixels;
    std::unique_ptr<uint32_t[]> m_colorTable;
    std::unique_ptr<uint8_t[]> m_indices;
    std::unique_ptr<uint32_t[]> m_displayPixels;
    std::unique_ptr<uint8_t[]> m_alphaRuns;
    std::unique_ptr<uint8_t[]> m_additiveRuns;
};

} // namespace Fw
