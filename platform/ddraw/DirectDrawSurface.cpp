/*
 * Holds a surface's pixels in memory and carries out the calls on them: direct access through Lock
 * or GetDC, copies and fills through BltImpl, and Flip. These calls check for a lost or locked
 * surface before pixels are handed out or moved. A Blt or Flip on a primary ends in
 * PresentPrimaryRows, which describes the visible picture to the adapter. m_changedUnreported
 * links the two sides: changes whose rows are not known set it, and the next present then reports
 * the whole picture instead of a row range.
 */
#include "platform/ddraw/DirectDrawSurface.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>
#include <vector>

#include "platform/ddraw/DDAdapter.h"
#include "platform/ddraw/DirectDrawClipper.h"
#include "platform/ddraw/DirectDrawPalette.h"

namespace platform {

namespace {

// Does not check the order of the edges: left 50 with right 10 can pass, so callers test Empty
// first.
bool Inside(const RECT& r, int width, int height)
{
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet give all zeros, so widths and heights taken from the result are
    // zero rather than negative.
    if (Empty(r))
        return RECT{};
    return r;
}

// On a little-endian machine the bytes land at the low end of v and the rest stay zero, so pixels
// of 1, 2 and 3 bytes compare and convert as plain numbers.
uint32_t ReadRaw(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    std::memcpy(&v, p, size_t(bytes));
    return v;
}

void WriteRaw(uint8_t* p, int bytes, uint32_t v) { std::memcpy(p, &v, size_t(bytes)); }

void FillRow(uint8_t* p, int count, int bytes, uint32_t v)
{
    if (bytes == 4) {
        for (int i = 0; i < count; i++)
            std::memcpy(p + size_t(i) * 4, &v, 4);
    } else if (bytes == 2) {
        const uint16_t w = uint16_t(v);
        for (int i = 0; i < count; i++)
            std::memcpy(p + size_t(i) * 2, &w, 2);
    } else {
        for (int i = 0; i < count; i++)
            WriteRaw(p + size_t(i) * size_t(bytes), bytes, v);
    }
}

// Below this many pixels a converted Blt costs less done pixel by pixel than building
// conversion tables.
constexpr int64_t kConverterPixels = 4096;
constexpr size_t kLine = 64;

} // namespace

DirectDrawSurface::DirectDrawSurface(int width, int height, const DDPIXELFORMAT& format, uint32_t caps,
                                     uint32_t caps2, DDWindow window, uint32_t videoBytes, int pitchPadding)
    : m_width(width), m_height(height), m_format(format), m_caps(caps), m_caps2(caps2), m_window(window),
      m_videoBytes(videoBytes)
{
    int rowBytes = width * BytesPerPixel(format);
    // Rows are rounded up to 4 bytes: 5 pixels of 16 bits take 10 bytes and get a pitch of 12,
    // before padding. Row arithmetic must therefore use m_pitch, not width times pixel size.
    m_pitch = ((rowBytes + 3) & ~3) + std::max(pitchPadding, 0);
    m_bytes = size_t(m_pitch) * size_t(std::max(height, 0));
    // The pixels start on a cache line, as every row does when the pitch is whole lines: the
    // drawing code's wide stores from a row's first pixel then never straddle two lines.
    m_memory.reset(static_cast<uint8_t*>(std::calloc(std::max<size_t>(m_bytes, 1) + kLine - 1, 1)));
    if (!m_memory)
        throw std::bad_alloc();
    // The 63 spare bytes allocated above leave room for this step. An address 16 past a line moves
    // on by 48, while one already on a line moves by (64 - 0) % 64 = 0. m_memory keeps the pointer
    // that free needs; m_pixels only points into its block.
    m_pixels = m_memory.get() + (kLine - reinterpret_cast<uintptr_t>(m_memory.get()) % kLine) % kLine;
}

// The block comes from calloc, so it has to go back through free rather than delete.
void DirectDrawSurface::FreeMemory::operator()(uint8_t* p) const { std::free(p); }

DirectDrawSurface::~DirectDrawSurface()
{
    // Runs while the pixels are still allocated, since members are destroyed only after this body
    // ends.
    DDAdapter::Get().SettleKeptFrame(this);
    if (m_videoBytes)
        DDAdapter::Get().FreeVideoMemory(m_videoBytes);
}

HRESULT DirectDrawSurface::GetSurfaceDesc(DDSURFACEDESC2& desc) const
{
    if (HRESULT hr = DDAdapter::Get().TakeFailure(DDOp::GetSurfaceDesc); Failed(hr))
        return hr;
    desc = DDSURFACEDESC2();
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc.width = uint32_t(m_width);
    desc.height = uint32_t(m_height);
    desc.pitch = m_pitch;
    desc.pixelFormat = m_format;
    desc.caps.caps = m_caps;
    desc.caps.caps2 = m_caps2;
    if (m_hasKey) {
        desc.flags |= DDSD_CKSRCBLT;
        desc.ckSrcBlt = m_key;
    }
    if (m_backBuffer) {
        desc.flags |= DDSD_BACKBUFFERCOUNT;
        desc.backBufferCount = 1;
    }
    return DD_OK;
}

HRESULT DirectDrawSurface::GetSurfaceDesc(DDSURFACEDESC& desc) const
{
    DDSURFACEDESC2 d2;
    HRESULT hr = GetSurfaceDesc(d2);
    if (Failed(hr))
        return hr;
    desc = DDSURFACEDESC();
    desc.flags = d2.flags & ~DDSD_CKSRCBLT;
    desc.width = d2.width;
    desc.height = d2.height;
    desc.pitch = d2.pitch;
    desc.backBufferCount = d2.backBufferCount;
    desc.pixelFormat = d2.pixelFormat;
    desc.caps = d2.caps.caps;
    return DD_OK;
}

HRESULT DirectDrawSurface::GetPixelFormat(DDPIXELFORMAT& format) const
{
    format = m_format;
    return DD_OK;
}

HRESULT DirectDrawSurface::GetCaps(DDSCAPS2& caps) const
{
    caps = DDSCAPS2{m_caps, m_caps2, 0, 0};
    return DD_OK;
}

// Hands out a pointer to the rectangle's top left pixel, though width and height still describe
// the whole surface. For a rectangle at left 10, top 2 in a 32-bit format that is row 2 plus 40
// bytes. Only one lock at a time is allowed, whatever area it covers, and desc is left alone on
// failure.
HRESULT DirectDrawSurface::Lock(const RECT* rect, DDSURFACEDESC2& desc, uint32_t flags)
{
    if (HRESULT hr = DDAdapter::Get().TakeFailure(DDOp::Lock); Failed(hr))
        return hr;
    if (m_lost)
        return DDERR_SURFACELOST;
    if (IsLocked())
        return DDERR_SURFACEBUSY;
    RECT r = rect ? *rect : RECT{0, 0, m_width, m_height};
    if (Empty(r) || !Inside(r, m_width, m_height))
        return DDERR_INVALIDRECT;
    desc = DDSURFACEDESC2();
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_LPSURFACE;
    desc.width = uint32_t(m_width);
    desc.height = uint32_t(m_height);
    desc.pitch = m_pitch;
    desc.pixelFormat = m_format;
    desc.caps.caps = m_caps;
    desc.caps.caps2 = m_caps2;
    desc.surface = Row(r.top) + size_t(r.left) * size_t(BytesPerPixel(m_format));
    if (m_hasKey) {
        desc.flags |= DDSD_CKSRCBLT;
        desc.ckSrcBlt = m_key;
    }
    // Rows written through the pointer go unseen, so the next present has to report the whole
    // picture. A read-only lock promises no writes and skips this.
    if (!(flags & DDLOCK_READONLY)) {
        DDAdapter::Get().SettleKeptFrame(this);
        m_changedUnreported = true;
    }
    m_locked = true;
    m_untouched = false;
    return DD_OK;
}

HRESULT DirectDrawSurface::Unlock(const RECT*)
{
    // Tests m_locked alone, so a device context still out must be ended with ReleaseDC instead.
    if (!m_locked)
        return DDERR_NOTLOCKED;
    m_locked = false;
    return DD_OK;
}

const uint32_t* DirectDrawSurface::PaletteWords() const { return m_palette ? m_palette->Words() : nullptr; }

HRESULT DirectDrawSurface::Blt(const RECT* dstRect, DirectDrawSurface* src, const RECT* srcRect, uint32_t flags,
                               const DDBLTFX* fx)
{
    return BltImpl(dstRect, src, srcRect, flags, fx, INT_MIN, INT_MAX);
}

// Does the part of a Blt that falls in the rows from rowTop up to, but not including, rowBottom.
// Scaling still follows the full rectangles, so bands drawn from another surface join up as in a
// single Blt.
HRESULT DirectDrawSurface::BltRows(const RECT* dstRect, DirectDrawSurface* src, const RECT* srcRect, uint32_t flags,
                                   int rowTop, int rowBottom)
{
    return BltImpl(dstRect, src, srcRect, flags, nullptr, rowTop, rowBottom);
}

// Checks state and rectangles, clips the destination, then takes the first path that fits: fill,
// plain row copy, or the general loop with mapped columns. d and s keep the full rectangles, while
// visible is the part to draw. Source positions are worked out from d, so clipping cuts the
// picture without moving or stretching it.
HRESULT DirectDrawSurface::BltImpl(const RECT* dstRect, DirectDrawSurface* src, const RECT* srcRect, uint32_t flags,
                                   const DDBLTFX* fx, int rowTop, int rowBottom)
{
    if (HRESULT hr = DDAdapter::Get().TakeFailure(DDOp::Blt); Failed(hr))
        return hr;
    if (m_lost || (src && src->m_lost))
        return DDERR_SURFACELOST;
    if (IsLocked() || (src && src->IsLocked()))
        return DDERR_SURFACEBUSY;

    RECT d = dstRect ? *dstRect : RECT{0, 0, m_width, m_height};
    if (Empty(d))
        return DDERR_INVALIDRECT;
    RECT visible = d;
    RECT bounds{0, 0, m_width, m_height};
    if (m_clipper) {
        RECT clip;
        // When the clipper has no area to give, bounds stays the whole surface. A rectangle past
        // the edge is then cut to fit, where without a clipper it is refused.
        if (m_clipper->ClipRect(clip))
            bounds = Intersect(bounds, clip);
        visible = Intersect(d, bounds);
    } else if (!Inside(d, m_width, m_height)) {
        return DDERR_INVALIDRECT;
    }
    visible.top = std::max<int32_t>(visible.top, rowTop);
    visible.bottom = std::min<int32_t>(visible.bottom, rowBottom);
    if (visible.bottom < visible.top)
        visible.bottom = visible.top;

    const int dstBytes = BytesPerPixel(m_format);
    if (flags & DDBLT_COLORFILL) {
        if (!fx)
            return DDERR_INVALIDPARAMS;
        m_untouched = false;
        for (int y = visible.top; y < visible.bottom; y++)
            FillRow(Row(y) + size_t(visible.left) * size_t(dstBytes), visible.right - visible.left, dstBytes,
                    fx->fillColor);
        if (IsPrimary())
            PresentPrimaryRows(visible.top, visible.bottom);
        return DD_OK;
    }

    if (!src)
        return DDERR_INVALIDPARAMS;
    RECT s = srcRect ? *srcRect : RECT{0, 0, src->m_width, src->m_height};
    if (Empty(s) || !Inside(s, src->m_width, src->m_height))
        return DDERR_INVALIDRECT;
    const bool keyed = (flags & DDBLT_KEYSRC) != 0;
    if (keyed && !src->m_hasKey)
        return DDERR_NOCOLORKEY;
    m_untouched = false;

    // A Blt within one surface reads from a copy, so that overlapping areas come out right.
    std::vector<uint8_t> copy;
    const uint8_t* srcBase = src->m_pixels;
    if (src == this) {
        copy.assign(m_pixels, m_pixels + m_bytes);
        srcBase = copy.data();
    }
    const int srcBytes = BytesPerPixel(src->m_format);
    const bool sameFormat = src->m_format == m_format && srcBytes == dstBytes;
    const int64_t dw = d.right - d.left, dh = d.bottom - d.top;
    const int64_t sw = s.right - s.left, sh = s.bottom - s.top;
    const uint32_t keyLow = src->m_key.low, keyHigh = src->m_key.high;
    const uint32_t* srcPalette = src->PaletteWords();

    if (sameFormat && !keyed && sw == dw && sh == dh) {
        // One to one: whole rows at a time.
        const size_t bytes = size_t(visible.right - visible.left) * size_t(dstBytes);
        for (int y = visible.top; y < visible.bottom; y++) {
            const int sy = int(s.top + (y - d.top));
            // With d.left at -10 and a visible left of 0, sx is s.left + 10, which skips the
            // columns cut off.
            const int sx = int(s.left + (visible.left - d.left));
            std::memmove(Row(y) + size_t(visible.left) * size_t(dstBytes),
                         srcBase + size_t(sy) * size_t(src->m_pitch) + size_t(sx) * size_t(srcBytes), bytes);
        }
        if (IsPrimary())
            PresentPrimaryRows(visible.top, visible.bottom);
        return DD_OK;
    }
    // Stretched, keyed or converted: the source column of every destination column once,
    // then row by row. Buffers are kept per thread so that a frame allocates nothing.
    const int vw = visible.right - visible.left;
    thread_local std::vector<int> columns;
    columns.resize(size_t(vw));
    // Four source columns over eight destination columns give 0, 0, 1, 1, 2, 2, 3, 3. The offset
    // stays below dw, so the result stays left of s.right, and the product is taken in 64 bits so
    // that it cannot overflow. An empty d was refused earlier, so dw is not zero here.
    for (int x = visible.left; x < visible.right; x++)
        columns[size_t(x - visible.left)] = int(s.left + (int64_t(x - d.left) * sw) / dw);
    std::unique_ptr<PixelRowConverter> srcConv, dstConv;
    if (!sameFormat && int64_t(vw) * (visible.bottom - visible.top) >= kConverterPixels) {
        srcConv = std::make_unique<PixelRowConverter>(src->m_format);
        dstConv = std::make_unique<PixelRowConverter>(m_format);
    }
    // Source rows are not negative, so -1 makes the first row be drawn in full. Row(y - 1) is thus
    // read only after this call has written it.
    int lastSy = -1;
    for (int y = visible.top; y < visible.bottom; y++) {
        int sy = int(s.top + (int64_t(y - d.top) * sh) / dh);
        const uint8_t* srow = srcBase + size_t(sy) * size_t(src->m_pitch);
        uint8_t* drow = Row(y) + size_t(visible.left) * size_t(dstBytes);
        // A keyed Blt cannot reuse the row above, because pixels skipped by the key show each
        // row's own background.
        if (!keyed && sy == lastSy) {
            // The same source row gives the same destination row.
            std::memcpy(drow, Row(y - 1) + size_t(visible.left) * size_t(dstBytes), size_t(vw) * size_t(dstBytes));
            continue;
        }
        lastSy = sy;
        if (sameFormat && !keyed && dstBytes == 4) {
            for (int i = 0; i < vw; i++)
                std::memcpy(drow + size_t(i) * 4, srow + size_t(columns[size_t(i)]) * 4, 4);
            continue;
        }
        if (sameFormat && !keyed && dstBytes == 2) {
            for (int i = 0; i < vw; i++)
                std::memcpy(drow + size_t(i) * 2, srow + size_t(columns[size_t(i)]) * 2, 2);
            continue;
        }
        for (int i = 0; i < vw; i++) {
            uint32_t raw = ReadRaw(srow + size_t(columns[size_t(i)]) * size_t(srcBytes), srcBytes);
            // The key is compared with the raw source value, before conversion, and both ends
            // belong to the range. A match leaves the destination pixel as it was.
            if (keyed && raw >= keyLow && raw <= keyHigh)
                continue;
            if (!sameFormat) {
                if (srcConv) {
                    uint32_t argb;
                    // The chosen columns need not be neighbours, so the row converter is given one
                    // pixel at a time; its tables give the same result as the branch below.
                    srcConv->ToARGB(reinterpret_cast<const uint8_t*>(&raw), &argb, 1, srcPalette);
                    raw = dstConv->FromARGB(argb);
                } else {
                    raw = ARGBToPixel(PixelToARGB(raw, src->m_format, srcPalette), m_format);
                }
            }
            WriteRaw(drow + size_t(i) * size_t(dstBytes), dstBytes, raw);
        }
    }
    if (IsPrimary())
        PresentPrimaryRows(visible.top, visible.bottom);
    return DD_OK;
}

HRESULT DirectDrawSurface::Flip(DirectDrawSurface*, uint32_t)
{
    if (HRESULT hr = DDAdapter::Get().TakeFailure(DDOp::Flip); Failed(hr))
        return hr;
    if (!IsPrimary() || !m_backBuffer)
        return DDERR_NOTFLIPPABLE;
    if (m_lost)
        return DDERR_SURFACELOST;
    if (IsLocked() || m_backBuffer->IsLocked())
        return DDERR_SURFACEBUSY;
    DDAdapter::Get().SettleKeptFrame(this);
    // m_memory, m_pixels and m_bytes describe one block and must change hands together. Pitch and
    // format stay put, because CreateSurface makes both surfaces with the same ones. No pixels are
    // copied, so afterwards the back buffer holds what the primary held before.
    std::swap(m_memory, m_backBuffer->m_memory);
    std::swap(m_pixels, m_backBuffer->m_pixels);
    std::swap(m_bytes, m_backBuffer->m_bytes);
    std::swap(m_untouched, m_backBuffer->m_untouched);
    PresentPrimary();
    return DD_OK;
}

HRESULT DirectDrawSurface::GetAttachedSurface(const DDSCAPS2& caps, std::shared_ptr<DirectDrawSurface>& out)
{
    out.reset();
    if (HRESULT hr = DDAdapter::Get().TakeFailure(DDOp::GetAttachedSurface); Failed(hr))
        return hr;
    if ((caps.caps & DDSCAPS_BACKBUFFER) && m_backBuffer) {
        out = m_backBuffer;
        return DD_OK;
    }
    return DDERR_NOTFOUND;
}

HRESULT DirectDrawSurface::SetColorKey(uint32_t flags, const DDCOLORKEY* key)
{
    if (HRESULT hr = DDAdapter::Get().TakeFailure(DDOp::SetColorKey); Failed(hr))
        return hr;
    if (!(flags & DDCKEY_SRCBLT))
        return DDERR_INVALIDPARAMS;
    // A null key takes the key away, after which keyed Blts from this surface fail with
    // DDERR_NOCOLORKEY.
    m_hasKey = key != nullptr;
    m_key = key ? *key : DDCOLORKEY();
    return DD_OK;
}

HRESULT DirectDrawSurface::GetColorKey(uint32_t flags, DDCOLORKEY& key) const
{
    if (!(flags & DDCKEY_SRCBLT))
        return DDERR_INVALIDPARAMS;
    if (!m_hasKey)
        return DDERR_NOCOLORKEY;
    key = m_key;
    return DD_OK;
}

HRESULT DirectDrawSurface::SetClipper(std::shared_ptr<DirectDrawClipper> clipper)
{
    m_changedUnreported = true;
    if (HRESULT hr = DDAdapter::Get().TakeFailure(DDOp::SetClipper); Failed(hr))
        return hr;
    m_clipper = std::move(clipper);
    return DD_OK;
}

HRESULT DirectDrawSurface::GetClipper(std::shared_ptr<DirectDrawClipper>& out) const
{
    out = m_clipper;
    return m_clipper ? DD_OK : DDERR_NOCLIPPERATTACHED;
}

HRESULT DirectDrawSurface::SetPalette(std::shared_ptr<DirectDrawPalette> palette)
{
    m_changedUnreported = true;
    m_palette = std::move(palette);
    return DD_OK;
}

HRESULT DirectDrawSurface::GetPalette(std::shared_ptr<DirectDrawPalette>& out) const
{
    out = m_palette;
    return m_palette ? DD_OK : DDERR_NOPALETTEATTACHED;
}

HRESULT DirectDrawSurface::GetDC(SurfaceDC& dc)
{
    m_changedUnreported = true;
    if (HRESULT hr = DDAdapter::Get().TakeFailure(DDOp::GetDC); Failed(hr))
        return hr;
    if (m_lost)
        return DDERR_SURFACELOST;
    // Tested apart from m_locked, so that a second GetDC and a GetDC during a Lock get different
    // errors.
    if (m_dcOut)
        return DDERR_DCALREADYCREATED;
    if (m_locked)
        return DDERR_SURFACEBUSY;
    DDAdapter::Get().SettleKeptFrame(this);
    dc.bits = m_pixels;
    m_untouched = false;
    dc.width = m_width;
    dc.height = m_height;
    dc.pitch = m_pitch;
    dc.format = m_format;
    m_dcOut = true;
    return DD_OK;
}

HRESULT DirectDrawSurface::ReleaseDC()
{
    if (!m_dcOut)
        return DDERR_NODC;
    m_dcOut = false;
    return DD_OK;
}

HRESULT DirectDrawSurface::IsLost() const { return m_lost ? DDERR_SURFACELOST : DD_OK; }

HRESULT DirectDrawSurface::Restore()
{
    m_changedUnreported = true;
    // Clears the flag only; the pixels stay what they were.
    m_lost = false;
    return DD_OK;
}

uint32_t DirectDrawSurface::RawPixel(int x, int y) const
{
    // Outside the surface this gives 0, which PixelARGB then converts like any stored pixel.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    int b = BytesPerPixel(m_format);
    return ReadRaw(Row(y) + size_t(x) * size_t(b), b);
}

uint32_t DirectDrawSurface::PixelARGB(int x, int y) const
{
    return PixelToARGB(RawPixel(x, y), m_format, PaletteWords());
}

// Writes without presenting: on a primary the pixel goes out with the next present, which the flag
// makes a whole one.
void DirectDrawSurface::SetRawPixel(int x, int y, uint32_t value)
{
    DDAdapter::Get().SettleKeptFrame(this);
    m_changedUnreported = true;
    m_untouched = false;
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    int b = BytesPerPixel(m_format);
    WriteRaw(Row(y) + size_t(x) * size_t(b), b, value);
}

void DirectDrawSurface::PresentPrimary()
{
    m_changedUnreported = true;
    PresentPrimaryRows(0, m_height);
}

void DirectDrawSurface::PresentPrimaryRows(int top, int bottom)
{
    DDAdapter& adapter = DDAdapter::Get();
    PresentSource ps;
    ps.window = m_window;
    if (m_clipper) {
        DDWindow w = nullptr;
        // The clipper's window takes precedence over the one the surface was created with.
        if (Succeeded(m_clipper->GetHWnd(w)))
            ps.window = w;
    }
    RECT area{0, 0, m_width, m_height};
    RECT client;
    // A windowed primary is the whole desktop; the window shows its client area of it.
    if (!(m_caps & DDSCAPS_FLIP) && adapter.ClientRect(ps.window, client))
        area = Intersect(area, client);
    ps.pixels = Row(area.top) + size_t(area.left) * size_t(BytesPerPixel(m_format));
    ps.width = area.right - area.left;
    ps.height = area.bottom - area.top;
    ps.pitch = m_pitch;
    ps.format = m_format;
    ps.palette = PaletteWords();
    ps.source = this;
    // A palette can change without the surface knowing, so palettised pictures are whole.
    const bool sameArea = area.left == m_presentedArea.left && area.top == m_presentedArea.top &&
                          area.right == m_presentedArea.right && area.bottom == m_presentedArea.bottom;
    // A row range is passed on only when the flag is clear, the area has not moved and no palette
    // is in use. It is counted from the top of the shown area: with a client area starting at row
    // 100, surface rows 150 to 200 become 50 to 100.
    if (!m_changedUnreported && sameArea && !ps.palette) {
        ps.changedTop = std::max(top - int(area.top), 0);
        ps.changedBottom = std::min(bottom - int(area.top), ps.height);
    }
    m_changedUnreported = false;
    m_presentedArea = area;
    adapter.Present(ps);
}

} // namespace platform
