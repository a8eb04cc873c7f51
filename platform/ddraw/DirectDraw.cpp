/*
 * Makes DirectDraw objects and, through them, the surfaces, clippers and palettes a program draws
 * with. Display mode and video memory belong to the shared DDAdapter; the object keeps its window,
 * its cooperative level, whether it set a mode, and a weak link to its primary surface. Most calls
 * first ask TakeFailure for an error to report and pass it back before changing their own state.
 * The order of calls matters: SetDisplayMode and a flip chain need the exclusive level, and a
 * primary surface takes its size and format from the mode in force when it is created.
 */
#include "platform/ddraw/DirectDraw.h"

#include <algorithm>
#include <cstring>

#include "platform/ddraw/DDAdapter.h"
#include "platform/ddraw/DirectDrawClipper.h"
#include "platform/ddraw/DirectDrawPalette.h"
#include "platform/ddraw/DirectDrawSurface.h"

namespace platform {

namespace {
constexpr int kMaxSurfaceSide = 16384;
}

DirectDraw::DirectDraw(bool version7) : m_version7(version7) {}

// Restores the mode only if this object set one, so an object that never changed it leaves the
// adapter's mode alone.
DirectDraw::~DirectDraw()
{
    if (m_modeSet)
        DDAdapter::Get().RestoreMode();
}

HRESULT DirectDraw::QueryFirstGeneration(std::shared_ptr<DirectDraw>& out)
{
    out.reset();
    if (HRESULT hr = DDAdapter::Get().TakeFailure(DDOp::QueryInterface); Failed(hr))
        return hr;
    // Hands out the same object, so IsVersion7 still answers as before. shared_from_this needs the
    // object to be owned by a shared_ptr already, as both creation functions arrange.
    out = shared_from_this();
    return DD_OK;
}

HRESULT DirectDraw::SetCooperativeLevel(DDWindow window, uint32_t flags)
{
    if (HRESULT hr = DDAdapter::Get().TakeFailure(DDOp::SetCooperativeLevel); Failed(hr))
        return hr;
    bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    // Exclusive and fullscreen must be given together or not at all.
    if (exclusive != ((flags & DDSCL_FULLSCREEN) != 0))
        return DDERR_INVALIDPARAMS;
    if (exclusive && !window)
        return DDERR_NOHWND;
    m_window = window;
    m_level = flags;
    // Dropping to a non-exclusive level ends a mode set under the exclusive one. Clearing
    // m_modeSet keeps the destructor from restoring a second time.
    if (!exclusive && m_modeSet) {
        DDAdapter::Get().RestoreMode();
        m_modeSet = false;
    }
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t, uint32_t)
{
    DDAdapter& adapter = DDAdapter::Get();
    if (HRESULT hr = adapter.TakeFailure(DDOp::SetDisplayMode); Failed(hr))
        return hr;
    // m_level starts at 0, so this also refuses a call made before SetCooperativeLevel.
    if (!(m_level & DDSCL_EXCLUSIVE))
        return DDERR_NOEXCLUSIVEMODE;
    const auto& depths = adapter.Config().modeDepths;
    if (width == 0 || height == 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide ||
        std::find(depths.begin(), depths.end(), bits) == depths.end())
        return DDERR_INVALIDMODE;
    DDPIXELFORMAT f;
    switch (bits) {
    // 16 bits can mean 565 or 555, so the adapter's configuration decides which.
    case 16: f = adapter.Config().mode16Format; break;
    case 24: f = PixelFormat24(); break;
    case 32: f = PixelFormat32(); break;
    case 8:
        f = DDPIXELFORMAT();
        f.flags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
        f.rgbBitCount = 8;
        break;
    default: return DDERR_INVALIDMODE;
    }
    adapter.SetMode(int(width), int(height), f);
    m_modeSet = true;
    return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode()
{
    if (m_modeSet) {
        DDAdapter::Get().RestoreMode();
        m_modeSet = false;
    }
    return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(DDSURFACEDESC2& desc) const
{
    DDAdapter& adapter = DDAdapter::Get();
    desc = DDSURFACEDESC2();
    desc.flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    desc.width = uint32_t(adapter.ModeWidth());
    desc.height = uint32_t(adapter.ModeHeight());
    desc.pixelFormat = adapter.ModeFormat();
    desc.refreshRate = adapter.MonitorFrequency();
    return DD_OK;
}

// Makes either the primary surface, sized by the display mode, or another surface, sized by the
// caller. Video memory is reserved before the surface exists, and the amount is passed to it for
// its destructor to give back. out is null after an error.
HRESULT DirectDraw::CreateSurface(const DDSURFACEDESC2& desc, std::shared_ptr<DirectDrawSurface>& out)
{
    out.reset();
    DDAdapter& adapter = DDAdapter::Get();
    if (HRESULT hr = adapter.TakeFailure(DDOp::CreateSurface); Failed(hr))
        return hr;
    // Caps not flagged as valid read as none, which ends in an off-screen plain surface.
    const uint32_t caps = (desc.flags & DDSD_CAPS) ? desc.caps.caps : 0;
    const uint32_t caps2 = (desc.flags & DDSD_CAPS) ? desc.caps.caps2 : 0;
    const int pad = adapter.Config().pitchPadding;

    if (caps & DDSCAPS_PRIMARYSURFACE) {
        // The link is weak, so a new primary is allowed once every owner of the last one has let
        // go.
        if (m_primary.lock())
            return DDERR_PRIMARYSURFACEALREADYEXISTS;
        if ((desc.flags & (DDSD_WIDTH | DDSD_HEIGHT)) || (desc.flags & DDSD_PIXELFORMAT))
            return DDERR_INVALIDPARAMS;
        const bool flipChain = (caps & DDSCAPS_FLIP) != 0;
        if (flipChain) {
            if (!(m_level & DDSCL_EXCLUSIVE))
                return DDERR_NOEXCLUSIVEMODE;
            // Exactly one back buffer is accepted, because Flip swaps just two buffers.
            if (!(caps & DDSCAPS_COMPLEX) || !(desc.flags & DDSD_BACKBUFFERCOUNT) || desc.backBufferCount != 1)
                return DDERR_INVALIDCAPS;
        }
        const int w = adapter.ModeWidth(), h = adapter.ModeHeight();
        const DDPIXELFORMAT f = adapter.ModeFormat();
        const uint32_t bytes = uint32_t(w) * uint32_t(h) * uint32_t(BytesPerPixel(f));
        // A chain is paid for in one request, so it either fits whole or fails. Each surface then
        // holds its own half and frees that much by itself. At 640 x 480 in 16 bits that is
        // 614,400 bytes for each and 1,228,800 in all.
        const uint32_t chainBytes = flipChain ? bytes * 2 : bytes;
        if (!adapter.AllocateVideoMemory(chainBytes))
            return DDERR_OUTOFVIDEOMEMORY;
        uint32_t memCaps = DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
        auto primary = std::make_shared<DirectDrawSurface>(w, h, f, caps | memCaps | (flipChain ? DDSCAPS_FRONTBUFFER : 0),
                                                           caps2, m_window, bytes, pad);
        if (flipChain) {
            auto back = std::make_shared<DirectDrawSurface>(
                w, h, f, (caps & ~(DDSCAPS_PRIMARYSURFACE)) | DDSCAPS_BACKBUFFER | memCaps, caps2, m_window, bytes, pad);
            back->m_front = primary;
            primary->m_backBuffer = back;
        }
        m_primary = primary;
        out = primary;
        return DD_OK;
    }

    if (!(desc.flags & DDSD_WIDTH) || !(desc.flags & DDSD_HEIGHT) || desc.width == 0 || desc.height == 0)
        return DDERR_INVALIDPARAMS;
    if (desc.width > uint32_t(kMaxSurfaceSide))
        return DDERR_TOOBIGWIDTH;
    if (desc.height > uint32_t(kMaxSurfaceSide))
        return DDERR_TOOBIGHEIGHT;
    if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY))
        return DDERR_INVALIDCAPS;
    DDPIXELFORMAT f = (desc.flags & DDSD_PIXELFORMAT) ? desc.pixelFormat : adapter.ModeFormat();
    if (f.rgbBitCount != 8 && f.rgbBitCount != 16 && f.rgbBitCount != 24 && f.rgbBitCount != 32)
        return DDERR_INVALIDPIXELFORMAT;
    // With both sides capped at 16384 and at most 4 bytes a pixel, this reaches 1,073,741,824 at
    // the most, which fits 32 bits. The size checks must stay ahead of it.
    const uint32_t bytes = desc.width * desc.height * uint32_t(BytesPerPixel(f));
    uint32_t memCaps;
    uint32_t videoBytes = 0;
    // Uses system memory when asked for, video memory when it fits, and otherwise system memory
    // again unless the caller insisted on video. videoBytes stays 0 outside video memory, so the
    // surface's destructor has nothing to give back.
    if (caps & DDSCAPS_SYSTEMMEMORY) {
        memCaps = DDSCAPS_SYSTEMMEMORY;
    } else if (adapter.AllocateVideoMemory(bytes)) {
        memCaps = DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
        videoBytes = bytes;
    } else if (caps & DDSCAPS_VIDEOMEMORY) {
        return DDERR_OUTOFVIDEOMEMORY;
    } else {
        memCaps = DDSCAPS_SYSTEMMEMORY;
    }
    // The caller's memory caps are replaced by where the surface really ended up.
    uint32_t allCaps = (caps & ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY)) | memCaps;
    if (!(allCaps & (DDSCAPS_TEXTURE | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE)))
        allCaps |= DDSCAPS_OFFSCREENPLAIN;
    auto surface = std::make_shared<DirectDrawSurface>(int(desc.width), int(desc.height), f, allCaps, caps2,
                                                       m_window, videoBytes, pad);
    if (desc.flags & DDSD_CKSRCBLT)
        surface->SetColorKey(DDCKEY_SRCBLT, &desc.ckSrcBlt);
    out = std::move(surface);
    return DD_OK;
}

HRESULT DirectDraw::CreateSurface(const DDSURFACEDESC& desc, std::shared_ptr<DirectDrawSurface>& out)
{
    DDSURFACEDESC2 d2;
    // This description has no colour key to copy, so the flag is dropped; left in, it would put
    // the default key on the surface.
    d2.flags = desc.flags & ~DDSD_CKSRCBLT;
    d2.width = desc.width;
    d2.height = desc.height;
    d2.pitch = desc.pitch;
    d2.backBufferCount = desc.backBufferCount;
    d2.refreshRate = desc.refreshRate;
    d2.alphaBitDepth = desc.alphaBitDepth;
    d2.surface = desc.surface;
    d2.pixelFormat = desc.pixelFormat;
    d2.caps.caps = desc.caps;
    return CreateSurface(d2, out);
}

HRESULT DirectDraw::CreateClipper(uint32_t, std::shared_ptr<DirectDrawClipper>& out)
{
    out.reset();
    if (HRESULT hr = DDAdapter::Get().TakeFailure(DDOp::CreateClipper); Failed(hr))
        return hr;
    out = std::make_shared<DirectDrawClipper>();
    return DD_OK;
}

HRESULT DirectDraw::CreatePalette(uint32_t flags, const PALETTEENTRY* entries,
                                  std::shared_ptr<DirectDrawPalette>& out)
{
    out.reset();
    if (HRESULT hr = DDAdapter::Get().TakeFailure(DDOp::CreatePalette); Failed(hr))
        return hr;
    // The palette constructor reads 256 entries from this pointer, so callers must supply that
    // many.
    if (!(flags & DDPCAPS_8BIT) || !entries)
        return DDERR_INVALIDPARAMS;
    out = std::make_shared<DirectDrawPalette>(entries);
    return DD_OK;
}

HRESULT DirectDraw::GetMonitorFrequency(uint32_t& hz)
{
    DDAdapter& adapter = DDAdapter::Get();
    if (HRESULT hr = adapter.TakeFailure(DDOp::GetMonitorFrequency); Failed(hr))
        return hr;
    hz = adapter.MonitorFrequency();
    return DD_OK;
}

HRESULT DirectDraw::WaitForVerticalBlank(uint32_t)
{
    if (HRESULT hr = DDAdapter::Get().TakeFailure(DDOp::WaitForVerticalBlank); Failed(hr))
        return hr;
    // Returns at once and only counts the call.
    m_vblankWaits++;
    return DD_OK;
}

HRESULT DirectDraw::FlipToGDISurface()
{
    if (HRESULT hr = DDAdapter::Get().TakeFailure(DDOp::FlipToGDISurface); Failed(hr))
        return hr;
    return (m_level & DDSCL_EXCLUSIVE) ? DD_OK : DDERR_NOEXCLUSIVEMODE;
}

HRESULT DirectDraw::GetAvailableVidMem(const DDSCAPS2&, uint32_t* total, uint32_t* free)
{
    DDAdapter& adapter = DDAdapter::Get();
    if (HRESULT hr = adapter.TakeFailure(DDOp::GetAvailableVidMem); Failed(hr))
        return hr;
    if (total)
        *total = adapter.Config().videoMemoryBytes;
    if (free)
        *free = adapter.VideoMemoryFree();
    return DD_OK;
}

HRESULT DirectDraw::GetDeviceIdentifier(DDDEVICEIDENTIFIER2& id, uint32_t)
{
    DDAdapter& adapter = DDAdapter::Get();
    if (HRESULT hr = adapter.TakeFailure(DDOp::GetDeviceIdentifier); Failed(hr))
        return hr;
    id = DDDEVICEIDENTIFIER2();
    const auto& c = adapter.Config();
    // id was zeroed just above, and copying at most 511 characters leaves the last byte as the
    // terminator.
    std::strncpy(id.driver, c.driver.c_str(), sizeof(id.driver) - 1);
    std::strncpy(id.description, c.description.c_str(), sizeof(id.description) - 1);
    id.vendorId = c.vendorId;
    id.deviceId = c.deviceId;
    // Vendor 0x1234 with device 0x5678 gives 0x12345678.
    id.deviceIdentifier.data1 = c.vendorId << 16 | c.deviceId;
    return DD_OK;
}

HRESULT DirectDrawCreate(const GUID*, std::shared_ptr<DirectDraw>& out)
{
    out.reset();
    if (HRESULT hr = DDAdapter::Get().TakeFailure(DDOp::DirectDrawCreate); Failed(hr))
        return hr;
    out = std::make_shared<DirectDraw>(false);
    return DD_OK;
}

HRESULT DirectDrawCreateEx(const GUID*, std::shared_ptr<DirectDraw>& out)
{
    out.reset();
    if (HRESULT hr = DDAdapter::Get().TakeFailure(DDOp::DirectDrawCreateEx); Failed(hr))
        return hr;
    out = std::make_shared<DirectDraw>(true);
    return DD_OK;
}

DirectDrawCreateFn LookupDirectDrawCreate() { return &DirectDrawCreate; }

DirectDrawCreateFn LookupDirectDrawCreateEx()
{
    // Callers must check for null before calling through the result.
    return DDAdapter::Get().Config().hasDirectDrawCreateEx ? &DirectDrawCreateEx : nullptr;
}

} // namespace platform
