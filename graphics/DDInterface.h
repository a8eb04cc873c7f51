#pragma once
// The display: DirectDraw objects and surfaces of the main window, the off-screen draw
// surface wrapped as the screen image, presentation (Blt or Flip), the layout of the draw
// buffer on the desktop, the pixel format with saturation tables for software drawing, an
// optional software cursor, and the names of DirectX result codes.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "graphics/DisplayChannels.h"
#include "graphics/hxBliter.h"
#include "graphics/Rect.h"
#include "platform/ddraw/DDTypes.h"

namespace platform {
class DirectDraw;
class DirectDrawSurface;
} // namespace platform

namespace Fw {

class AppBase; // the application; its settings come through the graphics services
class DDImage;
struct DisplaySettings;
class Image;
class D3DInterface;
class D3DTester;

// The display's pixel format, zero until the first successful set-up.
class NativeDisplay {
public:
    virtual ~NativeDisplay();

    int bitsPerPixel = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    int redBits = 0;
    int greenBits = 0;
    int blueBits = 0;
    int redShift = 0;
    int greenShift = 0;
    int blueShift = 0;
};

class DDInterface : public NativeDisplay {
public:
    using Surface = std::shared_ptr<platform::DirectDrawSurface>;
    using WindowHandle = void*;

    enum Result {
        RESULT_OK = 0,
        RESULT_FAIL = 1,
        RESULT_DD_CREATE_FAIL = 2,
        RESULT_SURFACE_FAIL = 3,
        RESULT_EXCLUSIVE_FAIL = 4,
        RESULT_DISPCHANGE_FAIL = 5,
        RESULT_INVALID_COLORDEPTH = 6,
        RESULT_3D_INIT_FAIL = 7,
    };

    explicit DDInterface(AppBase* application);
    ~DDInterface() override;
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;

    // Sets the display up for the window; one of the Result codes.
    int Init(WindowHandle window, bool windowedMode);
    static std::string ResultName(int code);

    // Creates a surface in the display's format; refuses (DDERR_INVALIDPIXELFORMAT) when
    // the primary is neither 16 nor 32 bits per pixel.
    platform::HRESULT CreateSurface(const platform::DDSURFACEDESC2& desc, Surface& out);
    void UseSecondarySurface(bool use);
    void RegisterImage(DDImage* image);
    void UnregisterImage(DDImage* image);
    // Presents the frame (the given part of the draw buffer when windowed); false when the
    // display is not set up or the present failed.
    bool Redraw(const Rect* rect);
    // Called by the cursor thread.
    void SetCursorPos(int x, int y);
    // True on failure; the error text then names the operation and the result.
    bool CheckDXError(platform::HRESULT result, const std::string& operation);
    static std::string GetDirectXErrorName(platform::HRESULT result);

    // The display's critical section: guards set-up, presentation, surface creation and the
    // image sets of the display and the application. Exists before any display does.
    static std::recursive_mutex& Mutex();
    // Blue mask below green below red, from the last surface creation.
    static bool StandardChannelOrder();

    // Channel data for software drawing, published by the pixel-format analysis.
    const DisplayChannels& Channels() const { return channels; }
    // The surface that the 3D renderer draws into (the draw surface in 3D mode), or null.
    platform::DirectDrawSurface* Draw3DSurface() const;
    // Frames of the draw buffer are drawn by the 3D renderer.
    bool Is3D() const { return is3D; }

    // Fields.
    AppBase* app = nullptr;
    D3DInterface* renderer = nullptr;
    D3DTester* tester = nullptr;
    bool is3D = false;
    std::atomic<bool> inRedraw{false};
    std::shared_ptr<platform::DirectDraw> directDraw;
    std::shared_ptr<platform::DirectDraw> directDraw7;
    Surface primary;
    Surface secondary;
    Surface drawSurface;
    int drawWidth = 0;
    int drawHeight = 0;
    int drawAspectX = 1;
    int drawAspectY = 1;
    int desktopWidth = 0;
    int desktopHeight = 0;
    int desktopAspectX = 1;
    int desktopAspectY = 1;
    bool fullScreenLayout = false;
    int displayWidth = 0;
    int displayHeight = 0;
    int displayAspectX = 1;
    int displayAspectY = 1;
    Rect presentationRect;
    int colorDepth = 0;
    int refreshRate = 60;
    int frameDuration = 16;
    std::vector<int> redSaturation;
    std::vector<int> greenSaturation;
    std::vector<int> blueSaturation;
    bool initialized = false;
    WindowHandle window = nullptr;
    bool windowed = false;
    DDImage* screenImage = nullptr;
    std::set<DDImage*> images;
    bool useSecondary = false;
    int initCount = 0;
    int cursorAreaWidth = 64;
    int cursorAreaHeight = 64;
    std::atomic<int> cursorX{0};
    std::atomic<int> cursorY{0};
    int drawnCursorX = 0;
    int drawnCursorY = 0;
    Image* cursorImage = nullptr;
    bool cursorDrawn = false;
    Surface savedAreaSurface;
    Surface compositionSurface;
    DDImage* savedAreaImage = nullptr;
    DDImage* compositionImage = nullptr;
    std::string errorText;
    hxBliter blitter;
    DisplayChannels channels;
    // The next windowed present sends every row (set-up); the last one sent only the rows
    // that changed.
    bool presentWhole = true;
    bool presentedChangedRows = false;
    // Where the window does not show the draw buffer one to one from the primary: the rows
    // last presented, and where from and to; empty when the next present must be whole (a
    // cursor drawn onto the primary, a failure).
    std::vector<uint8_t> presentedRows;
    platform::RECT presentedSrc{};
    platform::RECT presentedDst{};
    const void* presentedFrom = nullptr;
    const void* presentedTo = nullptr;

private:
    // The application's settings as they are now.
    DisplaySettings Settings() const;

    // The steps of Init; those returning int give a Result code (RESULT_OK: go on).
    bool CreateDirectDrawObjects(platform::HRESULT& firstGenerationResult, bool& firstGenerationOnly);
    void RunHardwareTestOnce(WindowHandle windowHandle);
    void TakeSizes(WindowHandle windowHandle, bool windowedMode);
    int CreateWindowedSurfaces();
    int CreateFullScreenSurfaces();
    int CreateCursorImages();
    int ReadPrimaryFormat();
    uint32_t DrawSurfaceCaps() const;
    int AttachClipper(const char* operation);
    void Cleanup();
    void FullScreenLayout();
    void ReadRefreshRate();
    void AnalysePixelFormat(const platform::DDSURFACEDESC2& desc);
    void ClearSurface(platform::DirectDrawSurface* surface);
    platform::HRESULT CreateCursorSurface(Surface& out);
    void ClientOrigin(int& x, int& y) const;

    // Software cursor.
    Rect CursorRect(int x, int y, bool toScreen) const;
    // The windowed present: Blts only the band of draw-buffer rows that differ from the
    // copy of the last presented frame when rows map one to one, else the whole frame.
    platform::HRESULT PresentChangedRows(const platform::RECT& dst, const platform::RECT& src);
    void DrawCursor(platform::DirectDrawSurface* target, bool toScreen);
    void RestoreCursorArea(platform::DirectDrawSurface* target);
    void MoveCursor(platform::DirectDrawSurface* target, int x, int y);
    void DrawCursorImage(DDImage* target, int x, int y);

    // Call points of the 3D renderer, the 3D hardware test and the scaling blitter.
    bool RunHardwareTest(WindowHandle forWindow);
    bool RendererInit();
    void RendererEndScene();
    std::string RendererLastError() const;
    void RendererCleanup();
    bool BlitterInit();
    bool BlitterActive() const;
    platform::DirectDrawSurface* BlitterRender();
    void BlitterRelease();
};

} // namespace Fw
