#pragma once
// Draws onto the display's draw surface with the 3D device when the display runs in 3D
// mode: every image as a grid of textures (ImageTextureSet), lines, rectangles and
// polygons. Failures while drawing are recorded (and written to the registry) rather than
// raised; the display switches 3D off at the next present when one was recorded.
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "graphics/Color.h"
#include "graphics/Matrix3x3.h"
#include "graphics/Rect.h"
#include "graphics/TexturedVertex.h"
#include "platform/d3d/D3DTypes.h"

namespace platform {
class DirectDraw;
class DirectDrawSurface;
class Direct3D7;
class Direct3DDevice7;
} // namespace platform

namespace Fw {

class DDInterface;
class MemoryImage;
class ImageTextureSet;

// The text of the last recorded 3D failure; empty when none since the last present.
std::string& D3DLastErrorText();

struct RenderVertex {
    float x = 0, y = 0, z = 0, rhw = 1.0f;
    uint32_t diffuse = 0;
    uint32_t specular = 0;
    float u = 0, v = 0;
};
static_assert(sizeof(RenderVertex) == 32, "render vertices are 32 bytes");

using VertexList = std::vector<RenderVertex>;

class D3DInterface {
public:
    D3DInterface();
    virtual ~D3DInterface();
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;

    bool Init(DDInterface& display);
    // The parts of the display the renderer uses; `displayLock` guards the textured images.
    bool Init(std::shared_ptr<platform::DirectDraw> ddraw, platform::DDWindow window,
              std::shared_ptr<platform::DirectDrawSurface> drawSurface, std::recursive_mutex* displayLock);
    bool BeginScene();
    void EndScene();
    void Cleanup();
    void RemoveImage(MemoryImage* image);

    bool PrepareTexture(MemoryImage& image);
    // Copies the image's textures back into pixels (width x height words); false when stale.
    bool ReadTextureToPixels(MemoryImage& image, uint32_t* pixels);

    void Blit(MemoryImage& image, float x, float y, const Rect& src, const Color& color, int mode, bool linear);
    void BlitMirrored(const Rect& src, MemoryImage& image, float x, float y, const Color& color, int mode);
    void BlitF(MemoryImage& image, float x, float y, const Rect& src, const Rect& clip, const Color& color, int mode);
    void BlitStretched(const Rect& dest, MemoryImage& image, const Rect& src, const Rect& clip, const Color& color,
                       int mode, bool fastStretch, bool mirror);
    void BlitRotated(MemoryImage& image, float x, float y, const Rect& src, const Rect& clip, const Color& color,
                     int mode, double angle, float cx, float cy);
    void BlitTransformed(MemoryImage& image, const Rect* clip, const Color& color, int mode, const Rect& src,
                         const Matrix3x3& m, bool linear, float x, float y, bool center);
    void DrawTriangles(const TexturedVertex* triangles, int count, const Color& color, int mode, MemoryImage& image,
                       float x, float y, bool linear);
    void DrawLine(const Color& color, int mode, double x1, double y1, double x2, double y2);
    void FillRect(const Color& color, const Rect& rect, int mode);
    void FillPoly(const Color& color, const int* points, int count, const Rect* clip, int mode, float tx, float ty);

    // Sutherland-Hodgman against one boundary: coordinate index 0 x, 1 y, 2 z, 3 u, 4 v;
    // "at least" keeps coordinate >= value, else coordinate < value.
    static void ClipPolygon(const VertexList& in, VertexList& out, int coordinate, float value, bool atLeast);
    static void ClipToRect(VertexList& poly, const Rect& clip);
    static void ClipToTextureSquare(VertexList& poly);

    int width = 640;
    int height = 480;
    bool sceneBegun = false;
    std::set<MemoryImage*> texturedImages;

    std::shared_ptr<platform::Direct3DDevice7> Device() const { return m_device; }

private:
    bool InitDevice();
    bool CheckD3DResult(const char* message, platform::HRESULT result);
    void SetBlendMode(int mode);
    void SetLinearFilter(bool on);
    bool CreateTextures(ImageTextureSet& set, MemoryImage& image);
    std::shared_ptr<platform::DirectDrawSurface> CreateTextureSurface(int w, int h, int format);
    void UploadTexturePiece(platform::DirectDrawSurface& texture, MemoryImage& image, int x, int y, int w, int h,
                            int format);
    void DrawPolygon(const VertexList& poly, const char* message);
    void DeleteTextureSet(MemoryImage* image);

    platform::DDWindow m_window = nullptr;
    std::shared_ptr<platform::DirectDraw> m_ddraw;
    std::shared_ptr<platform::DirectDrawSurface> m_drawSurface;
    std::shared_ptr<platform::Direct3D7> m_d3d;
    std::shared_ptr<platform::Direct3DDevice7> m_device;
    platform::D3DVIEWPORT7 m_viewport;
    std::recursive_mutex m_ownLock;
    std::recursive_mutex* m_displayLock = &m_ownLock;
};

} // namespace Fw
