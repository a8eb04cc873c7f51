/*
 * Holds one picture as a 32-bit pixel array in memory, as a DirectDraw surface in the display's
 * format, or as both, and converts between the two on demand. A drawing call goes to the 3D
 * renderer when the image is its target, to MemoryImage when transparency, 3D mode or a missing
 * display rules the surface out, and otherwise to software loops on the locked surface. After
 * surface drawing the memory copies are dropped, so the surface is then the sole holder and
 * GetPixels must read it back. The loops share lockDesc, which is valid only between LockSurface
 * and the matching UnlockSurface.
 */
#include "graphics/DDImage.h"

#include "graphics/DDImageBlitPixels.h"
#include "graphics/GraphicsServices.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/D3DInterface.h"
#include "graphics/DDInterface.h"
#include "platform/ddraw/DirectDrawSurface.h"

namespace Fw {

using namespace platform;

namespace {

// Where one colour channel sits in a surface pixel. The saturation pointer refers into the
// display's DisplayChannels, so a Channel must not outlive them.
struct Channel {
    uint32_t mask;
    int shift;
    int bits;
    int position;  // of the channel in 0xAARRGGBB
    const std::vector<int>* saturation;
};

// The masks come from the locked surface but the shifts and bit counts from the display, so the
// results are right only when both describe the same pixel layout.
void ChannelsOf(const DisplayChannels& d, const DDSURFACEDESC2& lock, Channel out[3])
{
    out[0] = Channel{lock.pixelFormat.rBitMask, d.redShift, d.redBits, 16, &d.redSaturation};
    out[1] = Channel{lock.pixelFormat.gBitMask, d.greenShift, d.greenBits, 8, &d.greenSaturation};
    out[2] = Channel{lock.pixelFormat.bBitMask, d.blueShift, d.blueBits, 0, &d.blueSaturation};
}

inline uint32_t* Row32(const DDSURFACEDESC2& d, int y)
{
    // The pitch counts bytes and may exceed the width of a row, so the offset is added to a byte
    // pointer before the cast.
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(d.surface) + size_t(y) * size_t(d.pitch));
}

inline uint16_t* Row16(const DDSURFACEDESC2& d, int y)
{
    return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.surface) + size_t(y) * size_t(d.pitch));
}

// Truncation toward zero of a double that may lie outside the int range.
inline int Trunc(double v)
{
    // Only NaN differs from itself. It has to be caught here because clamp would pass it on, and
    // converting it to int is undefined.
    if (!(v == v))
        return 0;
    // Clamping first keeps the conversion defined: 3e9 becomes 2147483647, while -2.7 simply
    // becomes -2.
    return int(std::clamp(v, -2147483648.0, 2147483647.0));
}

} // namespace

namespace {
// Images made before the display exists belong to the global application.
AppBase* ApplicationOf(DDInterface* display)
{
    if (display)
        return display->app;
    return GetGraphicsServices().GlobalApplication();
}

#if GV_BLIT_AVX2
// A fill is all stores: from the row's first 32-byte boundary on, aligned ones, none split
// over two cache lines. Returns how many pixels it did.
__attribute__((target("avx2"))) int FillRow32Avx2(uint32_t* d, int n, uint32_t value)
{
    // Counts the pixels before the next 32-byte boundary: an address 8 bytes past one gives 24 / 4
    // = 6, an aligned one gives 0. The result can be 7, so the row must be at least that long; the
    // caller's minimum of 16 sees to it.
    int i = int(((32 - (reinterpret_cast<uintptr_t>(d) & 31)) & 31) / 4);
    for (int k = 0; k < i; ++k)
        d[k] = value;
    const __m256i v = _mm256_set1_epi32(int(value));
    for (; i + 8 <= n; i += 8)
        _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), v);
    return i;
}
#endif

// The screen's colour fill runs over whole rows; the compiler leaves std::fill_n a word at a time.
void FillRow32(uint32_t* d, int n, uint32_t value)
{
    // The index runs on through the stages, each continuing where the one before stopped. After
    // the AVX2 stage fewer than 8 pixels remain, so the SSE2 loop is passed over and the last loop
    // finishes the row.
    int i = 0;
#if GV_BLIT_AVX2
    if (n >= 16 && blitpx::HasAvx2())
        i = FillRow32Avx2(d, n, value);
#endif
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(int(value));
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 4), v);
    }
#endif
    for (; i < n; ++i)
        d[i] = value;
}
} // namespace

DDImage::DDImage(DDInterface* displayInterface) : MemoryImage(ApplicationOf(displayInterface)), display(displayInterface)
{
    m_asDDImage = this;
    if (display)
        display->RegisterImage(this);
}

DDImage::DDImage(const DDImage& other) : MemoryImage(other), display(other.display), videoMemory(other.videoMemory)
{
    m_asDDImage = this;
    // The copy registers under its own address, which gives the UnregisterImage call in its
    // destructor an entry of its own to remove.
    if (display)
        display->RegisterImage(this);
}

DDImage::~DDImage()
{
    // One Unlock is enough whatever the count, because LockSurface locks the surface only when the
    // count leaves 0. It comes before the reset since the display may share the surface and keep
    // it alive.
    if (surface && lockCount > 0)
        surface->Unlock(nullptr);
    surface.reset();
    if (display)
        display->UnregisterImage(this);
}

void DDImage::DetachDisplay()
{
    // An adopted surface is merely let go, while an own one is read back first if it is the sole
    // holder of the picture. Both must happen before display is cleared, because the read-back
    // takes the channel layout from it.
    if (externalSurface) {
        if (surface && lockCount > 0)
            surface->Unlock(nullptr);
        lockCount = 0;
        surface.reset();
    } else {
        ReleaseSurface();
    }
    display = nullptr;
}

bool DDImage::DisplayIn3D() const { return display && display->is3D; }

bool DDImage::Is3DTarget() const
{
    return display && display->is3D && surface && surface.get() == display->drawSurface.get();
}

// ---- surface building, read-back and locks ----

bool DDImage::CreateSurfaceFromPixels()
{
    if (surface)
        return true;
    if (!display || externalSurface)
        return false;
    // The alpha flags must be current here. A colour key can only mark a pixel as wholly absent,
    // so a picture with partial alpha never gets a surface.
    AnalyseAlpha();
    if (hasPartialAlpha)
        return false;
    // The wish is kept even if a later step fails, so that PurgePixels and CommitPixels try again.
    surfaceWanted = true;
    // Palettised or purged pictures come back as 32-bit pixels first, so that the surface
    // never stands for a picture it does not hold.
    if (!PixelData())
        GetPixels();
    if (width <= 0 || height <= 0)
        return false;

    DDSURFACEDESC2 desc;
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.width = uint32_t(width);
    desc.height = uint32_t(height);
    desc.caps.caps = videoMemory ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;

    std::lock_guard<std::recursive_mutex> g(DDInterface::Mutex());
    if (Failed(display->CreateSurface(desc, surface)) || !surface)
        return false;
    // A surface that cannot be filled is not kept: it would stand for the picture without
    // holding it.
    if (!LockSurface()) {
        surface.reset();
        return false;
    }
    uint32_t bits = lockDesc.pixelFormat.rgbBitCount;
    if (bits != 16 && bits != 32) {
        UnlockSurface();
        surface.reset();
        return false;
    }
    WriteSurfacePixels();
    UnlockSurface();
    // WriteSurfacePixels drops the surface when it finds no usable colour key, so the pointer
    // tells whether the build succeeded.
    return surface != nullptr;
}

// Needs the surface locked, since both the depth and the row addresses are taken from lockDesc.
void DDImage::WriteSurfacePixels()
{
    const uint32_t* p = PixelData();
    if (!p)
        return;
    const DisplayChannels& d = display->channels;
    Channel ch[3];
    ChannelsOf(d, lockDesc, ch);
    const bool is16 = lockDesc.pixelFormat.rgbBitCount == 16;
    auto value = [&](uint32_t px) {
        uint32_t v = 0;
        // Keeps the top bits of the channel and moves them into place. For 5-bit red at shift 11,
        // 0xFFFF0000 >> 19 is 0x1FFF, shifted left by 11 it is 0xFFF800, and the mask cuts off the
        // alpha remains to leave 0xF800.
        for (const Channel& c : ch)
            v |= ((px >> (c.position + 8 - c.bits)) << c.shift) & c.mask;
        return is16 ? (v & 0xFFFF) : (v & 0xFFFFFF);
    };
    auto store = [&](int x, int y, uint32_t v) {
        if (is16)
            Row16(lockDesc, y)[x] = uint16_t(v);
        else
            Row32(lockDesc, y)[x] = v;
    };
    const size_t count = size_t(width) * size_t(height);

    if (!hasTransparency) {
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                store(x, y, value(p[size_t(y) * size_t(width) + size_t(x)]));
        return;
    }

    // The colour of the first transparent pixel is tried as the key, which avoids the search for a
    // free value in the common case that no opaque pixel shares it.
    uint32_t key = 0;
    for (size_t i = 0; i < count; i++)
        if ((p[i] >> 24) < 255) {
            key = value(p[i]);
            break;
        }
    // An opaque pixel of the key's value would vanish when the surface is drawn with its key. The
    // comparison uses converted values because different 32-bit colours can become equal at 16
    // bits.
    bool collides = false;
    for (size_t i = 0; i < count && !collides; i++)
        collides = (p[i] >> 24) == 255 && value(p[i]) == key;
    if (collides) {
        const size_t range = is16 ? (size_t(1) << 16) : (size_t(1) << 24);
        std::vector<bool> used(range, false);
        // Marks the values of the visible pixels and takes the lowest one left over: if 0 and 1
        // are used and 2 is not, the key is 2. The table has 65536 entries at 16 bits and 16777216
        // at 32 bits.
        for (size_t i = 0; i < count; i++)
            if (p[i] >> 24)
                used[value(p[i])] = true;
        size_t free = 0;
        while (free < range && used[free])
            free++;
        if (free == range) {
            // Every value is taken by a visible pixel: no key can mark the transparent ones.
            surface.reset();
            return;
        }
        key = uint32_t(free);
    }
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t px = p[size_t(y) * size_t(width) + size_t(x)];
            // Transparent pixels all receive the key, so their own colours are lost and a
            // read-back returns them as 0.
            store(x, y, (px >> 24) < 255 ? key : value(px));
        }
    // Low and high are equal, which makes the key a single value and not a range.
    DDCOLORKEY ck{key, key};
    surface->SetColorKey(DDCKEY_SRCBLT, &ck);
}

// The caller holds the lock and supplies room for width * height pixels. At a depth other than 16
// or 32 nothing is written.
void DDImage::ReadSurfaceInto(uint32_t* pixels)
{
    const DisplayChannels& d = display ? display->channels : DisplayChannels::Default();
    const uint32_t bits = lockDesc.pixelFormat.rgbBitCount;
    // Colour-keyed pixels come back transparent, so that the picture keeps its
    // transparency when the surface is rebuilt (for example after a display change).
    DDCOLORKEY key;
    const bool keyed = Succeeded(surface->GetColorKey(DDCKEY_SRCBLT, key));
    const int s[3] = {d.redShift, d.greenShift, d.blueShift};
    const int n[3] = {d.redBits, d.greenBits, d.blueBits};
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t v;
            if (bits == 16)
                v = Row16(lockDesc, y)[x];
            else if (bits == 32)
                v = Row32(lockDesc, y)[x];
            else
                return;
            uint32_t& out = pixels[size_t(y) * size_t(width) + size_t(x)];
            if (keyed && v >= key.low && v <= key.high) {
                out = 0;
                continue;
            }
            uint32_t px = 0xFF000000u;
            // Widens each channel by shifting zeros in below, so the trip through a 16-bit surface
            // loses low bits: white comes back from a 5-6-5 surface as 0xFFF8FCF8. The 0xFF mask
            // removes the bits of higher channels.
            for (int c = 0; c < 3; c++)
                px |= (((v >> s[c]) << (8 - n[c])) & 0xFF) << (16 - 8 * c);
            out = px;
        }
    }
}

uint32_t* DDImage::GetPixels()
{
    // Sources are tried in order: the existing array, then the surface, then whatever MemoryImage
    // can rebuild from. The result is null when the surface cannot be locked, as with the 3D
    // target.
    if (uint32_t* p = PixelData())
        return p;
    if (surface) {
        if (noLock || !LockSurface())
            return nullptr;
        uint32_t* p = AllocatePixelArray();
        // ReadSurfaceInto may return without writing, and the array then still has defined
        // contents.
        std::fill_n(p, size_t(width) * size_t(height), 0u);
        ReadSurfaceInto(p);
        UnlockSurface();
        return p;
    }
    return MemoryImage::GetPixels();
}

DDImage::Surface DDImage::GetSurface()
{
    // Builds the surface on first request. The result may still be null, for example for a picture
    // with partial alpha or without a display.
    if (!surface)
        CreateSurfaceFromPixels();
    return surface;
}

void DDImage::ReleaseSurface()
{
    if (!surface)
        return;
    // With no pixels, colour table or texture left, the surface is the last copy of the picture
    // and must be read back before it goes.
    if (!PixelData() && !ColorTable() && !texture)
        GetPixels();
    if (lockCount > 0) {
        surface->Unlock(nullptr);
        lockCount = 0;
    }
    surface.reset();
}

void DDImage::DropMemoryCopies()
{
    // Every draw on the surface asks; past the first there is seldom anything to drop.
    if (!PixelData() && !ColorTable() && !PaletteIndices() && !DisplayFormatData() && !HasAlphaRunLengths() &&
        !HasAdditiveRunLengths())
        return;
    FreePixels();
    FreeDisplayFormatPixels();
    FreeRunLengths();
    FreePalette();
}

bool DDImage::LockSurface()
{
    // The 3D renderer draws to its target itself, so software access is refused here and the
    // callers return without drawing.
    if (Is3DTarget())
        return false;
    if (lockCount == 0) {
        lockDesc = DDSURFACEDESC2();
        // Building a surface runs a lock and unlock of its own and leaves the count at 0, so the
        // lock that the caller asked for still follows.
        if (!surface && !CreateSurfaceFromPixels())
            return false;
        if (!surface || Failed(surface->Lock(nullptr, lockDesc, DDLOCK_WAIT)))
            return false;
    }
    // Locks nest: a further call while the surface is locked only raises the count and goes on
    // using the same lockDesc. Each success needs one UnlockSurface.
    lockCount++;
    return true;
}

bool DDImage::UnlockSurface()
{
    if (Is3DTarget() || lockCount <= 0)
        return false;
    if (--lockCount == 0 && surface)
        surface->Unlock(nullptr);
    return true;
}

HRESULT DDImage::AdoptSurface(Surface adopted)
{
    // From here on the image counts as external, even if the pointer is null: it builds no surface
    // of its own, and purging or dropping caches leaves it alone.
    externalSurface = true;
    surface = std::move(adopted);
    noLock = false;
    if (!surface)
        return DDERR_INVALIDPARAMS;
    DDSURFACEDESC2 d;
    HRESULT hr = surface->GetSurfaceDesc(d);
    if (Succeeded(hr)) {
        width = int(d.width);
        height = int(d.height);
    }
    return hr;
}

void DDImage::SetVideoMemory(bool flag)
{
    if (flag == videoMemory)
        return;
    videoMemory = flag;
    if (externalSurface)
        return;
    // The memory type is fixed when a surface is created, so a change means saving the pixels and
    // releasing the surface. The next build then uses the new flag.
    GetPixels();
    ReleaseSurface();
}

bool DDImage::BuildSurface() { return CreateSurfaceFromPixels(); }

// ---- storage overrides ----

void DDImage::PurgePixels()
{
    if (externalSurface)
        return;
    purgeWanted = true;
    // The alpha flags are worked out while the pixels are still there, since they steer later
    // drawing and surface building.
    AnalyseAlpha();
    if (DisplayIn3D()) {
        // In 3D mode the picture returns to memory and the surface goes, leaving the rest to the
        // base class. In 2D mode a surface, if wanted and possible, takes over as the holder and
        // the memory copies are freed.
        if (surface) {
            GetPixels();
            ReleaseSurface();
        }
        MemoryImage::PurgePixels();
        return;
    }
    if (surfaceWanted && CreateSurfaceFromPixels()) {
        FreePixels();
        FreePalette();
        return;
    }
    MemoryImage::PurgePixels();
}

void DDImage::CommitPixels()
{
    // Palette conversion comes first because the purge may free the pixels. If the purge has
    // already built the surface, the last step finds it and returns at once.
    if (palettiseWanted)
        ConvertToPalette();
    if (purgeWanted)
        PurgePixels();
    if (surfaceWanted)
        CreateSurfaceFromPixels();
}

void DDImage::DropDisplayFormatCaches()
{
    if (externalSurface)
        return;
    MemoryImage::DropDisplayFormatCaches();
    // The surface is in the display's format too, so it goes with the caches. ReleaseSurface saves
    // the picture first if nothing else holds it.
    ReleaseSurface();
}

void DDImage::DropAllCaches()
{
    if (externalSurface)
        return;
    DropSoftwareCaches();
    // The texture must go before the surface: while it is set, ReleaseSurface skips the read-back.
    DropTexture();
    ReleaseSurface();
}

void DDImage::OnPixelsChanged()
{
    MemoryImage::OnPixelsChanged();
    // An adopted surface belongs to the display and stays.
    if (surface && !externalSurface) {
        // The surface is now out of date, so it is dropped without the read-back that
        // ReleaseSurface would do; that could bring the old picture back.
        if (lockCount > 0) {
            surface->Unlock(nullptr);
            lockCount = 0;
        }
        surface.reset();
    }
}

void DDImage::AnalyseAlpha()
{
    // While a surface exists the flags from before its creation stay in force, as the pixels they
    // were derived from may be gone.
    if (!surface)
        MemoryImage::AnalyseAlpha();
}

// Sets only the size and discards the old contents in each form; no pixel array is made here.
// Negative sizes become 0.
void DDImage::Allocate(int w, int h)
{
    FreePixels();
    FreePalette();
    width = std::max(w, 0);
    height = std::max(h, 0);
    OnPixelsChanged();
}

// ---- routing ----

bool DDImage::DrawsInMemory()
{
    // Surface pixels carry no alpha, so drawing on a transparent picture has to happen in memory,
    // where it can be kept. The flags are refreshed first because the decision rests on them.
    AnalyseAlpha();
    // Without a display there is no surface to draw on.
    return hasPartialAlpha || hasTransparency || DisplayIn3D() || !display;
}

bool DDImage::FillPoly(const int* points, int count, const Rect* clip, const Color& color, int drawMode,
                       float offsetX, float offsetY)
{
    // Only the 3D renderer fills polygons on a display image.
    if (!Is3DTarget() || !display->renderer)
        return false;
    display->renderer->FillPoly(color, points, count, clip, drawMode, offsetX, offsetY);
    return true;
}

// The 3D target is tested first because it can be neither locked nor replaced by a memory copy. On
// the surface path, modes other than 0 and 1 draw nothing.
void DDImage::FillRect(const Rect& rect, const Color& color, int drawMode)
{
    if (Is3DTarget()) {
        if (display->renderer)
            display->renderer->FillRect(color, rect, drawMode);
        return;
    }
    if (DrawsInMemory()) {
        MemoryImage::FillRect(rect, color, drawMode);
        return;
    }
    if (drawMode == 0)
        FillRectNormal(rect, color);
    else if (drawMode == 1)
        FillRectAdditive(rect, color);
    else
        return;
    // Only when the surface holds the picture may the memory copies go.
    if (surface)
        DropMemoryCopies();
}

bool DDImage::AxisLineRect(double x1, double y1, double x2, double y2, Rect& out)
{
    // Both end points belong to the line: from x 2 to x 5 the width is 5 - 2 + 1 = 4. A single
    // point takes this branch and becomes 1 x 1.
    if (y1 == y2) {
        out = Rect(Trunc(std::min(x1, x2)), Trunc(y1), Trunc(std::max(x1, x2) - std::min(x1, x2) + 1), 1);
        return true;
    }
    if (x1 == x2) {
        out = Rect(Trunc(x1), Trunc(std::min(y1, y2)), 1, Trunc(std::max(y1, y2) - std::min(y1, y2) + 1));
        return true;
    }
    return false;
}

void DDImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    DrawAnyLine(x1, y1, x2, y2, color, drawMode, false);
}

void DDImage::DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    DrawAnyLine(x1, y1, x2, y2, color, drawMode, true);
}

void DDImage::DrawAnyLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode, bool smooth)
{
    if (Is3DTarget()) {
        if (display->renderer)
            display->renderer->DrawLine(color, drawMode, x1, y1, x2, y2);
        return;
    }
    if (DrawsInMemory()) {
        if (smooth)
            MemoryImage::DrawLineSmooth(x1, y1, x2, y2, color, drawMode);
        else
            MemoryImage::DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    Rect r;
    // A horizontal or vertical line has no slope to smooth, so both kinds become a rectangle fill.
    // FillRect also drops the memory copies, which is why this branch can return directly.
    if (AxisLineRect(x1, y1, x2, y2, r)) {
        FillRect(r, color, drawMode);
        return;
    }
    if (drawMode == 0) {
        if (smooth)
            DrawLineSmoothNormal(x1, y1, x2, y2, color);
        else
            DrawLineNormal(x1, y1, x2, y2, color);
    } else if (drawMode == 1) {
        if (smooth)
            DrawLineSmoothAdditive(x1, y1, x2, y2, color);
        else
            DrawLineAdditive(x1, y1, x2, y2, color);
    } else {
        return;
    }
    if (surface)
        DropMemoryCopies();
}

// ---- software fills and lines on the locked surface ----

void DDImage::FillRectNormal(const Rect& rect, const Color& color)
{
    if (noLock || !LockSurface())
        return;
    const uint32_t bits = lockDesc.pixelFormat.rgbBitCount;
    const Rect r = Rect::Intersection(rect, Rect(0, 0, width, height));
    if ((bits == 16 || bits == 32) && !r.IsEmpty()) {
        const uint32_t M[3] = {lockDesc.pixelFormat.rBitMask, lockDesc.pixelFormat.gBitMask,
                               lockDesc.pixelFormat.bBitMask};
        const uint32_t c[3] = {uint32_t(color.red), uint32_t(color.green), uint32_t(color.blue)};
        const uint32_t a = uint32_t(color.alpha);
        uint32_t solid = 0;
        // The + 1 lets 255 reach the full mask: 256 * 0xF800 >> 8 is 0xF800, whereas 255 * 0xF800
        // >> 8 would leave only 0xF000 after masking.
        for (int i = 0; i < 3; i++)
            solid |= (((c[i] + 1) * M[i]) >> 8) & M[i];
        // The colour's share of the blend is the same for the whole rectangle, so it is scaled by
        // alpha once, outside the loops.
        uint32_t srcPart = 0;
        for (int i = 0; i < 3; i++) {
            uint32_t k = bits == 16 ? ((a * c[i] + 128) >> 8) : ((a * c[i] + 127) >> 8);
            srcPart += (((k + 1) * M[i]) >> 8) & M[i];
        }
        // The old pixel is weighted with 256 - a, not 255 - a, so that alpha 0 gives d * 256 >> 8
        // and leaves the pixel as it was.
        auto blend = [&](uint32_t d) {
            uint32_t v = srcPart;
            for (int i = 0; i < 3; i++)
                v += bits == 16 ? ((((d & M[i]) * (256 - a)) + M[i]) >> 8) & M[i]
                                : (((d & M[i]) * (256 - a)) >> 8) & M[i];
            return v;
        };
        // An opaque fill does not depend on the old pixels, so rows are written without reading
        // them.
        if (a >= 255) {
            for (int y = r.y; y < r.y + r.height; y++) {
                if (bits == 16)
                    std::fill_n(Row16(lockDesc, y) + r.x, r.width, uint16_t(solid));
                else
                    FillRow32(Row32(lockDesc, y) + r.x, r.width, solid);
            }
            UnlockSurface();
            return;
        }
        for (int y = r.y; y < r.y + r.height; y++) {
            for (int x = r.x; x < r.x + r.width; x++) {
                if (bits == 16) {
                    uint16_t& px = Row16(lockDesc, y)[x];
                    px = uint16_t(a >= 255 ? solid : blend(px));
                } else {
                    uint32_t& px = Row32(lockDesc, y)[x];
                    px = a >= 255 ? solid : blend(px);
                }
            }
        }
    }
    UnlockSurface();
}

void DDImage::FillRectAdditive(const Rect& rect, const Color& color)
{
    if (noLock || !LockSurface())
        return;
    const uint32_t bits = lockDesc.pixelFormat.rgbBitCount;
    const Rect r = Rect::Intersection(rect, Rect(0, 0, width, height));
    if ((bits == 16 || bits == 32) && !r.IsEmpty() && display) {
        Channel ch[3];
        ChannelsOf(display->channels, lockDesc, ch);
        const uint32_t c[3] = {uint32_t(color.red), uint32_t(color.green), uint32_t(color.blue)};
        const uint32_t a = uint32_t(color.alpha);
        uint32_t add[3];
        // Scales by alpha and then cuts down to the channel's depth: alpha 128 and red 200 give
        // 25600 / 255 = 100, and for 5 bits 100 >> 3 = 12.
        for (int i = 0; i < 3; i++)
            add[i] = ((a * c[i]) / 255) >> (8 - ch[i].bits);
        auto plot = [&](uint32_t d) {
            uint32_t v = 0;
            for (int i = 0; i < 3; i++) {
                const std::vector<int>& t = *ch[i].saturation;
                if (t.empty())
                    continue;
                // The sum of old and added level is looked up in the channel's saturation table
                // instead of being stored directly. The limit keeps the index inside the table
                // whatever its length.
                size_t idx = std::min<size_t>(add[i] + ((d & ch[i].mask) >> ch[i].shift), t.size() - 1);
                v |= uint32_t(t[idx]) << ch[i].shift;
            }
            return v;
        };
        for (int y = r.y; y < r.y + r.height; y++)
            for (int x = r.x; x < r.x + r.width; x++) {
                if (bits == 16) {
                    uint16_t& px = Row16(lockDesc, y)[x];
                    px = uint16_t(plot(px));
                } else {
                    uint32_t& px = Row32(lockDesc, y)[x];
                    px = plot(px);
                }
            }
    }
    UnlockSurface();
}

void DDImage::DrawLineNormal(double x1, double y1, double x2, double y2, const Color& color)
{
    DrawLineSoftware(x1, y1, x2, y2, color, false);
}

void DDImage::DrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color)
{
    DrawLineSoftware(x1, y1, x2, y2, color, true);
}

void DDImage::DrawLineSoftware(double x1, double y1, double x2, double y2, const Color& color, bool additive)
{
    if (noLock || !LockSurface())
        return;
    const uint32_t bits = lockDesc.pixelFormat.rgbBitCount;
    if ((bits != 16 && bits != 32) || (additive && !display)) {
        UnlockSurface();
        return;
    }
    const double minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const double minY = std::min(y1, y2), maxY = std::max(y1, y2);
    // The line advances one pixel at a time along its longer axis; on a tie that is y.
    const bool xMajor = std::fabs(x2 - x1) > std::fabs(y2 - y1);

    // Start at the end point with the smaller major coordinate.
    double sMaj = xMajor ? x1 : y1, sMin = xMajor ? y1 : x1;
    double eMaj = xMajor ? x2 : y2, eMin = xMajor ? y2 : x2;
    // Swapping the ends lets the loop only count upward along the major axis. The direction on the
    // minor axis is worked out afterwards and may be negative.
    if (eMaj < sMaj) {
        std::swap(sMaj, eMaj);
        std::swap(sMin, eMin);
    }
    const double dMajor = std::fabs(eMaj - sMaj), dMinor = std::fabs(eMin - sMin);
    const int dir = eMin >= sMin ? 1 : -1;
    const double bMin = xMajor ? minY : minX, bMax = xMajor ? maxY : maxX;

    int major = Trunc(sMaj), minor = Trunc(sMin);
    // Integer error term of Bresenham's method. From (0,0) to (4,2) it starts at 0 with same = 4
    // and step = -4, which plots (0,0), (1,0), (2,1), (3,1) and (4,2).
    int decision = Trunc(2 * dMinor) - Trunc(dMajor);
    // A fractional start on the minor axis brings the first sidestep forward: a fraction of 0.5
    // adds dMinor. Additive lines at 32 bits start without this term.
    if (!(additive && bits == 32))
        decision += Trunc(2 * dMinor * (sMin - std::trunc(sMin)));
    const int same = Trunc(2 * dMinor);
    const int step = Trunc(2 * (dMinor - dMajor));

    const uint32_t M[3] = {lockDesc.pixelFormat.rBitMask, lockDesc.pixelFormat.gBitMask,
                           lockDesc.pixelFormat.bBitMask};
    const uint32_t c[3] = {uint32_t(color.red), uint32_t(color.green), uint32_t(color.blue)};
    const uint32_t a = uint32_t(color.alpha);
    Channel ch[3];
    if (additive)
        ChannelsOf(display->channels, lockDesc, ch);

    auto shade = [&](uint32_t d) {
        uint32_t v = 0;
        if (additive) {
            for (int i = 0; i < 3; i++) {
                const std::vector<int>& t = *ch[i].saturation;
                if (t.empty())
                    continue;
                size_t idx = std::min<size_t>((((a * c[i]) / 255) >> (8 - ch[i].bits)) + ((d & M[i]) >> ch[i].shift),
                                              t.size() - 1);
                v |= uint32_t(t[idx]) << ch[i].shift;
            }
            return v;
        }
        for (int i = 0; i < 3; i++) {
            // Half the mask is added before the division by 256 so that the result is rounded, not
            // cut off.
            const uint32_t H = M[i] >> 1;
            if (a >= 255)
                v += ((H + M[i] * c[i]) >> 8) & M[i];
            else
                v += (((H + M[i] * ((a * c[i] + 128) >> 8)) >> 8) & M[i]) +
                     (((H + (256 - a) * (d & M[i])) >> 8) & M[i]);
        }
        return v;
    };
    auto plot = [&](int maj, int min) {
        int x = xMajor ? maj : min, y = xMajor ? min : maj;
        // The end points are not clipped beforehand, so each pixel is tested. The parts of a line
        // outside the image are walked through but not written.
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        if (bits == 16) {
            uint16_t& px = Row16(lockDesc, y)[x];
            px = uint16_t(shade(px));
        } else {
            uint32_t& px = Row32(lockDesc, y)[x];
            px = shade(px);
        }
    };

    plot(major, minor);
    for (int m = major + 1; double(m) <= eMaj; m++) {
        if (decision < 1) {
            decision += same;
        } else {
            minor += dir;
            // Rounding in the error term must not carry the line past the minor coordinates of its
            // own end points.
            if (double(minor) < bMin || double(minor) > bMax)
                break;
            decision += step;
        }
        plot(m, minor);
    }
    UnlockSurface();
}

void DDImage::DrawLineSmoothNormal(double x1, double y1, double x2, double y2, const Color& color)
{
    if (!LockSurface())
        return;
    const uint32_t bits = lockDesc.pixelFormat.rgbBitCount;
    if (bits != 16 && bits != 32) {
        UnlockSurface();
        return;
    }
    // Orders the ends from top to bottom, so y only grows and just x needs a direction.
    if (Trunc(y2) < Trunc(y1)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int iy1 = Trunc(y1), iy2 = Trunc(y2);
    const int ix1 = Trunc(x1), ix2 = Trunc(x2);
    const int dir = ix2 >= ix1 ? 1 : -1;
    const double dx = x2 - x1, dy = y2 - y1;
    const bool yMajor = std::abs(ix2 - ix1) < iy2 - iy1;
    auto fixed = [](double v) { return uint32_t(int64_t(std::clamp(v, -2147483648.0, 2147483647.0))); };
    // The accumulator holds the position between two pixels in 1/65536 steps. It starts from the
    // product of the start point's two fractions, which is 0 for whole coordinates.
    uint32_t acc = fixed(std::fabs(y1 - iy1) * std::fabs(x1 - ix1) * 65536.0);
    uint32_t inc = 0;
    if (yMajor && dy != 0)
        inc = fixed(65536.0 * std::fabs(dx) / dy);
    else if (!yMajor && dx != 0)
        inc = fixed(65536.0 * dy / std::fabs(dx));

    const uint32_t M[3] = {lockDesc.pixelFormat.rBitMask, lockDesc.pixelFormat.gBitMask,
                           lockDesc.pixelFormat.bBitMask};
    const uint32_t c[3] = {uint32_t(color.red), uint32_t(color.green), uint32_t(color.blue)};
    uint32_t col = 0;
    for (int i = 0; i < 3; i++)
        col |= ((c[i] * M[i]) >> 8) & M[i];
    const uint32_t a = uint32_t(color.alpha);
    // The constant separates the channels of a 5-6-5 or 5-5-5 pixel, with green in the upper half
    // and red and blue in the lower. The gaps leave room for multiplying all three at once; 0
    // selects the loop over single channels.
    uint32_t K = 0;
    if (bits == 16 && M[1] == 0x07E0)
        K = 0x07E0F81F;
    else if (bits == 16 && M[1] == 0x03E0)
        K = 0x03E07C1F;
    const int pitchPixels = lockDesc.pitch / int(bits / 8);

    auto blend = [&](int x, int y, uint32_t w) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        // Alpha scales the coverage: at 127 the weight is multiplied by 128 / 256 and so halved.
        if (a < 255)
            w = ((a + 1) * w) >> 8;
        if (bits == 32) {
            uint32_t& d = Row32(lockDesc, y)[x];
            // Red and blue share one multiplication. The two weights add up to 256, so blue's
            // result stays below bit 16 and cannot spill into red. This relies on channels at bits
            // 16, 8 and 0.
            uint32_t rb = (((col & 0xFF00FF) * w + (d & 0xFF00FF) * (256 - w)) >> 8) & 0xFF00FF;
            uint32_t g = (((col & 0xFF00) * w + (d & 0xFF00) * (256 - w)) >> 8) & 0xFF00;
            d = rb | g;
            return;
        }
        uint16_t& d = Row16(lockDesc, y)[x];
        if (K) {
            auto spread = [&](uint32_t v) { return (v | (v << 16)) & K; };
            // Weights are reduced to 32 steps to fit the gaps: 128 becomes 16 for the colour and
            // 16 for the old pixel.
            uint32_t cp = ((spread(col) * (w >> 3)) >> 5) & K;
            uint32_t dp = ((spread(d) * ((256 - w) >> 3)) >> 5) & K;
            // Folds green back from the upper half to return each part to the surface's layout.
            d = uint16_t(((cp | (cp >> 16)) & 0xFFFF) + ((dp | (dp >> 16)) & 0xFFFF));
        } else {
            uint32_t v = 0;
            for (int i = 0; i < 3; i++)
                v += (((col & M[i]) * w + (d & M[i]) * (256 - w)) >> 8) & M[i];
            d = uint16_t(v);
        }
    };

    blend(ix1, iy1, 255 - (acc >> 8));
    uint32_t f = (acc >> 8) & 0xFF;
    if (yMajor) {
        int x = ix1;
        // The first and last rows are left out because the end points are blended separately.
        for (int row = iy1 + 1; row < iy2; row++) {
            acc += inc;
            if (acc >= 65536) {
                x += dir;
                // Only the whole step is removed; the remaining fraction carries over, so the
                // slope does not drift.
                acc &= 0xFFFF;
            }
            f = (acc >> 8) & 0xFF;
            blend(x, row, 255 - f);
            if (x < pitchPixels - 1)
                blend(x + dir, row, f);
        }
    } else {
        int y = iy1;
        int x = ix1;
        // Counts the columns strictly between the ends. For a line within one pixel this is -1,
        // and the loop does not run.
        const int columns = std::abs(ix2 - ix1) - 1;
        for (int i = 0; i < columns; i++) {
            x += dir;
            acc += inc;
            if (acc >= 65536) {
                y += 1;
                acc &= 0xFFFF;
            }
            f = (acc >> 8) & 0xFF;
            blend(x, y, 255 - f);
            if (y < height - 1)
                blend(x, y + 1, f);
        }
    }
    blend(ix2, iy2, 255 - f);
    UnlockSurface();
}

void DDImage::DrawLineSmoothAdditive(double, double, double, double, const Color&) {}

} // namespace Fw
