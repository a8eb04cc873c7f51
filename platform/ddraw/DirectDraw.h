#pragma once
// The DirectDraw object of the stand-in. One class serves as both the first-generation
// and the version-7 interface; `IsVersion7` tells which entry point made it.
#include <memory>

#include "platform/ddraw/DDTypes.h"

namespace platform {

class DirectDrawSurface;
class DirectDrawClipper;
class DirectDrawPalette;

class DirectDraw : public std::enable_shared_from_this<DirectDraw> {
public:
    explicit DirectDraw(bool version7);
    ~DirectDraw();
    DirectDraw(const DirectDraw&) = delete;
    DirectDraw& operator=(const DirectDraw&) = delete;

    bool IsVersion7() const { return m_version7; }
    // The first-generation interface of the same object.
    HRESULT QueryFirstGeneration(std::shared_ptr<DirectDraw>& out);

    HRESULT SetCooperativeLevel(DDWindow window, uint32_t flags);
    // Needs the exclusive level; the mode holds until the normal level is set again or
    // this object is destroyed.
    HRESULT SetDisplayMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t refresh = 0,
                           uint32_t flags = 0);
    HRESULT RestoreDisplayMode();
    HRESULT GetDisplayMode(DDSURFACEDESC2& desc) const;

    HRESULT CreateSurface(const DDSURFACEDESC2& desc, std::shared_ptr<DirectDrawSurface>& out);
    HRESULT CreateSurface(const DDSURFACEDESC& desc, std::shared_ptr<DirectDrawSurface>& out);
    HRESULT CreateClipper(uint32_t flags, std::shared_ptr<DirectDrawClipper>& out);
    HRESULT CreatePalette(uint32_t flags, const PALETTEENTRY* entries, std::shared_ptr<DirectDrawPalette>& out);

    HRESULT GetMonitorFrequency(uint32_t& hz);
    HRESULT WaitForVerticalBlank(uint32_t flags);
    HRESULT FlipToGDISurface();
    HRESULT GetAvailableVidMem(const DDSCAPS2& caps, uint32_t* total, uint32_t* free);
    HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2& id, uint32_t flags);

    DDWindow CooperativeWindow() const { return m_window; }
    uint32_t CooperativeLevel() const { return m_level; }
    int VerticalBlankWaits() const { return m_vblankWaits; }

private:
    bool m_version7;
    DDWindow m_window = nullptr;
    uint32_t m_level = 0;
    bool m_modeSet = false;
    int m_vblankWaits = 0;
    std::weak_ptr<DirectDrawSurface> m_primary;
};

// The library's entry points. Each is looked up by name: null when the simulated library
// does not offer it (DDAdapterConfig::hasDirectDrawCreateEx).
using DirectDrawCreateFn = HRESULT (*)(const GUID* driver, std::shared_ptr<DirectDraw>& out);
HRESULT DirectDrawCreate(const GUID* driver, std::shared_ptr<DirectDraw>& out);
HRESULT DirectDrawCreateEx(const GUID* driver, std::shared_ptr<DirectDraw>& out);
DirectDrawCreateFn LookupDirectDrawCreate();
DirectDrawCreateFn LookupDirectDrawCreateEx();

} // namespace platform
