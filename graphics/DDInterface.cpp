/*
 * Sets up DirectDraw for a window or the full screen and puts the application's picture on it.
 * Init creates the DirectDraw objects, the primary, draw and cursor surfaces, reads the pixel
 * format and starts the optional 3D renderer and scaling blitter; until it succeeds, Redraw shows
 * nothing. Redraw carries the draw surface, or the secondary one, to the primary with the software
 * cursor on top. SetCursorPos moves that cursor between frames by way of a saved patch of
 * background. A shared recursive mutex guards these steps, and Cleanup undoes them before each
 * Init and at destruction.
 */
#include "graphics/DDInterface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "graphics/GraphicsServices.h"
#include "graphics/D3DInterface.h"
#include "graphics/D3DTester.h"
#include "graphics/DDImage.h"
#include "platform/Log.h"
#include "platform/ddraw/DDAdapter.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/DirectDrawClipper.h"
#include "platform/ddraw/DirectDrawSurface.h"
#include "platform/window/Letterbox.h"

namespace Fw {

using namespace platform;

namespace {

// Shared by all displays and rewritten by each surface creation that gets as far as reading a
// format. It is atomic because StandardChannelOrder reads it without the mutex.
std::atomic<bool> gStandardChannelOrder{true};

// Brings a size down to its aspect ratio: 1024 x 768 has the common divisor 256 and gives 4:3. Two
// zeros have the divisor 0 and give 1:1 instead of a division by zero.
void Reduce(int w, int h, int& ax, int& ay)
{
    int g = std::gcd(w, h);
    if (g <= 0) {
        ax = ay = 1;
        return;
    }
    ax = w / g;
    ay = h / g;
}

// The format must take two unsigned longs followed by two ints, in that order. Text beyond 127
// characters is cut off.
void DebugLine(const char* format, int w, int h, int ax, int ay)
{
    char text[128];
    std::snprintf(text, sizeof(text), format, static_cast<unsigned long>(w), static_cast<unsigned long>(h), ax, ay);
    platform::OutputDebugString(text);
}

// The right and bottom edges of a RECT are exclusive, so they are position plus size.
RECT ToRECT(const Rect& r) { return RECT{r.x, r.y, r.x + r.width, r.y + r.height}; }

// Without a size the width and height flags stay off, which is what a primary surface needs, as
// its size comes from the display mode.
DDSURFACEDESC2 CapsDesc(uint32_t caps, int width = 0, int height = 0)
{
    DDSURFACEDESC2 d;
    d.flags = DDSD_CAPS;
    d.caps.caps = caps;
    if (width > 0 || height > 0) {
        d.flags |= DDSD_WIDTH | DDSD_HEIGHT;
        d.width = uint32_t(width);
        d.height = uint32_t(height);
    }
    return d;
}

} // namespace

NativeDisplay::~NativeDisplay() = default;

DisplaySettings DDInterface::Settings() const { return GetGraphicsServices().Settings(app); }

// The mutex must be recursive: Init holds it while calling Cleanup, CreateSurface and
// UseSecondarySurface, which each lock it again.
std::recursive_mutex& DDInterface::Mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

bool DDInterface::StandardChannelOrder() { return gStandardChannelOrder.load(); }

DDInterface::DDInterface(AppBase* application) : app(application), renderer(new D3DInterface()) {}

DDInterface::~DDInterface()
{
    std::lock_guard<std::recursive_mutex> g(Mutex());
    redSaturation.clear();
    greenSaturation.clear();
    blueSaturation.clear();
    // This has to come before the renderer is deleted, because it asks the renderer to let go of
    // its resources while the surfaces still exist.
    Cleanup();
    delete renderer;
    renderer = nullptr;
    delete tester;
    tester = nullptr;
    // Images that outlive the display keep their pictures in memory and forget it.
    std::set<DDImage*> left;
    // The set is emptied into a local one first, so an image that unregisters itself while being
    // detached cannot disturb the loop.
    left.swap(images);
    for (DDImage* image : left)
        image->DetachDisplay();
}

std::string DDInterface::ResultName(int code)
{
    switch (code) {
    case RESULT_OK: return "RESULT_OK";
    case RESULT_FAIL: return "RESULT_FAIL";
    case RESULT_DD_CREATE_FAIL: return "RESULT_DD_CREATE_FAIL";
    case RESULT_SURFACE_FAIL: return "RESULT_SURFACE_FAIL";
    case RESULT_EXCLUSIVE_FAIL: return "RESULT_EXCLUSIVE_FAIL";
    case RESULT_DISPCHANGE_FAIL: return "RESULT_DISPCHANGE_FAIL";
    case RESULT_INVALID_COLORDEPTH: return "RESULT_INVALID_COLORDEPTH";
    default: return "RESULT_UNKNOWN";
    }
}

// The table is built on the first call. Where two names share a code, the one listed first wins,
// since emplace does not replace an entry. A code that is not listed comes back as hexadecimal
// digits.
std::string DDInterface::GetDirectXErrorName(HRESULT result)
{
    static const std::unordered_map<uint32_t, const char*> names = [] {
        std::unordered_map<uint32_t, const char*> m;
#define GV_DX_NAME(name, value) m.emplace(uint32_t(value), #name);
        GV_DX_RESULT_LIST(GV_DX_NAME)
#undef GV_DX_NAME
        return m;
    }();
    auto it = names.find(uint32_t(result));
    if (it != names.end())
        return it->second;
    char text[16];
    std::snprintf(text, sizeof(text), "%x", unsigned(uint32_t(result)));
    return text;
}

// Returns true for a failure, the opposite of a success test, so callers can write "if
// (CheckDXError(...)) return". On success errorText keeps its previous message.
bool DDInterface::CheckDXError(HRESULT result, const std::string& operation)
{
    if (result >= 0)
        return false;
    errorText = operation + ": " + GetDirectXErrorName(result);
    return true;
}

// The pointer is borrowed from drawSurface and ends with it. It is null while 3D is off.
platform::DirectDrawSurface* DDInterface::Draw3DSurface() const { return is3D ? drawSurface.get() : nullptr; }

// Creates through the version-7 object when there is one, else through the first-generation one.
// The out surface is emptied at the start and filled at the very end, so any failure leaves it
// empty.
HRESULT DDInterface::CreateSurface(const DDSURFACEDESC2& desc, Surface& out)
{
    std::lock_guard<std::recursive_mutex> g(Mutex());
    out.reset();
    std::shared_ptr<DirectDraw> dd = directDraw7 ? directDraw7 : directDraw;
    if (!dd)
        return DDERR_NOTINITIALIZED;
    Surface created;
    HRESULT hr;
    if (directDraw7) {
        hr = directDraw7->CreateSurface(desc, created);
    } else {
        // The first-generation description carries no colour keys.
        DDSURFACEDESC d1;
        d1.flags = desc.flags & ~DDSD_CKSRCBLT;
        d1.height = desc.height;
        d1.width = desc.width;
        d1.pitch = desc.pitch;
        d1.backBufferCount = desc.backBufferCount;
        d1.refreshRate = desc.refreshRate;
        d1.alphaBitDepth = desc.alphaBitDepth;
        d1.surface = desc.surface;
        d1.pixelFormat = desc.pixelFormat;
        d1.caps = desc.caps.caps;
        hr = directDraw->CreateSurface(d1, created);
    }
    if (Failed(hr))
        return hr;
    // An existing primary sets the reference format. While the primary itself is being created its
    // member is still empty, so the new surface describes itself.
    DirectDrawSurface* reference = primary ? primary.get() : created.get();
    DDPIXELFORMAT f;
    reference->GetPixelFormat(f);
    // Standard order means blue lowest and red highest, as with the masks 0x001F, 0x07E0 and
    // 0xF800.
    bool standard = f.bBitMask < f.gBitMask && f.gBitMask < f.rBitMask;
    gStandardChannelOrder = standard;
    channels.standardOrder = standard;
    // At other depths the new surface is released with the local pointer. The windowed path turns
    // this particular code into RESULT_INVALID_COLORDEPTH.
    if (f.rgbBitCount != 16 && f.rgbBitCount != 32)
        return DDERR_INVALIDPIXELFORMAT;
    out = std::move(created);
    return DD_OK;
}

// Images are held by address and not owned. Registering one twice leaves a single entry.
void DDInterface::RegisterImage(DDImage* image)
{
    std::lock_guard<std::recursive_mutex> g(Mutex());
    images.insert(image);
}

void DDInterface::UnregisterImage(DDImage* image)
{
    std::lock_guard<std::recursive_mutex> g(Mutex());
    images.erase(image);
}

void DDInterface::ClientOrigin(int& x, int& y) const { DDAdapter::Get().ClientToScreen(window, x, y); }

// The order is fixed by what each step needs: objects, then the 3D test that decides the surface
// type, then sizes, surfaces, pixel format, the screen image, and finally the renderer and blitter
// that work on those surfaces. On failure errorText describes the DirectDraw or 3D errors that
// were checked.
int DDInterface::Init(WindowHandle windowHandle, bool windowedMode)
{
    std::lock_guard<std::recursive_mutex> g(Mutex());
    // Each failing step returns at once; nothing made so far is released until the next Init
    // or the destructor.
    initialized = false;
    Cleanup();
    HRESULT firstGenerationResult = DD_OK;
    bool firstGenerationOnly = false;
    if (!CreateDirectDrawObjects(firstGenerationResult, firstGenerationOnly))
        return RESULT_DD_CREATE_FAIL;
    // Runs before any surface is made because it can switch is3D on, which changes the
    // capabilities the surfaces are created with.
    RunHardwareTestOnce(windowHandle);
    TakeSizes(windowHandle, windowedMode);
    if (firstGenerationOnly && CheckDXError(firstGenerationResult, "DirectDrawCreate"))
        return RESULT_DD_CREATE_FAIL;
    // Reads the member that TakeSizes has just set, not the parameter.
    int result = windowed ? CreateWindowedSurfaces() : CreateFullScreenSurfaces();
    if (result != RESULT_OK)
        return result;
    DebugLine("Draw buffer is       %4lu x %4lu [%2d:%2d]\n", drawWidth, drawHeight, drawAspectX, drawAspectY);
    ReadRefreshRate();
    if ((result = CreateCursorImages()) != RESULT_OK || (result = ReadPrimaryFormat()) != RESULT_OK)
        return result;
    // Comes after the surfaces and the pixel format, because it wraps one of the surfaces in the
    // screen image that callers draw on.
    UseSecondarySurface(useSecondary);
    if (is3D && !RendererInit()) {
        errorText = "3D init error: " + RendererLastError();
        return RESULT_3D_INIT_FAIL;
    }
    if (!windowed)
        BlitterInit();
    initCount++;
    // Set last, so a partly built display is never presented or given a cursor.
    initialized = true;
    return RESULT_OK;
}

// With version 7 both objects are kept: surfaces are made through directDraw7, while cooperative
// level, display mode, clipper and vertical blank go through directDraw in either case.
bool DDInterface::CreateDirectDrawObjects(HRESULT& firstGenerationResult, bool& firstGenerationOnly)
{
    // Without the version-7 entry point the first-generation object is made now and its
    // result checked once the sizes are taken.
    if (DirectDrawCreateFn createEx = LookupDirectDrawCreateEx()) {
        if (CheckDXError(createEx(nullptr, directDraw7), "DirectDrawCreateEx"))
            return false;
        return !CheckDXError(directDraw7->QueryFirstGeneration(directDraw), "QueryrInterface IID_IDirectDraw");
    }
    firstGenerationResult = LookupDirectDrawCreate()(nullptr, directDraw);
    firstGenerationOnly = true;
    return true;
}

void DDInterface::RunHardwareTestOnce(WindowHandle windowHandle)
{
    // The tester lives until the destructor and Cleanup leaves it alone, so a second Init does not
    // test again. force3DTest by itself runs the test without switching is3D on.
    if (!tester && (Settings().test3D || Settings().force3DTest)) {
        if (RunHardwareTest(windowHandle) && Settings().test3D)
            is3D = true;
    }
}

// The display size starts out equal to the draw size. The windowed path then replaces it with the
// client area and the full-screen path with the desktop.
void DDInterface::TakeSizes(WindowHandle windowHandle, bool windowedMode)
{
    const DisplaySettings settings = Settings();
    window = windowHandle;
    drawWidth = settings.width;
    drawHeight = settings.height;
    Reduce(drawWidth, drawHeight, drawAspectX, drawAspectY);
    const DesktopMode desktop = DDAdapter::Get().Desktop();
    desktopWidth = desktop.width;
    desktopHeight = desktop.height;
    Reduce(desktopWidth, desktopHeight, desktopAspectX, desktopAspectY);
    displayWidth = drawWidth;
    displayHeight = drawHeight;
    displayAspectX = drawAspectX;
    displayAspectY = drawAspectY;
    presentationRect = Rect(0, 0, drawWidth, drawHeight);
    colorDepth = settings.fullScreenBits;
    windowed = windowedMode;
    cursorDrawn = false;
    DebugLine("Application requests %4lu x %4lu [%2d:%2d]\n", drawWidth, drawHeight, drawAspectX, drawAspectY);
}

// A 3D device needs its target in video memory. Otherwise the draw surface sits in system memory,
// where the software blits and the row comparison read and write it directly.
uint32_t DDInterface::DrawSurfaceCaps() const
{
    return is3D ? (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY | DDSCAPS_3DDEVICE)
                : (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
}

// Needs the primary to exist. A clipper that cannot be tied to the window is simply not attached
// and does not count as an error.
int DDInterface::AttachClipper(const char* operation)
{
    std::shared_ptr<DirectDrawClipper> clipper;
    if (CheckDXError(directDraw->CreateClipper(0, clipper), operation))
        return RESULT_FAIL;
    if (Succeeded(clipper->SetHWnd(0, window)))
        primary->SetClipper(clipper);
    return RESULT_OK;
}

int DDInterface::CreateWindowedSurfaces()
{
    const DisplaySettings settings = Settings();
    // The window's client area may differ from the draw size, in which case presenting scales the
    // picture. The rectangle starts at 0, 0 because Redraw adds the client origin.
    displayWidth = settings.clientWidth;
    displayHeight = settings.clientHeight;
    presentationRect = Rect(0, 0, displayWidth, displayHeight);
    DebugLine("Window is            %4lu x %4lu [%2d:%2d]\n", displayWidth, displayHeight, drawAspectX, drawAspectY);
    directDraw->SetCooperativeLevel(window, DDSCL_NORMAL);
    uint32_t caps = DDSCAPS_PRIMARYSURFACE | (is3D ? DDSCAPS_3DDEVICE : 0);
    HRESULT hr = CreateSurface(CapsDesc(caps), primary);
    // Told apart from other failures so that the caller can tell an unsupported colour depth from
    // a surface that could not be made.
    if (hr == DDERR_INVALIDPIXELFORMAT) {
        CheckDXError(hr, "CreateSurface Windowed Primary");
        return RESULT_INVALID_COLORDEPTH;
    }
    if (CheckDXError(hr, "CreateSurface Windowed Primary"))
        return RESULT_SURFACE_FAIL;
    if (CheckDXError(CreateSurface(CapsDesc(DrawSurfaceCaps(), drawWidth, drawHeight), drawSurface),
                     "CreateSurface Windowed DrawSurface"))
        return RESULT_SURFACE_FAIL;
    return AttachClipper("CreateClipper Windowed");
}

int DDInterface::CreateFullScreenSurfaces()
{
    DebugLine("Desktop is           %4lu x %4lu [%2d:%2d]\n", desktopWidth, desktopHeight, desktopAspectX,
              desktopAspectY);
    displayWidth = desktopWidth;
    displayHeight = desktopHeight;
    displayAspectX = desktopAspectX;
    displayAspectY = desktopAspectY;
    // From here on Redraw ignores a partial rectangle and presents the whole picture.
    fullScreenLayout = true;
    // Must run before the draw surface is created, as it may widen drawWidth.
    FullScreenLayout();
    DebugLine("Display is           %4lu x %4lu [%2d:%2d]\n", desktopWidth, desktopHeight, desktopAspectX,
              desktopAspectY);
    // DirectDraw changes the display mode for a window that holds exclusive mode, so this precedes
    // SetDisplayMode.
    if (CheckDXError(directDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN),
                     "SetCooperativeLevel FullScreen"))
        return RESULT_EXCLUSIVE_FAIL;
    if (CheckDXError(directDraw->SetDisplayMode(uint32_t(displayWidth), uint32_t(displayHeight), uint32_t(colorDepth)),
                     "SetDisplayMode FullScreen"))
        return RESULT_DISPCHANGE_FAIL;
    DDSURFACEDESC2 pd =
        CapsDesc(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | (is3D ? DDSCAPS_3DDEVICE : 0));
    // One back buffer makes a flipping pair, and the attached surface fetched below becomes
    // secondary.
    pd.flags |= DDSD_BACKBUFFERCOUNT;
    pd.backBufferCount = 1;
    if (CheckDXError(CreateSurface(pd, primary), "CreateSurface FullScreen Primary"))
        return RESULT_SURFACE_FAIL;
    DDSCAPS2 backCaps;
    backCaps.caps = DDSCAPS_BACKBUFFER;
    if (CheckDXError(primary->GetAttachedSurface(backCaps, secondary), "GetAttachedSurface"))
        return RESULT_SURFACE_FAIL;
    // The two buffers take turns on screen, so both are blackened. Otherwise old pixels would show
    // in the bars outside presentationRect.
    ClearSurface(primary.get());
    ClearSurface(secondary.get());
    if (CheckDXError(CreateSurface(CapsDesc(DrawSurfaceCaps(), drawWidth, drawHeight), drawSurface),
                     "CreateSurface FullScreen DrawSurface"))
        return RESULT_SURFACE_FAIL;
    if (const int result = AttachClipper("CreateClipper FullScreen"); result != RESULT_OK)
        return result;
    // Matches Redraw, which without notTabletPc copies to the primary instead of flipping.
    if (!Settings().notTabletPc)
        directDraw->FlipToGDISurface();
    return RESULT_OK;
}

int DDInterface::CreateCursorImages()
{
    if (CheckDXError(CreateCursorSurface(savedAreaSurface), "CreateSurface OldCursorArea"))
        return RESULT_SURFACE_FAIL;
    if (CheckDXError(CreateCursorSurface(compositionSurface), "CreateSurface NewCursorArea"))
        return RESULT_SURFACE_FAIL;
    // The images are owned here and deleted by Cleanup. Both are marked as having no alpha, since
    // they hold pieces of the screen that are copied as they are.
    savedAreaImage = new DDImage(this);
    savedAreaImage->AdoptSurface(savedAreaSurface);
    savedAreaImage->SetAlphaFlags(false, false);
    compositionImage = new DDImage(this);
    compositionImage->AdoptSurface(compositionSurface);
    compositionImage->SetAlphaFlags(false, false);
    return RESULT_OK;
}

int DDInterface::ReadPrimaryFormat()
{
    if (!primary)
        return RESULT_OK;
    DDSURFACEDESC2 pd;
    primary->GetSurfaceDesc(pd);
    if (pd.pixelFormat.rgbBitCount != 16 && pd.pixelFormat.rgbBitCount != 32)
        return RESULT_INVALID_COLORDEPTH;
    AnalysePixelFormat(pd);
    return RESULT_OK;
}

// Settles the draw width and where the picture lies on the desktop.
void DDInterface::FullScreenLayout()
{
    if (Settings().fillDesktop) {
        drawAspectX = desktopAspectX;
        drawAspectY = desktopAspectY;
        // The height is kept and the width follows the desktop's shape. At 16:9 a height of 600
        // gives 16 * 600 / 9 = 1066, the fraction being dropped.
        if (!Settings().wideLayouts && desktopAspectY > 0)
            drawWidth = desktopAspectX * drawHeight / desktopAspectY;
    }
    // As large as the desktop allows with the draw buffer's shape kept, black bars beside or
    // above and below: a buffer stretched over a desktop of another shape is out of shape.
    const platform::WinRect shown = platform::LetterboxRect(drawWidth, drawHeight, desktopWidth, desktopHeight);
    presentationRect = Rect(shown.left, shown.top, shown.Width(), shown.Height());
}

// Keeps the rate between 60 and 100 Hz. An unknown or lower rate counts as 60 and a higher one as
// 100, and both cases are reported. The frame time is in whole milliseconds: 75 Hz gives 13 and a
// display at 144 Hz is treated as 100, giving 10.
void DDInterface::ReadRefreshRate()
{
    uint32_t hz = 0;
    HRESULT hr = directDraw->GetMonitorFrequency(hz);
    if (Failed(hr) || hz < 60) {
        refreshRate = 60;
        GetGraphicsServices().VsyncSteppingFailed(app);
    } else if (hz > 100) {
        refreshRate = 100;
        GetGraphicsServices().VsyncSteppingFailed(app);
    } else {
        refreshRate = int(hz);
    }
    frameDuration = int(1000u / unsigned(refreshRate));
}

// Derives shift, width and saturation table for each channel from its mask, and copies them into
// channels, where the image blits read them.
void DDInterface::AnalysePixelFormat(const DDSURFACEDESC2& desc)
{
    bitsPerPixel = int(desc.pixelFormat.rgbBitCount);
    redMask = desc.pixelFormat.rBitMask;
    greenMask = desc.pixelFormat.gBitMask;
    blueMask = desc.pixelFormat.bBitMask;

    auto analyse = [](uint32_t mask, int& shift, int& bits, std::vector<int>& table) {
        if (mask) {
            // The search for the lowest set bit would never end on an empty mask, hence the test.
            // For 0xF800 it stops at 11.
            shift = 0;
            while (!((mask >> shift) & 1u))
                shift++;
        }
        // Counts from the shift up to the highest set bit, so 0xF800 gives 5. An empty mask gives
        // 0 bits and a table with the single entry 0.
        bits = 0;
        for (int k = 0; k < 32 && shift + k < 32; k++)
            if (mask >> (shift + k))
                bits = k + 1;
        // The table covers the sum of two full channel values. Five bits give a maximum of 31 and
        // 63 entries, and the entry for 20 + 20 = 40 is 31.
        int maxValue = (1 << bits) - 1;
        table.assign(size_t(2 * maxValue + 1), 0);
        for (int i = 0; i < int(table.size()); i++)
            table[size_t(i)] = std::min(i, maxValue);
    };
    analyse(redMask, redShift, redBits, redSaturation);
    analyse(greenMask, greenShift, greenBits, greenSaturation);
    analyse(blueMask, blueShift, blueBits, blueSaturation);

    channels.bitsPerPixel = bitsPerPixel;
    channels.redMask = redMask;
    channels.greenMask = greenMask;
    channels.blueMask = blueMask;
    channels.redShift = redShift;
    channels.greenShift = greenShift;
    channels.blueShift = blueShift;
    channels.redBits = redBits;
    channels.greenBits = greenBits;
    channels.blueBits = blueBits;
    channels.redSaturation = redSaturation;
    channels.greenSaturation = greenSaturation;
    channels.blueSaturation = blueSaturation;
    channels.standardOrder = StandardChannelOrder();
}

void DDInterface::ClearSurface(DirectDrawSurface* surface)
{
    // A surface is made zeroed: clearing one nothing has drawn on would only fault in pages.
    if (!surface || surface->IsUntouched())
        return;
    DDSURFACEDESC2 d;
    if (Failed(surface->Lock(nullptr, d, DDLOCK_WAIT | DDLOCK_WRITEONLY)))
        return;
    size_t rowBytes = size_t(d.width) * size_t(BytesPerPixel(d.pixelFormat));
    // Goes row by row because the pitch can be wider than the visible pixels.
    for (uint32_t y = 0; y < d.height; y++)
        std::fill_n(static_cast<uint8_t*>(d.surface) + size_t(y) * size_t(d.pitch), rowBytes, uint8_t(0));
    surface->Unlock(nullptr);
}

HRESULT DDInterface::CreateCursorSurface(Surface& out)
{
    return CreateSurface(CapsDesc(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, cursorAreaWidth, cursorAreaHeight),
                         out);
}

void DDInterface::UseSecondarySurface(bool use)
{
    std::lock_guard<std::recursive_mutex> g(Mutex());
    useSecondary = use;
    // In full screen the back buffer is already here and is reused. In a window an extra surface
    // of the draw size is tried, and if it cannot be made, drawing falls back to drawSurface.
    if (!secondary) {
        if (Failed(CreateSurface(CapsDesc(DDSCAPS_VIDEOMEMORY, drawWidth, drawHeight), secondary)))
            useSecondary = false;
    }
    // The old image is destroyed, so pointers to it must not be kept across this call.
    delete screenImage;
    screenImage = new DDImage(this);
    screenImage->AdoptSurface(useSecondary ? secondary : drawSurface);
    // Marks the secondary surface as one not to be locked. BlitImageRotated, for one, returns
    // without drawing on such an image.
    screenImage->noLock = useSecondary;
    screenImage->videoMemory = useSecondary;
    screenImage->SetAlphaFlags(false, false);
}

// Can run on a display that is empty or half built: deleting null and resetting an empty pointer
// do nothing. It leaves the tester and the registered images in place.
void DDInterface::Cleanup()
{
    std::lock_guard<std::recursive_mutex> g(Mutex());
    initialized = false;
    presentedRows.clear();
    presentWhole = true;
    // The renderer goes first, then the images, then the surfaces they were drawing on.
    RendererCleanup();
    delete savedAreaImage;
    savedAreaImage = nullptr;
    delete compositionImage;
    compositionImage = nullptr;
    savedAreaSurface.reset();
    compositionSurface.reset();
    delete screenImage;
    screenImage = nullptr;
    drawSurface.reset();
    secondary.reset();
    primary.reset();
    if (directDraw) {
        // Leaves exclusive mode before the object is released, so the window returns to normal
        // behaviour.
        directDraw->SetCooperativeLevel(window, DDSCL_NORMAL);
        directDraw.reset();
    }
    directDraw7.reset();
    BlitterRelease();
}

bool DDInterface::Redraw(const Rect* rect)
{
    std::lock_guard<std::recursive_mutex> g(Mutex());
    if (!initialized)
        return false;
    // While this is set, SetCursorPos records the position and leaves the drawing to this call.
    // Every return below has to clear it.
    inRedraw = true;
    if (is3D) {
        // After a renderer error 3D is switched off and this frame is given up. The next call
        // presents along the 2D path.
        if (!RendererLastError().empty()) {
            inRedraw = false;
            is3D = false;
            return false;
        }
        RendererEndScene();
    }

    RECT src, dst;
    // A partial rectangle is shown one to one at the same position. Otherwise the whole draw
    // buffer is scaled to presentationRect.
    if (rect && !fullScreenLayout) {
        src = dst = ToRECT(*rect);
    } else {
        src = RECT{0, 0, drawWidth, drawHeight};
        dst = ToRECT(presentationRect);
    }
    // The primary uses screen coordinates, so the destination alone is moved by the client area's
    // origin.
    int ox = 0, oy = 0;
    ClientOrigin(ox, oy);
    dst.left += ox;
    dst.right += ox;
    dst.top += oy;
    dst.bottom += oy;

    DDSURFACEDESC2 probe;
    if (drawSurface && Succeeded(drawSurface->Lock(nullptr, probe, DDLOCK_WAIT | DDLOCK_READONLY)))
        drawSurface->Unlock(nullptr);

    bool failed = false;
    const bool vblankWait = Settings().waitForVSync && !Settings().windowedVSyncBySleep;
    if (windowed) {
        HRESULT hr;
        if (!useSecondary) {
            drawnCursorX = cursorX;
            drawnCursorY = cursorY;
            // The cursor is painted into the application's own picture just for the presentation,
            // then taken out again so that later drawing does not find it there.
            DrawCursor(drawSurface.get(), false);
            if (vblankWait)
                directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN);
            hr = PresentChangedRows(dst, src);
            if (cursorDrawn) {
                RestoreCursorArea(drawSurface.get());
                // RestoreCursorArea has cleared the flag, but the window still shows the cursor.
                // Setting it again lets SetCursorPos move that cursor using the saved background.
                cursorDrawn = true;
            }
        } else {
            if (vblankWait)
                directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN);
            drawnCursorX = cursorX;
            drawnCursorY = cursorY;
            DrawCursor(secondary.get(), true);
            hr = primary->Blt(&dst, secondary.get(), &src, DDBLT_WAIT, nullptr);
        }
        failed = CheckDXError(hr, "Redraw Windowed");
    } else if (!Settings().systemPopupShown && Settings().notTabletPc) {
        if (!useSecondary) {
            // The blitter's output is already scaled and placed, so dst serves as source and
            // destination alike. Without an output nothing is copied.
            if (BlitterActive()) {
                if (DirectDrawSurface* out = BlitterRender())
                    secondary->Blt(&dst, out, &dst, DDBLT_WAIT, nullptr);
            } else {
                secondary->Blt(&dst, drawSurface.get(), &src, DDBLT_WAIT, nullptr);
            }
        }
        drawnCursorX = cursorX;
        drawnCursorY = cursorY;
        // Drawn after the frame has been copied to the back buffer, or the copy would cover it.
        DrawCursor(secondary.get(), true);
        HRESULT hr = primary->Flip(nullptr, DDFLIP_WAIT);
        inRedraw = false;
        return !CheckDXError(hr, "Redraw FullScreen Flip");
    } else {
        HRESULT hr = DD_OK;
        if (BlitterActive()) {
            if (DirectDrawSurface* out = BlitterRender())
                hr = primary->Blt(&dst, out, &dst, DDBLT_WAIT, nullptr);
        } else {
            hr = primary->Blt(&dst, drawSurface.get(), &src, DDBLT_WAIT, nullptr);
        }
        failed = CheckDXError(hr, "Redraw FullScreen Blt");
    }
    inRedraw = false;
    return !failed;
}

// Finds the first and last changed rows and presents the band between them. If source and
// destination match one to one, the primary itself serves as the previous frame; otherwise a copy
// of the last presented rows is kept. Where neither comparison is possible, the whole picture is
// sent.
HRESULT DDInterface::PresentChangedRows(const RECT& dst, const RECT& src)
{
    const bool wholeAsked = presentWhole;
    // The request for a full frame is used up by this call, whichever path it takes.
    presentWhole = false;
    presentedChangedRows = false;
    auto whole = [&] {
        // The kept rows are dropped because this path does not update them, so the next comparison
        // must not rely on them.
        presentedRows.clear();
        return primary->Blt(&dst, drawSurface.get(), &src, DDBLT_WAIT, nullptr);
    };
    // Empty rectangles leave before the row mapping, which divides by the source height.
    if (src.right <= src.left || src.bottom <= src.top || dst.right <= dst.left || dst.bottom <= dst.top)
        return whole();
    DDSURFACEDESC2 desc;
    if (Failed(drawSurface->Lock(nullptr, desc, DDLOCK_WAIT | DDLOCK_READONLY)))
        return whole();
    const int bytes = int(desc.pixelFormat.rgbBitCount / 8);
    if ((bytes != 2 && bytes != 4) || src.left < 0 || src.top < 0 || src.right > int(desc.width) ||
        src.bottom > int(desc.height)) {
        drawSurface->Unlock(nullptr);
        return whole();
    }
    const size_t rowBytes = size_t(src.right - src.left) * size_t(bytes);
    const size_t rows = size_t(src.bottom - src.top);
    // Shown one to one and unclipped inside a primary of the same format: the primary itself
    // holds what the window shows (whoever wrote it), so the rows are compared with it and no
    // copy is kept.
    if (src.right - src.left == dst.right - dst.left && src.bottom - src.top == dst.bottom - dst.top &&
        dst.left >= 0 && dst.top >= 0) {
        RECT clip{};
        std::shared_ptr<DirectDrawClipper> clipper;
        // Where the clip cuts into the destination, parts of that area need not show this picture,
        // so comparing with it would mislead.
        const bool clipped = Succeeded(primary->GetClipper(clipper)) && clipper && clipper->ClipRect(clip) &&
                             (dst.left < clip.left || dst.top < clip.top || dst.right > clip.right ||
                              dst.bottom > clip.bottom);
        DDSURFACEDESC2 shown;
        if (!clipped && Succeeded(primary->Lock(nullptr, shown, DDLOCK_WAIT | DDLOCK_READONLY))) {
            if (shown.pixelFormat == desc.pixelFormat && dst.right <= int(shown.width) &&
                dst.bottom <= int(shown.height)) {
                presentedRows.clear();
                presentedRows.shrink_to_fit();
                int first = 0, last = int(rows) - 1;
                if (!wholeAsked) {
                    // If rows 20 and 35 are the outermost changes, the band runs from dst.top + 20
                    // to just before dst.top + 36.
                    first = last = -1;
                    const auto* from = static_cast<const uint8_t*>(desc.surface) + size_t(src.left) * size_t(bytes);
                    const auto* to = static_cast<const uint8_t*>(shown.surface) + size_t(dst.left) * size_t(bytes);
                    auto differs = [&](int k) {
                        return std::memcmp(from + size_t(src.top + k) * size_t(desc.pitch),
                                           to + size_t(dst.top + k) * size_t(shown.pitch), rowBytes) != 0;
                    };
                    // Only the first and the last changed rows matter: the rows between
                    // them are copied whether they changed or not.
                    for (int k = 0; k < int(rows) && first < 0; ++k)
                        if (differs(k))
                            first = k;
                    for (int k = int(rows) - 1; k >= first && first >= 0 && last < 0; --k)
                        if (differs(k))
                            last = k;
                }
                // Both locks are given back before the copy, which works on the same two surfaces.
                primary->Unlock(nullptr);
                drawSurface->Unlock(nullptr);
                // Makes a later call that falls back to the kept copy start with a full frame.
                presentedFrom = presentedTo = nullptr;
                // An unchanged frame is still presented, by one row.
                const int top = dst.top + std::max(first, 0), bottom = dst.top + (first < 0 ? 1 : last + 1);
                const HRESULT hr = primary->BltRows(&dst, drawSurface.get(), &src, DDBLT_WAIT, top, bottom);
                presentedChangedRows = !wholeAsked && Succeeded(hr);
                return hr;
            }
            primary->Unlock(nullptr);
        }
    }
    // Otherwise the rows last presented are kept here.
    const bool same = !wholeAsked && presentedFrom == drawSurface.get() && presentedTo == primary.get() &&
                      presentedRows.size() == rowBytes * rows && presentedSrc.left == src.left &&
                      presentedSrc.top == src.top && presentedSrc.right == src.right &&
                      presentedSrc.bottom == src.bottom && presentedDst.left == dst.left &&
                      presentedDst.top == dst.top && presentedDst.right == dst.right &&
                      presentedDst.bottom == dst.bottom;
    // The zeros are not compared with anything: when same is false, every row is copied and
    // counted as changed.
    if (!same)
        presentedRows.assign(rowBytes * rows, 0);
    int first = -1, last = -1;
    const auto* base = static_cast<const uint8_t*>(desc.surface);
    for (int y = src.top; y < src.bottom; ++y) {
        const uint8_t* row = base + size_t(y) * size_t(desc.pitch) + size_t(src.left) * size_t(bytes);
        uint8_t* copy = presentedRows.data() + size_t(y - src.top) * rowBytes;
        if (!same || std::memcmp(row, copy, rowBytes) != 0) {
            std::memcpy(copy, row, rowBytes);
            if (first < 0)
                first = y;
            last = y;
        }
    }
    drawSurface->Unlock(nullptr);
    // The window rows showing the changed rows: row k of the destination shows source row
    // floor(k * sh / dh), as the whole Blt maps them. An unchanged frame is still presented,
    // by one row.
    const int64_t sh = src.bottom - src.top, dh = dst.bottom - dst.top;
    // Rounds up to the first window row that shows the given source row. With 4 source rows on 6
    // window rows, source row 1 gives 2 and row 2 gives 3, so row 1 is shown by window row 2
    // alone.
    auto firstShowing = [&](int64_t row) { return int(dst.top + (row * dh + sh - 1) / sh); };
    int top = dst.top, bottom = dst.top + 1;
    if (first >= 0) {
        top = firstShowing(first - src.top);
        bottom = firstShowing(last + 1 - src.top);
        // When shrinking, a changed row may not be shown at all. With 3 source rows on 2, row 2
        // gives the band 2 to 2, which is empty, so one row is presented as for an unchanged
        // frame.
        if (bottom <= top) {
            top = dst.top;
            bottom = dst.top + 1;
        }
    }
    const HRESULT hr = primary->BltRows(&dst, drawSurface.get(), &src, DDBLT_WAIT, top, bottom);
    if (Failed(hr)) {
        // After a failure it is unknown what the window shows, so the next call must present
        // everything.
        presentedRows.clear();
        return hr;
    }
    presentedChangedRows = same;
    presentedSrc = src;
    presentedDst = dst;
    presentedFrom = drawSurface.get();
    presentedTo = primary.get();
    return hr;
}

// ---- software cursor ----

Rect DDInterface::CursorRect(int x, int y, bool toScreen) const
{
    // The patch is centred on the position and clipped to the picture in client coordinates before
    // it is moved to the screen, so near an edge it is smaller than the cursor surfaces.
    Rect r = Rect::Intersection(Rect(x - cursorAreaWidth / 2, y - cursorAreaHeight / 2, cursorAreaWidth,
                                     cursorAreaHeight),
                                presentationRect);
    if (toScreen) {
        int ox = 0, oy = 0;
        ClientOrigin(ox, oy);
        r.x += ox;
        r.y += oy;
    }
    return r;
}

void DDInterface::DrawCursorImage(DDImage* target, int x, int y)
{
    if (!target || !cursorImage)
        return;
    // Clipped to the target, as a drawing context would.
    Rect dest = Rect::Intersection(Rect(x, y, cursorImage->width, cursorImage->height),
                                   Rect(0, 0, target->width, target->height));
    if (dest.IsEmpty())
        return;
    // What the clipping cut off at the left or top is skipped in the cursor too. At x = -5 a
    // 32-wide cursor is drawn at 0 with a width of 27, starting from its column 5.
    Rect srcRect(dest.x - x, dest.y - y, dest.width, dest.height);
    target->BlitImage(*cursorImage, dest.x, dest.y, srcRect, Color::White, 0);
}

// Saves the background under the cursor, then draws the cursor over it. cursorDrawn ends up true
// exactly when the saving worked, so it also tells whether the saved patch can be used.
void DDInterface::DrawCursor(DirectDrawSurface* target, bool toScreen)
{
    if (!cursorImage || !target || !savedAreaSurface || !compositionSurface) {
        cursorDrawn = false;
        return;
    }
    Rect r = CursorRect(drawnCursorX, drawnCursorY, toScreen);
    if (r.IsEmpty()) {
        cursorDrawn = false;
        return;
    }
    RECT area = ToRECT(r);
    RECT local{0, 0, r.width, r.height};
    HRESULT hr = savedAreaSurface->Blt(&local, target, &area, DDBLT_WAIT, nullptr);
    // A patch partly off the screen can make the copy fail, so it is tried once more cut to the
    // primary's bounds.
    if (Failed(hr) && primary) {
        r = Rect::Intersection(r, Rect(0, 0, primary->Width(), primary->Height()));
        area = ToRECT(r);
        local = RECT{0, 0, r.width, r.height};
        hr = r.IsEmpty() ? DDERR_INVALIDRECT : savedAreaSurface->Blt(&local, target, &area, DDBLT_WAIT, nullptr);
    }
    cursorDrawn = Succeeded(hr);
    if (!cursorDrawn)
        return;
    // A 2D draw surface can be drawn on directly through screenImage. With a 64-wide patch, a
    // 32-wide cursor and x = 100 the left edge is 100 - 32 + 16 = 84, which centres the cursor on
    // 100.
    if (target == drawSurface.get() && !is3D) {
        DrawCursorImage(screenImage, drawnCursorX - cursorAreaWidth / 2 + (cursorAreaWidth - cursorImage->width) / 2,
                        drawnCursorY - cursorAreaHeight / 2 + (cursorAreaHeight - cursorImage->height) / 2);
    } else {
        // Elsewhere background and cursor are put together off screen and copied in one go, so the
        // target never shows the patch without its cursor.
        compositionSurface->Blt(&local, savedAreaSurface.get(), &local, DDBLT_WAIT, nullptr);
        DrawCursorImage(compositionImage, (cursorAreaWidth - cursorImage->width) / 2,
                        (cursorAreaHeight - cursorImage->height) / 2);
        target->Blt(&area, compositionSurface.get(), &local, DDBLT_WAIT, nullptr);
    }
}

void DDInterface::RestoreCursorArea(DirectDrawSurface* target)
{
    if (cursorDrawn && primary && target && savedAreaSurface) {
        // Uses client coordinates, matching the DrawCursor call on drawSurface in Redraw. The
        // patch is also held to the draw size, so nothing is written past that surface.
        Rect r = Rect::Intersection(CursorRect(drawnCursorX, drawnCursorY, false), Rect(0, 0, drawWidth, drawHeight));
        if (!r.IsEmpty()) {
            RECT area = ToRECT(r);
            RECT local{0, 0, r.width, r.height};
            target->Blt(&area, savedAreaSurface.get(), &local, DDBLT_WAIT, nullptr);
        }
    }
    cursorDrawn = false;
}

// Moves a cursor that is already on the target. The order of the copies is what keeps the old
// cursor out of the new background and avoids a moment without a cursor where the two patches
// overlap.
void DDInterface::MoveCursor(DirectDrawSurface* target, int x, int y)
{
    if (!cursorImage || !target || !savedAreaSurface || !compositionSurface) {
        cursorDrawn = false;
        return;
    }
    Rect oldRect = CursorRect(drawnCursorX, drawnCursorY, true);
    Rect newRect = CursorRect(x, y, true);
    RECT newArea = ToRECT(newRect);
    RECT newLocal{0, 0, newRect.width, newRect.height};
    // Takes the background at the new place while the old cursor is still on the target, so the
    // overlap may contain part of that cursor.
    HRESULT hr = newRect.IsEmpty() ? DDERR_INVALIDRECT
                                   : compositionSurface->Blt(&newLocal, target, &newArea, DDBLT_WAIT, nullptr);
    if (Failed(hr) && primary) {
        newRect = Rect::Intersection(newRect, Rect(0, 0, primary->Width(), primary->Height()));
        newArea = ToRECT(newRect);
        newLocal = RECT{0, 0, newRect.width, newRect.height};
        hr = newRect.IsEmpty() ? DDERR_INVALIDRECT
                               : compositionSurface->Blt(&newLocal, target, &newArea, DDBLT_WAIT, nullptr);
    }
    // Nothing on the target has changed yet, so the old cursor simply stays.
    if (Failed(hr))
        return;
    Rect overlap = Rect::Intersection(oldRect, newRect);
    if (!overlap.IsEmpty()) {
        RECT from{overlap.x - oldRect.x, overlap.y - oldRect.y, overlap.x - oldRect.x + overlap.width,
                  overlap.y - oldRect.y + overlap.height};
        RECT to{overlap.x - newRect.x, overlap.y - newRect.y, overlap.x - newRect.x + overlap.width,
                overlap.y - newRect.y + overlap.height};
        // Replaces the overlap with the clean background saved earlier. The same area has
        // different coordinates in each patch, hence the two rectangles.
        compositionSurface->Blt(&to, savedAreaSurface.get(), &from, DDBLT_WAIT, nullptr);
        // Puts the new cursor into the old patch as well, so restoring that patch already shows
        // the overlapping part. A move of 10 to the right shifts it by 10 inside the patch.
        DrawCursorImage(savedAreaImage, newRect.x - oldRect.x + (cursorAreaWidth - cursorImage->width) / 2,
                        newRect.y - oldRect.y + (cursorAreaHeight - cursorImage->height) / 2);
    }
    if (!oldRect.IsEmpty()) {
        RECT oldArea = ToRECT(oldRect);
        RECT oldLocal{0, 0, oldRect.width, oldRect.height};
        target->Blt(&oldArea, savedAreaSurface.get(), &oldLocal, DDBLT_WAIT, nullptr);
    }
    // Must wait until the old patch has gone back to the target, because it overwrites that patch
    // with the new background. The cursor is then added to the composition copy only, which leaves
    // the saved one clean.
    savedAreaSurface->Blt(&newLocal, compositionSurface.get(), &newLocal, DDBLT_WAIT, nullptr);
    DrawCursorImage(compositionImage, (cursorAreaWidth - cursorImage->width) / 2,
                    (cursorAreaHeight - cursorImage->height) / 2);
    target->Blt(&newArea, compositionSurface.get(), &newLocal, DDBLT_WAIT, nullptr);
    drawnCursorX = x;
    drawnCursorY = y;
    cursorDrawn = true;
}

void DDInterface::SetCursorPos(int x, int y)
{
    // Recorded before any test, so a position set before Init or during a frame is used by the
    // next Redraw.
    cursorX = x;
    cursorY = y;
    if (inRedraw)
        return;
    std::lock_guard<std::recursive_mutex> g(Mutex());
    if (!initialized || !primary)
        return;
    presentedRows.clear(); // the primary now differs from the last presented frame
    // With a cursor on screen its patch has to be restored first. Without one there is nothing to
    // restore and it is just drawn.
    if (cursorDrawn) {
        MoveCursor(primary.get(), x, y);
    } else {
        drawnCursorX = x;
        drawnCursorY = y;
        DrawCursor(primary.get(), true);
    }
}

// ---- call points of the 3D renderer, the hardware test and the scaling blitter ----

bool DDInterface::RunHardwareTest(WindowHandle forWindow)
{
    tester = new D3DTester();
    // The memory limits are set before Test so that they are in place when it runs. directDraw7 is
    // empty when just the first-generation object could be made.
    tester->minVideoMemory = unsigned(Settings().minVideoMemory3D);
    tester->recVideoMemory = unsigned(Settings().recVideoMemory3D);
    tester->Test(forWindow, directDraw7);
    if (tester->resultIsNew)
        GetGraphicsServices().New3DTestResult(app);
    return true;
}

bool DDInterface::RendererInit()
{
    // The draw surface must exist by now. A missing renderer or surface counts as a failed start.
    return renderer && drawSurface && renderer->Init(*this);
}

void DDInterface::RendererEndScene()
{
    if (renderer)
        renderer->EndScene();
}

std::string DDInterface::RendererLastError() const
{
    // A missing renderer is reported as an error of its own, so Redraw leaves 3D mode in that case
    // too.
    if (is3D && !renderer)
        return "no Direct3D renderer";
    return D3DLastErrorText();
}

void DDInterface::RendererCleanup()
{
    if (renderer)
        renderer->Cleanup();
}

// Init does not look at the result. Redraw asks BlitterActive for each frame and uses the ordinary
// copy when the blitter is not running.
bool DDInterface::BlitterInit() { return blitter.SetUp(directDraw7 ? directDraw7 : directDraw, secondary, drawSurface); }

bool DDInterface::BlitterActive() const { return blitter.active; }

// Scales the draw surface into the presentation rectangle, passed as edges and not as a size. The
// returned surface still belongs to the blitter, so the caller must not keep it past
// BlitterRelease.
DirectDrawSurface* DDInterface::BlitterRender()
{
    const Rect& r = presentationRect;
    blitter.Render(drawSurface, r.x, r.y, r.x + r.width, r.y + r.height);
    return blitter.outputSurface.get();
}

void DDInterface::BlitterRelease() { blitter.Release(); }

} // namespace Fw
