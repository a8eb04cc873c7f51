#pragma once
#include <climits>
// The simulated display adapter behind the DirectDraw stand-in: the desktop and its pixel
// format, the display modes, monitor frequency, video memory, device identity, which entry
// points the library offers, failures injected by tests, and where finished frames go.
//
// Presentation: every Blt onto a primary surface and every Flip hands the visible picture
// to the present hook (the window stand-in shows it in its SDL window). Without a hook the
// picture is kept as a 32-bit frame that tests read back; its rows are converted when it
// is read, or before the surface's memory changes otherwise than by a present.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ddraw/DDTypes.h"

namespace platform {

enum class DDOp {
    DirectDrawCreate,
    DirectDrawCreateEx,
    QueryInterface,
    SetCooperativeLevel,
    SetDisplayMode,
    CreateSurface,
    CreateClipper,
    CreatePalette,
    ClipperSetHWnd,
    SetClipper,
    GetAttachedSurface,
    Lock,
    Blt,
    Flip,
    SetColorKey,
    GetSurfaceDesc,
    GetDC,
    GetMonitorFrequency,
    WaitForVerticalBlank,
    GetAvailableVidMem,
    GetDeviceIdentifier,
    FlipToGDISurface,
    Count
};

struct DDAdapterConfig {
    int desktopWidth = 1024;
    int desktopHeight = 768;
    DDPIXELFORMAT desktopFormat = PixelFormat32();
    // Pixel format of a 16-bit display mode set by SetDisplayMode.
    DDPIXELFORMAT mode16Format = PixelFormat565();
    // Depths SetDisplayMode accepts.
    std::vector<uint32_t> modeDepths{16, 32};
    uint32_t monitorFrequency = 60;
    uint32_t videoMemoryBytes = 64u << 20;
    bool hasDirectDrawCreateEx = true;
    // Extra bytes at the end of every surface row, so that code assuming pitch = width
    // times pixel size is caught.
    int pitchPadding = 0;
    std::string driver = "gvdisplay.drv";
    std::string description = "Gravenmoor software display adapter";
    uint32_t vendorId = 0x1234;
    uint32_t deviceId = 0x0001;
};

// The picture handed to presentation: the visible part of a primary surface.
struct PresentSource {
    DDWindow window = nullptr;
    const uint8_t* pixels = nullptr;  // first visible pixel
    int width = 0;
    int height = 0;
    int pitch = 0;
    DDPIXELFORMAT format;
    const uint32_t* palette = nullptr;  // 256 entries 0x00RRGGBB for 8-bit formats
    // The surface presenting, and the rows (from `pixels`, end excluded) that may differ
    // from its last present; the others are as it presented them then.
    const void* source = nullptr;
    int changedTop = 0;
    int changedBottom = INT_MAX;
};

// The desktop as the window system sees it.
struct DesktopMode {
    int width = 0;
    int height = 0;
    DDPIXELFORMAT format;
    uint32_t refreshRate = 0;  // Hz, 0 when unknown
};

// A presented frame kept in memory: pixels 0xFFRRGGBB, rows without gaps.
struct PresentedFrame {
    DDWindow window = nullptr;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

class DDAdapter {
public:
    using PresentHook = std::function<void(const PresentSource&)>;
    // Client area of a window in screen coordinates; false when unknown.
    using ClientRectHook = std::function<bool(DDWindow, RECT&)>;
    // The real desktop; false leaves the configured one.
    using DesktopHook = std::function<bool(DesktopMode&)>;

    static DDAdapter& Get();

    // Configuration: set by tests before the DirectDraw objects are created.
    DDAdapterConfig& Config() { return m_config; }
    // Defaults again: configuration, display mode, failures, counters, kept frame.
    void Reset();

    // Failure injection: the next `times` calls of op after `skip` successful ones
    // return `result`.
    void FailNext(DDOp op, HRESULT result, int times = 1, int skip = 0);
    void ClearFailures();
    // Called by the stand-in at the start of each operation; DD_OK unless a failure is due.
    HRESULT TakeFailure(DDOp op);
    int CallCount(DDOp op) const;

    // The desktop: from the desktop hook when one is installed, else the configuration.
    DesktopMode Desktop() const;
    uint32_t MonitorFrequency() const;
    // The current display mode (the desktop unless a full-screen mode was set).
    int ModeWidth() const;
    int ModeHeight() const;
    DDPIXELFORMAT ModeFormat() const;
    void SetMode(int width, int height, const DDPIXELFORMAT& format);
    void RestoreMode();
    bool ModeChanged() const;

    // Video memory accounting.
    bool AllocateVideoMemory(uint32_t bytes);
    void FreeVideoMemory(uint32_t bytes);
    uint32_t VideoMemoryFree() const;

    // Window bridge.
    void SetPresentHook(PresentHook hook);
    void SetClientRectHook(ClientRectHook hook);
    void SetDesktopHook(DesktopHook hook);
    bool ClientRect(DDWindow window, RECT& out) const;
    // Client origin on the screen; (0, 0) when the window is unknown.
    void ClientToScreen(DDWindow window, int& x, int& y) const;

    void Present(const PresentSource& src);
    // Read on the thread that presents: the rows presented since the last read are
    // converted from their surface now.
    PresentedFrame LastFrame();
    int PresentCount() const;
    // Called by a surface before its memory changes otherwise than by a Blt that presents
    // the rows it writes (locks, device contexts, single pixels, flips, its end): the rows it
    // presented and the kept frame has not converted yet are converted while they still show
    // what was presented.
    void SettleKeptFrame(const void* source)
    {
        if (source && m_pendingSource.load(std::memory_order_acquire) == source)
            SettleKeptFrameNow();
    }

private:
    void KeepFrame(const PresentSource& src); // with m_mutex held
    void SettleKeptFrameNow();                // takes m_mutex
    void ConvertPending();                    // with m_mutex held
    DDAdapter();

    struct Failure {
        HRESULT result = 0;
        int times = 0;
        int skip = 0;
    };

    mutable std::mutex m_mutex;
    DDAdapterConfig m_config;
    Failure m_failures[int(DDOp::Count)];
    // Counted and checked without the lock while no failure is armed: a Lock per glyph of
    // text goes through here.
    std::atomic<int> m_calls[int(DDOp::Count)] = {};
    std::atomic<bool> m_armed{false};
    bool m_modeSet = false;
    int m_modeWidth = 0;
    int m_modeHeight = 0;
    DDPIXELFORMAT m_modeFormat;
    uint32_t m_videoUsed = 0;
    PresentHook m_presentHook;
    ClientRectHook m_clientRectHook;
    DesktopHook m_desktopHook;
    PresentedFrame m_frame;
    const void* m_frameSource = nullptr;                  // the surface m_frame shows
    std::shared_ptr<const PixelRowConverter> m_converter; // for the last presented format
    // The kept frame converts presented rows only when it is read (or its surface changes
    // otherwise): no one reads most frames a headless run presents. The latest present of
    // the pending surface and the rows, of its picture, that are still to be converted.
    std::atomic<const void*> m_pendingSource{nullptr};
    PresentSource m_pending;
    int m_pendingTop = 0;
    int m_pendingBottom = 0;
    int m_presentCount = 0;
};

// Resets the adapter on construction and destruction (tests).
class ScopedDDAdapter {
public:
    ScopedDDAdapter() { DDAdapter::Get().Reset(); }
    ~ScopedDDAdapter() { DDAdapter::Get().Reset(); }
    ScopedDDAdapter(const ScopedDDAdapter&) = delete;
    ScopedDDAdapter& operator=(const ScopedDDAdapter&) = delete;
    DDAdapterConfig& Config() { return DDAdapter::Get().Config(); }
    DDAdapter& Adapter() { return DDAdapter::Get(); }
};

} // namespace platform
