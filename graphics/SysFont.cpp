/*
 * Draws and measures text with a GDI font that the object owns. DrawText takes one of two paths:
 * on a DirectDraw image, GDI writes straight into the surface; for other destinations the text is
 * drawn on white and on black, CombinePixel works out colour and alpha from the pair, and the
 * result is drawn as an image. Both paths place the text by the ascent that Create reads from the
 * font's metrics or the copy constructor takes over. Without a font handle, measuring gives 0 and
 * drawing does nothing.
 */
#include "graphics/SysFont.h"

#include "graphics/GraphicsServices.h"
#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/ddraw/DirectDrawSurface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Fw {

namespace gdi = platform::gdi;

namespace {

// Computes a * b / c through a 64-bit product, so the multiplication cannot overflow. Adding half
// the divisor does the rounding: 11 * 96 / 72 gives (1056 + 36) / 72 = 15, and -11 gives -15. A
// zero divisor gives -1.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    int64_t p = int64_t(a) * b;
    // Rounded half away from zero, as the system's MulDiv does.
    int64_t q = (p >= 0) == (c > 0) ? (std::abs(p) + std::abs(c) / 2) / std::abs(c) : -((std::abs(p) + std::abs(c) / 2) / std::abs(c));
    return int(q);
}

// The window's device context; the stand-in's screen context serves every window alike.
gdi::HDC WindowDC(AppBase*)
{
    return gdi::GetDC(nullptr);
}

gdi::PixelLayout LayoutOf(const platform::DDPIXELFORMAT& f)
{
    gdi::PixelLayout l;
    l.bitsPerPixel = int(f.rgbBitCount);
    l.redMask = f.rBitMask;
    l.greenMask = f.gBitMask;
    l.blueMask = f.bBitMask;
    return l;
}

} // namespace

SysFont::SysFont(const std::string& face, int points, bool bold, bool italic, bool underline)
{
    Create(GetGraphicsServices().GlobalApplication(), face, points, bold ? gdi::FW_BOLD : gdi::FW_NORMAL, italic,
           underline, gdi::ANSI_CHARSET, false);
}

SysFont::SysFont(AppBase* app, const std::string& face, int points, int charSet)
{
    Create(app, face, points, gdi::FW_NORMAL, false, false, charSet, true);
}

SysFont::SysFont(AppBase* app, const std::string& face, int points, int charSet, int weight, bool italic)
{
    Create(app, face, points, weight, italic, false, charSet, true);
}

// The description is read back from the other font's handle and made into a new font, because each
// destructor deletes its own handle. Height and ascent are copied rather than measured again.
SysFont::SysFont(const SysFont& other) : Font(other), application(other.application)
{
    gdi::LOGFONTA lf;
    if (other.fontHandle && gdi::GetObjectA(other.fontHandle, sizeof(lf), &lf))
        fontHandle = gdi::CreateFontIndirectA(&lf);
    height = other.height;
    ascent = other.ascent;
}

SysFont::~SysFont()
{
    if (fontHandle)
        gdi::DeleteObject(fontHandle);
}

Font* SysFont::Clone()
{
    return new SysFont(*this);
}

void SysFont::Create(AppBase* app, const std::string& face, int points, int weight, bool italic, bool underline,
                     int charSet, bool screenResolution)
{
    application = app;
    gdi::HDC dc = WindowDC(app);
    int resolution = screenResolution ? gdi::GetDeviceCaps(dc, gdi::LOGPIXELSY) : 96;
    // A point is 1/72 inch. The minus sign makes GDI match the character height, without internal
    // leading, rather than the cell height: 12 points at 96 dots per inch give -16.
    int charHeight = -MulDiv(points, resolution, 72);
    fontHandle = gdi::CreateFontA(charHeight, 0, 0, 0, weight, italic, underline, 0,
                                  uint32_t(charSet), gdi::OUT_TT_PRECIS, gdi::CLIP_DEFAULT_PRECIS,
                                  gdi::ANTIALIASED_QUALITY, gdi::DEFAULT_PITCH, face.c_str());
    if (fontHandle) {
        // GDI reports metrics for the font selected in the context, so the new font goes in for
        // the query and the old one comes back before the context is released.
        gdi::HGDIOBJ old = gdi::SelectObject(dc, fontHandle);
        gdi::TEXTMETRICA tm;
        if (gdi::GetTextMetricsA(dc, &tm)) {
            height = tm.tmHeight;
            ascent = tm.tmAscent;
        }
        gdi::SelectObject(dc, old);
    }
    gdi::ReleaseDC(nullptr, dc);
    dropShadow = false;
    doubleStrike = false;
}

int SysFont::MeasureText(const std::string& text)
{
    if (!fontHandle)
        return 0;
    gdi::HDC dc = WindowDC(application);
    gdi::HGDIOBJ old = gdi::SelectObject(dc, fontHandle);
    gdi::RECT r{0, 0, 0, 0};
    // DT_CALCRECT works out the rectangle without drawing. DT_NOPREFIX keeps '&' an ordinary
    // character instead of an underline mark, which matches how TextOutA draws it.
    gdi::DrawTextExA(dc, text.c_str(), int(text.size()), &r, gdi::DT_CALCRECT | gdi::DT_NOPREFIX, nullptr);
    gdi::SelectObject(dc, old);
    gdi::ReleaseDC(nullptr, dc);
    return r.right;
}

void SysFont::DrawText(Graphics& graphics, int x, int y, float, const std::string& text, const Color& color,
                       const Rect& clip)
{
    if (!fontHandle || !graphics.destination)
        return;
    if (auto* dd = dynamic_cast<DDImage*>(graphics.destination))
        DrawOnSurface(graphics, *dd, x, y, text, color, clip);
    else
        DrawInMemory(graphics, x, y, text, color);
}

void SysFont::DrawOnSurface(Graphics& graphics, DDImage& image, int x, int y, const std::string& text,
                            const Color& color, const Rect& clip)
{
    if (!image.surface)
        image.CreateSurfaceFromPixels();
    if (!image.surface)
        return;
    // Text goes onto the 3D draw surface directly: what the renderer drew so far must be
    // finished first.
    if (image.Is3DTarget() && image.display->renderer)
        image.display->renderer->EndScene();
    DDImage::Surface surface = image.surface;
    // DirectDraw gives no device context for a locked surface, so an outstanding lock is given up
    // here and taken again at the end. That second lock fills lockDesc anew, since the pixel
    // address may differ.
    bool relock = image.lockCount > 0;
    if (relock)
        surface->Unlock(nullptr);
    platform::SurfaceDC sdc;
    if (surface->GetDC(sdc) == platform::DD_OK) {
        gdi::HDC dc = gdi::CreatePixelDC(sdc.bits, sdc.pitch, sdc.width, sdc.height, LayoutOf(sdc.format));
        if (dc) {
            gdi::HGDIOBJ old = gdi::SelectObject(dc, fontHandle);
            gdi::SetBkMode(dc, gdi::TRANSPARENT);
            // The clip is in destination pixels and, unlike the text, is not shifted by the
            // translation.
            gdi::IntersectClipRect(dc, clip.x, clip.y, clip.x + clip.width, clip.y + clip.height);
            // TextOutA takes the top of the character cell: a baseline of 100 and an ascent of 12
            // give 89.
            const int top = y - ascent + 1;
            const float tx = graphics.translateX, ty = graphics.translateY;
            const int n = int(text.size());
            if (dropShadow) {
                gdi::SetTextColor(dc, gdi::RGB(0, 0, 0));
                gdi::TextOutA(dc, int(float(x) + tx + 1), int(float(top) + ty + 1), text.c_str(), n);
                if (doubleStrike)
                    gdi::TextOutA(dc, int(float(x) + tx + 2), int(float(top) + ty + 1), text.c_str(), n);
            }
            gdi::SetTextColor(dc, gdi::RGB(color.red, color.green, color.blue));
            gdi::TextOutA(dc, int(float(x) + tx), int(float(top) + ty), text.c_str(), n);
            if (doubleStrike)
                gdi::TextOutA(dc, int(float(x) + tx + 1), int(float(top) + ty), text.c_str(), n);
            gdi::SelectObject(dc, old);
            gdi::DeleteDC(dc);
        }
        surface->ReleaseDC();
        image.DropMemoryCopies();
    }
    if (relock)
        surface->Lock(nullptr, image.lockDesc, platform::DDLOCK_WAIT);
}

namespace {

// x / a for 0 <= x < 65536 and 1 <= a <= 510 by a multiply with a rounded-up reciprocal,
// which is exact over that range (the rounding error stays below 1 / a).
struct Reciprocals {
    uint64_t m[511] = {};
    Reciprocals()
    {
        for (uint64_t a = 1; a < 511; ++a)
            m[a] = (uint64_t(1) << 32) / a + 1;
    }
};

// For 9 / 3 the entry is 1431655766 and the product 12884901894, just above 3 * 2^32, so the shift
// gives 3. Without the + 1 in the table the product would fall just below and give 2.
inline int DivideSmall(int x, int a)
{
    static const Reciprocals r;
    return int((uint64_t(x) * r.m[a]) >> 32);
}

} // namespace

uint32_t SysFont::CombinePixel(uint32_t onWhite, uint32_t onBlack)
{
    const uint32_t W = onWhite & 0xFFFFFF, K = onBlack & 0xFFFFFF;
    if (W == K)
        return 0xFF000000u | W;
    if (W == 0xFFFFFF && K == 0)
        return 0;
    // The text's coverage is how far the two backgrounds were pulled together:
    // a = K - W + 255 per channel; the colour is K scaled back up by it.
    uint32_t pixel = 0;
    // Starts at 255 as a cap, since a runs from 0 (k = 0, w = 255) to 510 (k = 255, w = 0). The
    // channel with the lowest coverage decides the alpha.
    int alpha = 255;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int k = int((K >> shift) & 0xFF), w = int((W >> shift) & 0xFF);
        // A channel of 200 at about half coverage leaves 100 on black and 228 on white: a = 100 -
        // 228 + 255 = 127, and 100 * 255 / 127 gives back 200.
        const int a = k - w + 255;
        // A channel that went fully apart while the others did not would divide by zero;
        // it holds no colour.
        const int value = a > 0 ? std::min(255, DivideSmall(k * 255, a)) : 0;
        pixel |= uint32_t(value) << shift;
        alpha = std::min(alpha, a);
    }
    return (uint32_t(std::max(alpha, 0)) << 24) | pixel;
}

void SysFont::DrawInMemory(Graphics& graphics, int x, int y, const std::string& text, const Color& color)
{
    // A context made without a destination draws on an empty image: nothing to do.
    if (graphics.destination->GetWidth() <= 0 || graphics.destination->GetHeight() <= 0)
        return;
    // The picture is as large as the measured text and the font height. Empty text ends here,
    // before any GDI object is made.
    const int w = MeasureText(text), h = height;
    if (w <= 0 || h <= 0)
        return;
    gdi::HDC dc = gdi::CreateCompatibleDC(nullptr);
    gdi::HGDIOBJ oldFont = gdi::SelectObject(dc, fontHandle);
    gdi::BITMAPINFO bi;
    bi.bmiHeader.biWidth = w;
    // A negative height makes the rows run from the top down, the order in which they are copied
    // to the image.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = gdi::BI_RGB;
    void* bitsW = nullptr;
    void* bitsK = nullptr;
    gdi::HBITMAP onWhite = gdi::CreateDIBSection(dc, &bi, gdi::DIB_RGB_COLORS, &bitsW, nullptr, 0);
    gdi::HBITMAP onBlack = gdi::CreateDIBSection(dc, &bi, gdi::DIB_RGB_COLORS, &bitsK, nullptr, 0);
    if (onWhite && onBlack) {
        const gdi::RECT all{0, 0, w, h};
        const int n = int(text.size());
        gdi::HGDIOBJ oldBitmap = nullptr;
        // Both passes draw the same strokes at the same places, so the two bitmaps differ at a
        // pixel only by how much background shows through.
        for (int pass = 0; pass < 2; ++pass) {
            gdi::HGDIOBJ prev = gdi::SelectObject(dc, pass == 0 ? onWhite : onBlack);
            // The first call returns the context's original bitmap, the one to restore; the second
            // returns onWhite.
            if (pass == 0)
                oldBitmap = prev;
            gdi::FillRect(dc, &all,
                          static_cast<gdi::HBRUSH>(gdi::GetStockObject(pass == 0 ? gdi::WHITE_BRUSH : gdi::BLACK_BRUSH)));
            gdi::SetBkMode(dc, gdi::TRANSPARENT);
            if (dropShadow) {
                gdi::SetTextColor(dc, gdi::RGB(0, 0, 0));
                gdi::TextOutA(dc, 1, 1, text.c_str(), n);
                if (doubleStrike)
                    gdi::TextOutA(dc, 2, 1, text.c_str(), n);
            }
            gdi::SetTextColor(dc, gdi::RGB(color.red, color.green, color.blue));
            gdi::TextOutA(dc, 0, 0, text.c_str(), n);
            if (doubleStrike)
                gdi::TextOutA(dc, 1, 0, text.c_str(), n);
        }
        if (oldBitmap)
            gdi::SelectObject(dc, oldBitmap);

        MemoryImage image(application);
        image.Allocate(w, h);
        uint32_t* out = image.GetPixels();
        const uint32_t* pw = static_cast<const uint32_t*>(bitsW);
        const uint32_t* pk = static_cast<const uint32_t*>(bitsK);
        const size_t count = size_t(w) * size_t(h);
        size_t i = 0;
#if defined(__SSE2__)
        // Most of the picture is background (white on the one, black on the other): four
        // such pixels at once come out transparent.
        const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
        // A group of four with any text in it goes through CombinePixel pixel by pixel. The top
        // byte is masked off first, because GDI gives it no meaning in a 32-bit BI_RGB bitmap.
        for (; i + 4 <= count; i += 4) {
            const __m128i W = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pw + i)), colour);
            const __m128i K = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pk + i)), colour);
            const __m128i background = _mm_and_si128(_mm_cmpeq_epi32(W, colour), _mm_cmpeq_epi32(K, _mm_setzero_si128()));
            if (_mm_movemask_epi8(background) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_setzero_si128());
                continue;
            }
            for (size_t k = i; k < i + 4; ++k)
                out[k] = CombinePixel(pw[k] & 0xFFFFFF, pk[k] & 0xFFFFFF);
        }
#endif
        for (; i < count; ++i)
            out[i] = CombinePixel(pw[i] & 0xFFFFFF, pk[i] & 0xFFFFFF);
        image.OnPixelsChanged();
        graphics.DrawImageAt(&image, x, y - ascent);
    }
    // A GDI object must not be deleted while it is selected into a context, so the font and bitmap
    // are taken out and the context deleted before the bitmaps go. Either bitmap may be null here
    // if its creation failed.
    gdi::SelectObject(dc, oldFont);
    gdi::DeleteDC(dc);
    if (onWhite)
        gdi::DeleteObject(onWhite);
    if (onBlack)
        gdi::DeleteObject(onBlack);
}

} // namespace Fw
