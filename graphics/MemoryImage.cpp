/*
 * Keeps one picture in whichever form is needed: ARGB pixels, a 256-colour table with indices,
 * display words premultiplied by alpha, or a renderer's texture. GetPixels rebuilds ARGB from the
 * other forms, while display words and run lengths are computed on first request and cached. Code
 * that writes pixels has to finish with OnPixelsChanged, which drops those caches and makes the
 * alpha analysis due. CommitPixels then applies the wanted palette conversion and purge, in that
 * order. The YUV loaders share YUVResize and write the ARGB array directly.
 */
#include "graphics/MemoryImage.h"

#include "graphics/D3DInterface.h"
#include "graphics/GraphicsServices.h"
#include "graphics/ImageTextureSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Fw {

namespace {

inline int Clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Fixed point with 8 fraction bits; u and v come in with 128 already subtracted. Strong chroma
// overshoots, so each channel is clamped: y = 128 with v = 100 gives a red of 268, stored as 255.
// The alpha byte is left 0 for the caller to fill.
inline uint32_t YuvToRgb(int y, int u, int v)
{
    const int r = Clamp255((256 * y + 359 * v) >> 8);
    const int g = Clamp255((256 * y - 88 * u - 183 * v) >> 8);
    const int b = Clamp255((256 * y + 453 * u) >> 8);
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// Writes one byte per pixel: the number of pixels from it to the end of its run of equal
// class within the row, itself included, capped at 255.
template <typename ClassOf>
void BuildRuns(uint8_t* out, int w, int h, ClassOf classOf)
{
    for (int y = 0; y < h; ++y) {
        uint8_t* row = out + size_t(y) * size_t(w);
        const size_t base = size_t(y) * size_t(w);
        int x = w - 1;
        int count = 0;
        int prevClass = -1;
        // Goes from right to left so that each pixel extends the count of its right neighbour:
        // classes 0 0 1 give 2 1 1. In a run of 300 the first 46 pixels hold 255, and a reader
        // that skips 255 lands on a pixel with the rest of the count.
        for (; x >= 0; --x) {
            const int c = classOf(base + size_t(x));
            count = (c == prevClass) ? count + 1 : 1;
            prevClass = c;
            row[x] = uint8_t(count > 255 ? 255 : count);
        }
    }
}

// 0 is fully transparent, 1 fully opaque, 2 anything between.
inline int AlphaClass(uint32_t p)
{
    const uint32_t a = p >> 24;
    return a == 0 ? 0 : (a == 255 ? 1 : 2);
}

} // namespace

void ChromaKey::Prepare()
{
    int yk = int(0.299 * red + 0.587 * green + 0.114 * blue);
    yk = std::clamp(yk, 0, 255);
    const float cb = 0.565f * float(blue - yk);
    const float cr = 0.713f * float(red - yk);
    // n is the length of the key's chroma vector over 128, so dividing by it scales the vector to
    // length 128, which the loader's shifts by 7 rely on. Pure green gives yk = 149, kb = -79 and
    // kr = -100. A nearly grey key has no usable direction and is left unscaled.
    float n = std::sqrt((cb * cb + cr * cr) / 16384.0f);
    if (n < 0.1f)
        n = 1.0f;
    kb = std::clamp(int(cb / n), -128, 127);
    kr = std::clamp(int(cr / n), -128, 127);
    // Tolerance 0 to 1 becomes a half angle of 1 to 85 degrees around the key's hue; staying short
    // of 90 keeps the tangent finite.
    float angle = tolerance * 84.0f + 1.0f;
    angle = std::clamp(angle, 1.0f, 85.0f);
    acceptAngle = angle;
    const float t = float(std::tan(double(angle) * 0.017452778));
    keyLuma = yk;
    slope = int(256.0f * t);
    inverseSlope = int(256.0f / std::max(t, 0.001f));
    lumaFactor = yk;
    // With gain 1 this is 588, and a pixel whose key share reaches 112 is fully cleared, since 112
    // * 588 is the first product at or above 0xFF00.
    gainFactor = int(gain * 588.8f);
}

// --- construction -----------------------------------------------------------------------

MemoryImage::MemoryImage() : MemoryImage(GetGraphicsServices().GlobalApplication()) {}

MemoryImage::MemoryImage(AppBase* application) : app(application)
{
    m_asMemoryImage = this;
    if (app)
        GetGraphicsServices().RegisterImage(app, this);
}

MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other), changeCount(other.changeCount), textureHints(other.textureHints),
      hasTransparency(other.hasTransparency), hasPartialAlpha(other.hasPartialAlpha),
      paletteDrawing(other.paletteDrawing), purgeWanted(other.purgeWanted), palettiseWanted(other.palettiseWanted),
      alphaAnalysisDue(other.alphaAnalysisDue), app(other.app)
{
    m_asMemoryImage = this;
    // The source is changed only for a while: if it holds neither pixels nor a colour table, its
    // ARGB pixels are rebuilt for the copy and freed again below, so copying a purged image does
    // not leave it holding them.
    MemoryImage& source = const_cast<MemoryImage&>(other);
    const size_t count = size_t(width) * size_t(height);
    bool recreated = false;
    if (!source.m_pixels && !source.m_colorTable) {
        source.GetPixels();
        recreated = source.m_pixels != nullptr;
    }
    if (source.m_pixels) {
        // The extra word is the guard behind the last pixel, copied along with the pixels.
        m_pixels = AllocateLinePixels(count + 1);
        std::memcpy(m_pixels.get(), source.m_pixels.get(), (count + 1) * sizeof(uint32_t));
    }
    if (recreated)
        source.FreePixels();
    if (source.m_colorTable) {
        m_colorTable = std::make_unique<uint32_t[]>(256);
        std::memcpy(m_colorTable.get(), source.m_colorTable.get(), 256 * sizeof(uint32_t));
    }
    if (source.m_indices) {
        m_indices = std::make_unique_for_overwrite<uint8_t[]>(count);
        std::memcpy(m_indices.get(), source.m_indices.get(), count);
    }
    if (source.m_displayPixels) {
        // A palettised image has one display word per table entry, any other has one per pixel.
        const size_t n = source.m_colorTable ? 256 : count;
        m_displayPixels = std::make_unique_for_overwrite<uint32_t[]>(std::max<size_t>(n, 1));
        std::memcpy(m_displayPixels.get(), source.m_displayPixels.get(), n * sizeof(uint32_t));
    }
    if (source.m_alphaRuns) {
        m_alphaRuns = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(count, 1));
        std::memcpy(m_alphaRuns.get(), source.m_alphaRuns.get(), count);
    }
    if (source.m_additiveRuns) {
        m_additiveRuns = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(count, 1));
        std::memcpy(m_additiveRuns.get(), source.m_additiveRuns.get(), count);
    }
    if (app)
        GetGraphicsServices().RegisterImage(app, this);
}

MemoryImage::~MemoryImage()
{
    if (app)
        GetGraphicsServices().UnregisterImage(app, this);
    // An image without an application (made before it, or drawn by a renderer the
    // application does not know) still leaves the renderer's list of textured images.
    if (texture && texture->renderer)
        texture->renderer->RemoveImage(this);
}

// --- storage helpers --------------------------------------------------------------------

const DisplayChannels& MemoryImage::Display() const
{
    GraphicsServices& services = GetGraphicsServices();
    // The image's own application comes first, then the global one; the default layout serves when
    // there is none or it has no channels yet.
    if (AppBase* a = app ? app : services.GlobalApplication())
        if (const DisplayChannels* d = services.Channels(a))
            return *d;
    return DisplayChannels::Default();
}

uint32_t* MemoryImage::AllocatePixelArray()
{
    // Negative sizes count as 0, so even an empty image gets an array with room for the guard
    // word. The pixels themselves are for the caller to fill.
    const size_t count = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    m_pixels = AllocateLinePixels(count + 1);
    m_pixels[count] = kGuardWord;
    return m_pixels.get();
}

void MemoryImage::WriteGuard()
{
    if (m_pixels)
        m_pixels[size_t(width) * size_t(height)] = kGuardWord;
}

void MemoryImage::FreePixels()
{
    m_pixels.reset();
}

void MemoryImage::FreePalette()
{
    // Table and indices go together, as neither describes the picture alone.
    m_colorTable.reset();
    m_indices.reset();
}

void MemoryImage::FreeDisplayFormatPixels()
{
    m_displayPixels.reset();
}

void MemoryImage::FreeRunLengths()
{
    m_alphaRuns.reset();
    m_additiveRuns.reset();
}

void MemoryImage::FreeAdditiveRunLengths()
{
    m_additiveRuns.reset();
}

// --- pixel forms ------------------------------------------------------------------------

uint32_t* MemoryImage::GetPixels()
{
    // The sources are tried in a fixed order: palette, display words, texture, and last a cleared
    // picture. Existing pixels are returned as they are, so repeated calls cost nothing.
    if (m_pixels)
        return m_pixels.get();
    const size_t count = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    uint32_t* p = AllocatePixelArray();
    if (m_colorTable && m_indices) {
        const uint32_t* table = m_colorTable.get();
        const uint8_t* idx = m_indices.get();
        for (size_t i = 0; i < count; ++i)
            p[i] = table[idx[i]];
        FreePalette();
        // The display words of a palettised image are just 256 table entries; kept beside full
        // pixels they would be read as one word per pixel, past their end.
        FreeDisplayFormatPixels();
    } else if (m_displayPixels) {
        const DisplayChannels& d = Display();
        const uint32_t masks[3] = {d.redMask, d.greenMask, d.blueMask};
        const int shifts[3] = {d.redShift, d.greenShift, d.blueShift};
        const int bits[3] = {d.redBits, d.greenBits, d.blueBits};
        const uint32_t* q = m_displayPixels.get();
        for (size_t i = 0; i < count; ++i) {
            // Undoes the premultiplication by dividing by alpha + 1: with alpha 127 a stored red
            // of 100 comes back as 200. Low bits lost in the display form stay lost, and colour
            // under alpha 0 comes back black. The products need 64 bits, since a masked red times
            // 256 no longer fits in 32.
            const uint64_t word = q[i];
            const uint64_t a = word >> 24;
            uint32_t out = uint32_t(a) << 24;
            for (int c = 0; c < 3; ++c) {
                const uint64_t m = masks[c];
                const uint64_t v = ((m & (((word & m) * 256) / (a + 1))) * 256) >> (shifts[c] + bits[c]);
                out |= uint32_t(v & 0xFF) << (16 - 8 * c);
            }
            p[i] = out;
        }
    } else if (texture && app && GetGraphicsServices().ReadTexture(app, this, p)) {
        // the renderer filled the pixels from the texture
    } else {
        std::memset(p, 0, count * sizeof(uint32_t));
    }
    p[count] = kGuardWord;
    return p;
}

void MemoryImage::AnalyseAlpha()
{
    // Once SetAlphaFlags has fixed the flags, the analysis leaves them alone even after the pixels
    // change.
    if (!alphaAnalysisDue || alphaFlagsFixed)
        return;
    hasPartialAlpha = false;
    if (m_pixels) {
        hasTransparency = false;
        const size_t count = size_t(width) * size_t(height);
        const uint32_t* p = m_pixels.get();
        for (size_t i = 0; i < count;) {
            // Looks at blocks of 32 pixels so that the early exit, taken once both flags are set,
            // is tested once per block.
            const size_t end = std::min(count, i + 32);
            for (; i < end; ++i) {
                const uint32_t a = p[i] >> 24;
                if (a == 0)
                    hasTransparency = true;
                else if (a != 255)
                    hasPartialAlpha = true;
            }
            if (hasTransparency && hasPartialAlpha)
                break;
        }
    } else if (m_colorTable) {
        hasTransparency = false;
        for (int i = 0; i < 256; ++i) {
            const uint32_t a = m_colorTable[size_t(i)] >> 24;
            if (a == 0)
                hasTransparency = true;
            else if (a != 255)
                hasPartialAlpha = true;
        }
    } else {
        // With neither pixels nor a table to look at, transparency is assumed.
        hasTransparency = true;
    }
    alphaAnalysisDue = false;
}

void MemoryImage::SetAlphaFlags(bool transparency, bool partialAlpha)
{
    hasTransparency = transparency;
    hasPartialAlpha = partialAlpha;
    alphaFlagsFixed = true;
}

void MemoryImage::SetPaletteDrawing(bool flag)
{
    paletteDrawing = flag;
}

// --- caches -----------------------------------------------------------------------------

namespace {

bool Argb32(const DisplayChannels& d)
{
    return d.redMask == 0xFF0000 && d.greenMask == 0xFF00 && d.blueMask == 0xFF && d.redShift == 16 &&
           d.greenShift == 8 && d.blueShift == 0 && d.redBits == 8 && d.greenBits == 8 && d.blueBits == 8;
}

// Scales each colour by (alpha + 1) / 256, so alpha 255 leaves it exact, alpha 0 makes it 0, and
// alpha 127 turns 200 into 100. Each channel is then cut to the layout's bits: 200 in 5 bits is
// 25. Alpha stays in the top byte whatever the layout.
inline uint32_t ToDisplayWord(uint32_t p, const DisplayChannels& d, bool argb32)
{
    const uint32_t a = p >> 24;
    const uint32_t g = a + 1;
    const uint32_t r8 = (((p >> 16) & 0xFF) * g) >> 8;
    const uint32_t g8 = (((p >> 8) & 0xFF) * g) >> 8;
    const uint32_t b8 = ((p & 0xFF) * g) >> 8;
    uint32_t word;
    if (argb32) {
        word = (r8 << 16) | (g8 << 8) | b8;
    } else {
        word = (((r8 >> (8 - std::min(d.redBits, 8))) << d.redShift) & d.redMask) |
               (((g8 >> (8 - std::min(d.greenBits, 8))) << d.greenShift) & d.greenMask) |
               (((b8 >> (8 - std::min(d.blueBits, 8))) << d.blueShift) & d.blueMask);
    }
    return (a << 24) | word;
}

} // namespace

uint32_t MemoryImage::DisplayWord(uint32_t p, const DisplayChannels& d)
{
    return ToDisplayWord(p, d, Argb32(d));
}

void MemoryImage::DisplayWords(const uint32_t* argb, uint32_t* out, int n, const DisplayChannels& d)
{
    // The layout is tested once per call instead of once per pixel.
    if (Argb32(d)) {
        for (int i = 0; i < n; ++i)
            out[i] = ToDisplayWord(argb[i], d, true);
        return;
    }
    for (int i = 0; i < n; ++i)
        out[i] = ToDisplayWord(argb[i], d, false);
}

const uint32_t* MemoryImage::GetDisplayFormatPixels(const DisplayChannels& d)
{
    // The cache is returned whatever layout d describes, so after a change of layout
    // DropDisplayFormatCaches has to run before this.
    if (m_displayPixels)
        return m_displayPixels.get();
    // Done while the source form is still present, because PurgePixels frees the pixels right
    // after asking for the display words.
    AnalyseAlpha();
    const bool palettised = m_colorTable && m_indices;
    const uint32_t* from = palettised ? m_colorTable.get() : GetPixels();
    const size_t count = palettised ? 256 : size_t(width) * size_t(height);
    auto out = std::make_unique_for_overwrite<uint32_t[]>(std::max<size_t>(count, 1));
    const bool argb32 = Argb32(d);
    for (size_t i = 0; i < count; ++i)
        out[i] = ToDisplayWord(from[i], d, argb32);
    m_displayPixels = std::move(out);
    return m_displayPixels.get();
}

const uint8_t* MemoryImage::GetAlphaRunLengths()
{
    if (m_alphaRuns)
        return m_alphaRuns.get();
    AnalyseAlpha();
    const size_t count = size_t(width) * size_t(height);
    auto runs = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(count, 1));
    if (m_colorTable && m_indices) {
        const uint32_t* table = m_colorTable.get();
        const uint8_t* idx = m_indices.get();
        BuildRuns(runs.get(), width, height, [&](size_t i) { return AlphaClass(table[idx[i]]); });
    } else {
        // Display words carry the same alpha in their top byte, so using them spares a purged
        // image the rebuilding of its pixels.
        const uint32_t* p = m_displayPixels ? m_displayPixels.get() : GetPixels();
        BuildRuns(runs.get(), width, height, [&](size_t i) { return AlphaClass(p[i]); });
    }
    m_alphaRuns = std::move(runs);
    return m_alphaRuns.get();
}

const uint8_t* MemoryImage::GetAdditiveRunLengths(const DisplayChannels& d)
{
    if (m_additiveRuns)
        return m_additiveRuns.get();
    // Runs are split by premultiplied colour, not by alpha: a word whose colour is 0 adds nothing
    // to the target and can be skipped. For a palettised image q has 256 entries and is read
    // through the indices.
    const uint32_t* q = GetDisplayFormatPixels(d);
    const size_t count = size_t(width) * size_t(height);
    auto runs = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(count, 1));
    if (m_colorTable && m_indices) {
        const uint8_t* idx = m_indices.get();
        BuildRuns(runs.get(), width, height, [&](size_t i) { return (q[idx[i]] & 0xFFFFFF) == 0 ? 0 : 1; });
    } else {
        BuildRuns(runs.get(), width, height, [&](size_t i) { return (q[i] & 0xFFFFFF) == 0 ? 0 : 1; });
    }
    m_additiveRuns = std::move(runs);
    return m_additiveRuns.get();
}

void MemoryImage::PurgePixels()
{
    // Remembered so that CommitPixels can purge again after later changes.
    purgeWanted = true;
    const bool threeD = app && GetGraphicsServices().DrawsWith3D(app);
    if (!threeD) {
        if (!m_pixels && !m_indices)
            return;
        // Built before the pixels are freed, as without 3D drawing the picture lives on in the
        // display words.
        GetDisplayFormatPixels(Display());
    } else if (!texture) {
        // No texture holds the picture yet, so the pixels have to stay.
        return;
    }
    FreePixels();
    // Without a texture the indices are kept, because the display words of a palettised image give
    // its colours but not their places.
    if (texture)
        FreePalette();
}

void MemoryImage::CommitPixels()
{
    // Palettising comes first because it reads the pixels that the purge frees; afterwards they
    // could only be rebuilt from the display words, with rounded colours, or from the texture.
    if (palettiseWanted)
        ConvertToPalette();
    if (purgeWanted)
        PurgePixels();
}

void MemoryImage::OnPixelsChanged()
{
    // Display words and run lengths are derived from the pixels and would go on showing the old
    // picture if they were kept.
    ++changeCount;
    alphaAnalysisDue = true;
    FreeDisplayFormatPixels();
    FreeRunLengths();
}

void MemoryImage::DropSoftwareCaches()
{
    // The display words or the texture may be the only form left; ARGB is rebuilt from them before
    // anything is freed, or the picture would be lost.
    if (!m_pixels && !m_indices)
        GetPixels();
    FreeDisplayFormatPixels();
    FreeRunLengths();
}

void MemoryImage::DropDisplayFormatCaches()
{
    if (!m_pixels && !m_indices)
        GetPixels();
    // Alpha runs survive a change of layout, since alpha is stored alike in all of them. Additive
    // runs do not: a dim colour such as 7 becomes 0 in a 5-bit channel.
    FreeDisplayFormatPixels();
    FreeAdditiveRunLengths();
}

void MemoryImage::DropTexture()
{
    if (app)
        GetGraphicsServices().RemoveTexture(app, this);
}

void MemoryImage::DropAllCaches()
{
    // Runs before the texture goes, because it may have to read the picture back from that
    // texture.
    DropSoftwareCaches();
    DropTexture();
}

// --- loading pixels ---------------------------------------------------------------------

void MemoryImage::Clear()
{
    // Also turns a palettised image back into ARGB, so no indices outlive the clearing.
    uint32_t* p = GetPixels();
    std::memset(p, 0, size_t(width) * size_t(height) * sizeof(uint32_t));
    OnPixelsChanged();
}

void MemoryImage::SetPixels(const uint32_t* pixels, int w, int h, bool analyse)
{
    // Passing the image its own array does nothing at all, so code that wrote in place has to call
    // OnPixelsChanged itself.
    if (pixels != nullptr && pixels == m_pixels.get())
        return;
    w = std::max(w, 0);
    h = std::max(h, 0);
    FreePalette();
    if (w != width || h != height || !m_pixels) {
        FreePixels();
        width = w;
        height = h;
        AllocatePixelArray();
    }
    const size_t count = size_t(w) * size_t(h);
    // A null source gives a cleared picture of the requested size.
    if (pixels)
        std::memcpy(m_pixels.get(), pixels, count * sizeof(uint32_t));
    else
        std::memset(m_pixels.get(), 0, count * sizeof(uint32_t));
    WriteGuard();
    OnPixelsChanged();
    if (analyse)
        AnalyseAlpha();
}

// Reuses the array when the size is unchanged. The contents are left as they were or unset, so a
// caller fills every pixel, then writes the guard and calls OnPixelsChanged.
void MemoryImage::YUVResize(int w, int h)
{
    FreePalette();
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w != width || h != height || !m_pixels) {
        FreePixels();
        width = w;
        height = h;
        AllocatePixelArray();
    }
}

void MemoryImage::SetPixelsFromYUV(int w, int h, const uint8_t* Y, int yStride, const uint8_t* U, int uStride,
                                   const uint8_t* V, int vStride)
{
    YUVResize(w, h);
    uint32_t* p = m_pixels.get();
    for (int r = 0; r < height; ++r) {
        uint32_t* row = p + size_t(r) * size_t(width);
        for (int k = 0; 2 * k + 1 < width; ++k) {
            const int u = int(U[k]) - 128;
            const int v = int(V[k]) - 128;
            row[2 * k] = 0xFF000000u | YuvToRgb(Y[2 * k], u, v);
            row[2 * k + 1] = 0xFF000000u | YuvToRgb(Y[2 * k + 1], u, v);
        }
        if (width & 1)
            row[width - 1] = 0; // no chroma pair for the last column
        Y += yStride;
        // Each chroma sample covers two columns and two rows, so U and V move on only after odd
        // rows: rows 0 and 1 both read chroma row 0.
        if (r & 1) {
            U += uStride;
            V += vStride;
        }
    }
    WriteGuard();
    OnPixelsChanged();
}

void MemoryImage::SetPixelsFromYUVWithAlpha(int w, int h, const uint8_t* Y, int yStride, const uint8_t* U,
                                            int uStride, const uint8_t* V, int vStride)
{
    YUVResize(w, h);
    uint32_t* p = m_pixels.get();
    // Stretches the middle of the range and flattens its ends: 39 gives 0, 40 gives 51, 100 gives
    // 128, 199 gives 254 and 200 gives 255, so noise near black or white leaves no haze.
    auto alphaOf = [](int a) -> uint32_t {
        if (a <= 39)
            return 0;
        if (a >= 200)
            return 255;
        return uint32_t(a * 128 / 100);
    };
    for (int r = 0; r < height; ++r) {
        uint32_t* row = p + size_t(r) * size_t(width);
        // The alpha plane lies to the right of the picture in the same luma rows, so a row of Y
        // has to hold at least twice the width.
        const uint8_t* alphaRow = Y + width;
        for (int k = 0; 2 * k + 1 < width; ++k) {
            const int u = int(U[k]) - 128;
            const int v = int(V[k]) - 128;
            row[2 * k] = (alphaOf(alphaRow[2 * k]) << 24) | YuvToRgb(Y[2 * k], u, v);
            row[2 * k + 1] = (alphaOf(alphaRow[2 * k + 1]) << 24) | YuvToRgb(Y[2 * k + 1], u, v);
        }
        if (width & 1)
            row[width - 1] = 0;
        Y += yStride;
        if (r & 1) {
            U += uStride;
            V += vStride;
        }
    }
    WriteGuard();
    OnPixelsChanged();
}

void MemoryImage::SetPixelsFromYUVKeyed(int w, int h, const uint8_t* Y, int yStride, const uint8_t* U, int uStride,
                                        const uint8_t* V, int vStride, ChromaKey& key)
{
    // Fills the derived values read below, so changes to the key's colour, tolerance or gain take
    // effect with the next frame.
    key.Prepare();
    YUVResize(w, h);
    hasTransparency = true;
    uint32_t* p = m_pixels.get();
    const size_t count = size_t(width) * size_t(height);
    if (width & 1) {
        // An odd width has no whole chroma pairs: leave a defined, empty picture.
        std::memset(p, 0, count * sizeof(uint32_t));
        WriteGuard();
        OnPixelsChanged();
        return;
    }
    const int Kb = key.kb, Kr = key.kr, S = key.slope, T = key.inverseSlope, L = key.lumaFactor,
              G = key.gainFactor;
    for (int r = 0; r < height; ++r) {
        uint32_t* row = p + size_t(r) * size_t(width);
        for (int k = 0; 2 * k + 1 < width; ++k) {
            const int u = int(U[k]) - 128;
            const int v = int(V[k]) - 128;
            const int y0 = Y[2 * k], y1 = Y[2 * k + 1];
            // Turns the chroma into the key's own axes: x is the part along the key's hue, z the
            // part across it.
            const int x = (Kb * u + Kr * v) >> 7;
            const int z = (Kb * v - Kr * u) >> 7;
            // Outside the wedge around the key's hue the pixel is kept opaque, as is any with
            // negative x, on the opposite side. Grey, with x and z both 0, passes on but has no
            // key share and comes out opaque and unchanged too.
            if (((S * x) >> 8) < std::abs(z)) {
                row[2 * k] = 0xFF000000u | YuvToRgb(y0, u, v);
                row[2 * k + 1] = 0xFF000000u | YuvToRgb(y1, u, v);
                continue;
            }
            // m is where the wedge's edge lies for this z, so xp is how far the pixel reaches
            // inside: its share of key colour.
            const int m = std::abs((z * T) >> 8);
            const int xp = std::max(x - m, 0);
            const int t = xp * G;
            // Taking these out here keeps the alpha below at 1 or more. With gain 1 a share of 50
            // gives t = 29400 and an alpha of 141.
            if (t >= 0xFF00) {
                row[2 * k] = 0;
                row[2 * k + 1] = 0;
                continue;
            }
            // Takes the key's brightness out of the pixel in proportion to its share, and the two
            // lines below turn (m, z) back to u and v. What remains is the colour at the wedge's
            // edge, without the key's tint.
            const int wl = (xp * L) >> 7;
            const int up = (m * Kb - z * Kr) >> 7;
            const int vp = (m * Kr + z * Kb) >> 7;
            const uint32_t alpha = uint32_t(255 - (t >> 8)) << 24;
            row[2 * k] = alpha | YuvToRgb(std::max(y0 - wl, 0), up, vp);
            row[2 * k + 1] = alpha | YuvToRgb(std::max(y1 - wl, 0), up, vp);
        }
        Y += yStride;
        if (r & 1) {
            U += uStride;
            V += vStride;
        }
    }
    WriteGuard();
    if (width >= 4 && height >= 4 && (height & 1) == 0) {
        // Holds the alphas of one row or column as they were before smoothing, so a pixel already
        // lowered does not feed into its neighbour. Sized for the longer side to serve both
        // passes.
        std::vector<uint8_t> before(size_t(std::max(width, height)));
        for (int r = 0; r < height; ++r) {
            uint32_t* row = p + size_t(r) * size_t(width);
            for (int x = 0; x < width; ++x)
                before[size_t(x)] = uint8_t(row[x] >> 24);
            for (int x = 1; x <= width - 2; ++x) {
                // About a third of the sum of three neighbours (85 / 256). Alpha is only ever
                // lowered, which draws the edge inwards: 255, 255, 0 gives 169 for the middle
                // pixel, while a clear pixel stays clear.
                const uint32_t s = (uint32_t(before[size_t(x - 1)] + before[size_t(x)] + before[size_t(x + 1)]) * 85) >> 8;
                if (s < (row[x] >> 24))
                    row[x] = (row[x] & 0xFFFFFF) | (s << 24);
            }
        }
        // The vertical pass works on the result of the horizontal one; the first and last rows are
        // left to the horizontal pass alone.
        for (int c = 0; c < width; ++c) {
            for (int y = 0; y < height; ++y)
                before[size_t(y)] = uint8_t(p[size_t(y) * size_t(width) + size_t(c)] >> 24);
            for (int y = 1; y <= height - 2; ++y) {
                uint32_t& px = p[size_t(y) * size_t(width) + size_t(c)];
                const uint32_t s = (uint32_t(before[size_t(y - 1)] + before[size_t(y)] + before[size_t(y + 1)]) * 85) >> 8;
                if (s < (px >> 24))
                    px = (px & 0xFFFFFF) | (s << 24);
            }
        }
        WriteGuard();
    }
    OnPixelsChanged();
}

void MemoryImage::Allocate(int w, int h)
{
    // Makes no array: only the size is recorded, and the first GetPixels creates the pixels,
    // cleared unless a texture supplies them.
    FreePixels();
    FreePalette(); // the indices would no longer match the new size
    hasTransparency = true;
    hasPartialAlpha = true;
    width = std::max(w, 0);
    height = std::max(h, 0);
    OnPixelsChanged();
}

// --- palette ----------------------------------------------------------------------------

bool MemoryImage::ConvertToPalette()
{
    // Runs while there is no table yet: unused table entries are 0, and an analysis of the table
    // would count them as transparent.
    AnalyseAlpha();
    if (m_colorTable)
        return true;
    const uint32_t* p = GetPixels();
    if (!p)
        return false;
    const size_t count = size_t(width) * size_t(height);
    auto indices = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(count, 1));
    auto table = std::make_unique<uint32_t[]>(256);
    // Colours are kept sorted for the binary search, with sortedIndex giving each one's place in
    // the table, which follows first appearance. Pixels 9, 4, 9 give the table 9, 4, the indices
    // 0, 1, 0, and sorted values 4, 9 with places 1, 0.
    uint32_t sortedValues[256];
    uint8_t sortedIndex[256];
    int known = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t value = p[i];
        const uint32_t* pos = std::lower_bound(sortedValues, sortedValues + known, value);
        const int at = int(pos - sortedValues);
        if (at < known && sortedValues[at] == value) {
            indices[i] = sortedIndex[at];
            continue;
        }
        if (known == 256) {
            // A 257th colour ends the attempt, and CommitPixels will not try again. The pixels are
            // untouched, as the results so far are in locals.
            palettiseWanted = false;
            return false;
        }
        std::memmove(sortedValues + at + 1, sortedValues + at, size_t(known - at) * sizeof(uint32_t));
        std::memmove(sortedIndex + at + 1, sortedIndex + at, size_t(known - at));
        sortedValues[at] = value;
        sortedIndex[at] = uint8_t(known);
        table[size_t(known)] = value;
        indices[i] = uint8_t(known);
        ++known;
    }
    m_indices = std::move(indices);
    m_colorTable = std::move(table);
    FreePixels();
    // These were one word per pixel; a palettised image needs them rebuilt as 256 table entries.
    // Run lengths stay valid, since no pixel changed its value.
    FreeDisplayFormatPixels();
    palettiseWanted = true;
    return true;
}

} // namespace Fw
