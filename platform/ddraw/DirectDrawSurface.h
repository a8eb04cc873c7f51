#pragma once
// Surface of the DirectDraw stand-in: a block of pixel memory in one pixel format with the
// operations the framework uses (lock, Blt with source colour key and nearest stretching,
// flip chains, colour keys, clipper, palette, device context for the GDI stand-in).
//
// A surface is shared through std::shared_ptr: holding a pointer is holding a reference,
// and the last reference frees the memory (and its share of video memory).
#include <memory>
#include <vector>

#include "platform/ddraw/DDTypes.h"

namespace platform {

class DirectDrawClipper;
class DirectDrawPalette;

class DirectDrawSurface : public std::enable_shared_from_this<DirectDrawSurface> {
public:
    // Made by DirectDraw::CreateSurface; `videoBytes` is this surface's share of video
    // memory, given back on destruction.
    DirectDrawSurface(int width, int height, const DDPIXELFORMAT& format, uint32_t caps, uint32_t caps2,
                      DDWindow window, uint32_t videoBytes, int pitchPadding);
    ~DirectDrawSurface();
    DirectDrawSurface(const DirectDrawSurface&) = delete;
    DirectDrawSurface& operator=(const DirectDrawSurface&) = delete;

    HRESULT GetSurfaceDesc(DDSURFACEDESC2& desc) const;
    HRESULT GetSurfaceDesc(DDSURFACEDESC& desc) const;
    HRESULT GetPixelFormat(DDPIXELFORMAT& format) const;
    HRESULT GetCaps(DDSCAPS2& caps) const;

    // Locks the whole surface (rect null) or a part of it; the description receives the
    // address, pitch, size and pixel format. A locked surface cannot be locked again,
    // blitted or flipped until Unlock.
    HRESULT Lock(const RECT* rect, DDSURFACEDESC2& desc, uint32_t flags);
    HRESULT Unlock(const RECT* rect);

    // Copies (stretching by nearest pixel when the sizes differ) or fills. Without a
    // clipper the destination rectangle must lie inside the surface; with one it is
    // clipped to the clipper's area and the surface. DDBLT_KEYSRC skips source pixels in
    // the source's colour-key range. A Blt onto a primary surface presents it.
    HRESULT Blt(const RECT* dstRect, DirectDrawSurface* src, const RECT* srcRect, uint32_t flags,
                const DDBLTFX* fx);
    // The same Blt, writing only destination rows rowTop .. rowBottom - 1 of it (each row as
    // the whole Blt writes it).
    HRESULT BltRows(const RECT* dstRect, DirectDrawSurface* src, const RECT* srcRect, uint32_t flags, int rowTop,
                    int rowBottom);

private:
    HRESULT BltImpl(const RECT* dstRect, DirectDrawSurface* src, const RECT* srcRect, uint32_t flags,
                    const DDBLTFX* fx, int rowTop, int rowBottom);

public:
    // Exchanges the picture of a primary with its back buffer and presents it.
    HRESULT Flip(DirectDrawSurface* target, uint32_t flags);
    HRESULT GetAttachedSurface(const DDSCAPS2& caps, std::shared_ptr<DirectDrawSurface>& out);

    // Null key clears it.
    HRESULT SetColorKey(uint32_t flags, const DDCOLORKEY* key);
    HRESULT GetColorKey(uint32_t flags, DDCOLORKEY& key) const;
    HRESULT SetClipper(std::shared_ptr<DirectDrawClipper> clipper);
    HRESULT GetClipper(std::shared_ptr<DirectDrawClipper>& out) const;
    HRESULT SetPalette(std::shared_ptr<DirectDrawPalette> palette);
    HRESULT GetPalette(std::shared_ptr<DirectDrawPalette>& out) const;

    // The surface memory for the GDI stand-in; the surface counts as locked meanwhile.
    HRESULT GetDC(SurfaceDC& dc);
    HRESULT ReleaseDC();

    HRESULT IsLost() const;
    HRESULT Restore();
    // Tests: mark the surface lost (as after a mode change by another program).
    void SetLost(bool lost) { m_lost = lost; }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Pitch() const { return m_pitch; }
    const DDPIXELFORMAT& Format() const { return m_format; }
    uint32_t Caps() const { return m_caps; }
    bool IsLocked() const { return m_locked || m_dcOut; }
    bool IsPrimary() const { return (m_caps & DDSCAPS_PRIMARYSURFACE) != 0; }
    // True while the memory is still all zero as made: nothing has locked it, taken its
    // device context, drawn or blitted onto it, so clearing it would change nothing.
    bool IsUntouched() const { return m_untouched; }
    // Raw pixel value at (x, y) and its 0xAARRGGBB reading; for tests and tools.
    uint32_t RawPixel(int x, int y) const;
    uint32_t PixelARGB(int x, int y) const;
    void SetRawPixel(int x, int y, uint32_t value);

    // Hands the visible picture to the adapter's presentation.
    void PresentPrimary();
    // The same after a write of rows top .. bottom - 1 only.
    void PresentPrimaryRows(int top, int bottom);

private:
    friend class DirectDraw;

    uint8_t* Row(int y) { return m_pixels + size_t(y) * size_t(m_pitch); }
    const uint8_t* Row(int y) const { return m_pixels + size_t(y) * size_t(m_pitch); }
    const uint32_t* PaletteWords() const;

    int m_width;
    int m_height;
    int m_pitch;
    DDPIXELFORMAT m_format;
    uint32_t m_caps;
    uint32_t m_caps2;
    DDWindow m_window;
    uint32_t m_videoBytes;
    // Zeroed by calloc rather than filled: a large block comes zeroed from the system, so
    // memory a program never draws (a headless test's screen buffers) is never touched.
    struct FreeMemory {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t[], FreeMemory> m_memory;
    uint8_t* m_pixels = nullptr; // the first pixel, within m_memory, on a cache line
    size_t m_bytes = 0;
    bool m_locked = false;
    bool m_dcOut = false;
    bool m_lost = false;
    bool m_hasKey = false;
    bool m_untouched = true;
    // Set by every change of the memory or its reading that no present has reported yet
    // (locks, device contexts, single pixels, palettes, restores), and where the picture lay.
    bool m_changedUnreported = true;
    RECT m_presentedArea{};
    DDCOLORKEY m_key;
    std::shared_ptr<DirectDrawClipper> m_clipper;
    std::shared_ptr<DirectDrawPalette> m_palette;
    std::shared_ptr<DirectDrawSurface> m_backBuffer;
    std::weak_ptr<DirectDrawSurface> m_front;
};

} // namespace platform
