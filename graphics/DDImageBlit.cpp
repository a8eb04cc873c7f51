// Blits onto the display image's surface: dispatch between the 3D renderer, DirectDraw
// Blt, the memory pixels and the software loops, and the run-length, straight-colour and
// nearest-neighbour loops themselves.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/D3DInterface.h"
#include "graphics/DDImage.h"
#include "graphics/DDImageBlitPixels.h"
#include "graphics/DDInterface.h"
#include "platform/ddraw/DirectDrawSurface.h"

namespace Fw {

using namespace platform;
using namespace blitpx;

namespace {

template <class Pix>
inline Pix* RowAt(uint8_t* base, int pitch, int y)
{
    return reinterpret_cast<Pix*>(base + ptrdiff_t(y) * ptrdiff_t(pitch));
}

// Cuts a source rect and its destination position to the source image and to the surface,
// so that no loop reads or writes outside either. Mirrored: the destination column of
// source column i is x + width - 1 - i.
bool ClipBlit(Rect& sr, int& x, int& y, int srcW, int srcH, int dstW, int dstH, bool mirrored)
{
    if (sr.width <= 0 || sr.height <= 0)
        return false;
    // Far-off positions would overflow the sums below; nothing of them is visible anyway.
    constexpr int kFar = 1 << 28;
    if (std::abs(sr.x) > kFar || std::abs(sr.y) > kFar || sr.width > kFar || sr.height > kFar ||
        std::abs(x) > kFar || std::abs(y) > kFar)
        return false;
    int l = std::max(0, -sr.x), r = std::max(0, sr.x + sr.width - srcW);
    int t = std::max(0, -sr.y), b = std::max(0, sr.y + sr.height - srcH);
    sr.x += l;
    sr.width -= l + r;
    sr.y += t;
    sr.height -= t + b;
    x += mirrored ? r : l;
    y += t;
    if (sr.width <= 0 || sr.height <= 0)
        return false;
    l = std::max(0, -x);
    r = std::max(0, x + sr.width - dstW);
    t = std::max(0, -y);
    b = std::max(0, y + sr.height - dstH);
    sr.x += mirrored ? r : l;
    sr.width -= l + r;
    sr.y += t;
    sr.height -= t + b;
    x += l;
    y += t;
    return sr.width > 0 && sr.height > 0;
}

// The source as the run-length loops read it.
struct RunSource {
    const uint8_t* idx;    // palette indices, or null
    const uint32_t* q;     // display-format words (per colour-table entry when palettised)
    const uint8_t* runs;   // run lengths, one per source pixel
    int width;
};

template <class Op, class Pix>
concept HasRows = requires(const Op& op, Pix* d, const uint32_t* q, int n) {
    op.OpaqueRow(d, q, n);
    op.BlendRow(d, q, n);
};

// Walks the rows of the source rect run by run; the run class is taken from the run's first
// pixel, so skipped runs cost nothing and opaque runs take the cheaper form.
template <class Pix, bool Pal, bool Mirror, class Op>
void RunWalk(const RunSource& s, const Rect& sr, uint8_t* base, int pitch, int x, int y, const Op& op)
{
    for (int row = 0; row < sr.height; row++) {
        size_t pos = size_t(sr.y + row) * size_t(s.width) + size_t(sr.x);
        Pix* d = RowAt<Pix>(base, pitch, y + row) + (Mirror ? x + sr.width - 1 : x);
        int remaining = sr.width;
        while (remaining > 0) {
            int n = std::min<int>(s.runs[pos], remaining);
            if (n < 1)
                n = 1;
            const uint32_t* q = s.q;
            auto word = [&](size_t i) { return Pal ? q[s.idx[i]] : q[i]; };
            const int kind = op.Classify(word(pos));
            if constexpr (!Pal && !Mirror && HasRows<Op, Pix>) {
                // Runs are capped at 255 pixels: the following runs of the same class go along.
                while (n < remaining && op.Classify(q[pos + size_t(n)]) == kind)
                    n = std::min(n + std::max<int>(s.runs[pos + size_t(n)], 1), remaining);
                if (kind == Whole)
                    op.OpaqueRow(d, q + pos, n);
                else if (kind == Each)
                    op.BlendRow(d, q + pos, n);
            } else if constexpr (!Pal && !Mirror) {
                // Source and surface never overlap; saying so lets the loop be vectorised.
                const uint32_t* __restrict in = q + pos;
                Pix* __restrict out = d;
                if (kind == Whole)
                    for (int i = 0; i < n; i++)
                        out[i] = Pix(op.Opaque(out[i], in[i]));
                else if (kind == Each)
                    for (int i = 0; i < n; i++)
                        out[i] = Pix(op.Blend(out[i], in[i]));
            } else if (kind == Whole) {
                for (int i = 0; i < n; i++) {
                    Pix& px = Mirror ? d[-i] : d[i];
                    px = Pix(op.Opaque(px, word(pos + size_t(i))));
                }
            } else if (kind == Each) {
                for (int i = 0; i < n; i++) {
                    Pix& px = Mirror ? d[-i] : d[i];
                    px = Pix(op.Blend(px, word(pos + size_t(i))));
                }
            }
            pos += size_t(n);
            d += Mirror ? -n : n;
            remaining -= n;
        }
    }
}

template <class Pix, class Op>
void RunWalkAny(bool mirrored, const RunSource& s, const Rect& sr, uint8_t* base, int pitch, int x, int y,
                const Op& op)
{
    if (s.idx) {
        if (mirrored)
            RunWalk<Pix, true, true>(s, sr, base, pitch, x, y, op);
        else
            RunWalk<Pix, true, false>(s, sr, base, pitch, x, y, op);
    } else {
        if (mirrored)
            RunWalk<Pix, false, true>(s, sr, base, pitch, x, y, op);
        else
            RunWalk<Pix, false, false>(s, sr, base, pitch, x, y, op);
    }
}

// Straight colour blended pixel by pixel (palette drawing): no run skipping.
template <class Pix, bool Pal, class Op>
void StraightWalk(const uint8_t* idx, const uint32_t* p, int srcW, const Rect& sr, uint8_t* base, int pitch, int x,
                  int y, const Op& op)
{
    for (int row = 0; row < sr.height; row++) {
        const size_t pos = size_t(sr.y + row) * size_t(srcW) + size_t(sr.x);
        Pix* d = RowAt<Pix>(base, pitch, y + row) + x;
        for (int i = 0; i < sr.width; i++) {
            const uint32_t v = Pal ? p[idx[pos + size_t(i)]] : p[pos + size_t(i)];
            d[i] = Pix(op.Blend(d[i], v));
        }
    }
}

template <class Pix, class Op>
void StraightWalkAny(const uint8_t* idx, const uint32_t* p, int srcW, const Rect& sr, uint8_t* base, int pitch,
                     int x, int y, const Op& op)
{
    if (idx)
        StraightWalk<Pix, true>(idx, p, srcW, sr, base, pitch, x, y, op);
    else
        StraightWalk<Pix, false>(idx, p, srcW, sr, base, pitch, x, y, op);
}

// One nearest-neighbour row loop: cols holds the source column of every destination column.
template <class Pix, bool Pal, bool Mirror, class Op>
void NearestWalk(const uint8_t* idx, const uint32_t* q, int srcW, const std::vector<int>& cols,
                 const std::vector<int>& rows, uint8_t* base, int pitch, const Rect& c, const Op& op)
{
    if constexpr (!Pal && !Mirror && requires(Pix* d, const uint32_t* q) { op.Row(d, q, 0); }) {
        // Gather the row's source words, then one row form over them.
        // An enlarged row repeats its source row: it is gathered once.
        std::vector<uint32_t> gathered(cols.size());
        int gatheredRow = -1;
        for (size_t r = 0; r < rows.size(); r++) {
            if (rows[r] != gatheredRow) {
                gatheredRow = rows[r];
                const uint32_t* line = q + size_t(rows[r]) * size_t(srcW);
                for (size_t i = 0; i < cols.size(); i++)
                    gathered[i] = line[cols[i]];
            }
            op.Row(RowAt<Pix>(base, pitch, c.y + int(r)) + c.x, gathered.data(), int(cols.size()));
        }
        return;
    }
    for (size_t r = 0; r < rows.size(); r++) {
        const size_t line = size_t(rows[r]) * size_t(srcW);
        Pix* d = RowAt<Pix>(base, pitch, c.y + int(r)) + (Mirror ? c.x + c.width - 1 : c.x);
        for (size_t i = 0; i < cols.size(); i++) {
            const size_t at = line + size_t(cols[i]);
            const uint32_t v = Pal ? q[idx[at]] : q[at];
            Pix& px = Mirror ? d[-ptrdiff_t(i)] : d[i];
            px = Pix(op.Pixel(px, v));
        }
    }
}

template <class Pix, class Op>
void NearestWalkAny(bool mirrored, const uint8_t* idx, const uint32_t* q, int srcW, const std::vector<int>& cols,
                    const std::vector<int>& rows, uint8_t* base, int pitch, const Rect& c, const Op& op)
{
    if (idx) {
        if (mirrored)
            NearestWalk<Pix, true, true>(idx, q, srcW, cols, rows, base, pitch, c, op);
        else
            NearestWalk<Pix, true, false>(idx, q, srcW, cols, rows, base, pitch, c, op);
    } else {
        if (mirrored)
            NearestWalk<Pix, false, true>(idx, q, srcW, cols, rows, base, pitch, c, op);
        else
            NearestWalk<Pix, false, false>(idx, q, srcW, cols, rows, base, pitch, c, op);
    }
}

// The plain copy: display-format words stored as they are; keyed sources skip their
// transparent pixels.
template <class Pix, bool Keyed>
void CopyWalk(const uint8_t* idx, const uint32_t* q, int srcW, const Rect& sr, uint8_t* base, int pitch, int x, int y)
{
    for (int row = 0; row < sr.height; row++) {
        const size_t pos = size_t(sr.y + row) * size_t(srcW) + size_t(sr.x);
        Pix* __restrict d = RowAt<Pix>(base, pitch, y + row) + x;
        if (idx) {
            const uint8_t* in = idx + pos;
            for (int i = 0; i < sr.width; i++) {
                const uint32_t v = q[in[i]];
                if (!Keyed || v >= 0x01000000)
                    d[i] = Pix(v);
            }
        } else if (!Keyed && sizeof(Pix) == 4) {
            std::memcpy(d, q + pos, size_t(sr.width) * 4);
        } else if constexpr (!Keyed && sizeof(Pix) == 2) {
            CopyLow16(d, q + pos, sr.width);
        } else {
            const uint32_t* __restrict in = q + pos;
            for (int i = 0; i < sr.width; i++) {
                const uint32_t v = in[i];
                if (!Keyed || v >= 0x01000000)
                    d[i] = Pix(v);
            }
        }
    }
}

// The source can give its display-format words: it holds them, is palettised, or has (or
// can read back) its pixels. A display image whose surface may not be locked has none.
bool Readable(MemoryImage& m)
{
    return m.DisplayFormatData() || (m.ColorTable() && m.PaletteIndices()) || m.GetPixels();
}

const uint8_t* IndicesOf(const MemoryImage& m)
{
    return m.ColorTable() && m.PaletteIndices() ? m.PaletteIndices() : nullptr;
}

// Source rows at most this wide are blended as whole rows (white onto 32 bits).
constexpr int kShortRow = 48;

// The run-length loops over a prepared source: the formula record chosen by the surface
// layout, the colour and the mode.
void RunOps(const DDSURFACEDESC2& lockDesc, const DisplayChannels& channels, const RunSource& s, const Rect& sr, int x,
            int y, const Color& color, bool additive, bool mirrored)
{
    const uint32_t bits = lockDesc.pixelFormat.rgbBitCount;
    const struct {
        uint32_t r, g, b;
    } pf{lockDesc.pixelFormat.rBitMask, lockDesc.pixelFormat.gBitMask,
                              lockDesc.pixelFormat.bBitMask};
    const bool white = color == Color::White;
    uint8_t* base = static_cast<uint8_t*>(lockDesc.surface);
    const int pitch = lockDesc.pitch;
    if (white && !additive && !mirrored && !s.idx && sr.width <= kShortRow &&
        (bits == 32 || pf.g == 0x07E0 || pf.g == 0x03E0)) {
        // A narrow source such as a glyph breaks into runs of a pixel or two; its rows cost
        // less whole, through forms that give each pixel the run loop's value for its class:
        // the nearest stretch's on 32 bits, and on 16 bits the blend, which gives alpha 255
        // the copy and alpha 0 the destination (whose display word is 0).
        const uint32_t* q = s.q + size_t(sr.y) * size_t(s.width) + size_t(sr.x);
        if (bits == 32) {
            NearestWhite32::Rect(RowAt<uint8_t>(base, pitch, y) + size_t(x) * 4, pitch, q, s.width, sr.width,
                                 sr.height);
            return;
        }
        for (int row = 0; row < sr.height; row++, q += s.width) {
            uint16_t* d = RowAt<uint16_t>(base, pitch, y + row) + x;
            if (pf.g == 0x07E0)
                WhitePacked<L565>{}.BlendRow(d, q, sr.width);
            else
                WhitePacked<L555>{}.BlendRow(d, q, sr.width);
        }
        return;
    }
    const Format fmt(channels, pf.r, pf.g, pf.b);
    const Tint t(color);
    auto go = [&](const auto& op) {
        if (bits == 16)
            RunWalkAny<uint16_t>(mirrored, s, sr, base, pitch, x, y, op);
        else
            RunWalkAny<uint32_t>(mirrored, s, sr, base, pitch, x, y, op);
    };
    const ColourMask colourMask{{pf.r, pf.g, pf.b}, {t.k[0], t.k[1], t.k[2]}, t.a};
    const bool is888 = bits == 32 && pf.r == 0x00FF0000 && pf.g == 0x0000FF00 && pf.b == 0x000000FF &&
                       channels.redSaturation.size() == 511 && channels.greenSaturation.size() == 511 &&
                       channels.blueSaturation.size() == 511;
    const DisplayChannels& ch = channels;
    const bool sameMasks = ch.redMask == pf.r && ch.greenMask == pf.g && ch.blueMask == pf.b;
    const bool is565 = bits == 16 && sameMasks && pf.r == 0xF800 && pf.g == 0x07E0 && pf.b == 0x001F;
    const bool is555 = bits == 16 && sameMasks && pf.r == 0x7C00 && pf.g == 0x03E0 && pf.b == 0x001F;
    if (additive) {
        const uint32_t kw[3] = {white ? 256 : t.k[0], white ? 256 : t.k[1], white ? 256 : t.k[2]};
        if (is888 && !mirrored && !s.idx) {
            // Whole rows: runs of sprites' soft edges are short, and a pixel with no colour
            // adds nothing (the row form keeps it as the run loop's skip does).
            const uint32_t* q = s.q + size_t(sr.y) * size_t(s.width) + size_t(sr.x);
            for (int row = 0; row < sr.height; row++, q += s.width)
                Add888Rows(RowAt<uint32_t>(base, pitch, y + row) + x, q, sr.width, kw[0], kw[1], kw[2], true);
        } else if (is565)
            go(AddPacked<L565>{{kw[0], kw[1], kw[2]}});
        else if (is555)
            go(AddPacked<L555>{{kw[0], kw[1], kw[2]}});
        else if (white && is888)
            go(AddWhite888{});
        else if (white)
            go(AddWhite{&fmt});
        else if (is888)
            go(AddColour888{{t.k[0], t.k[1], t.k[2]}});
        else
            go(AddColour{&fmt, {t.k[0], t.k[1], t.k[2]}});
    } else if (white) {
        if (bits == 32) {
            go(White32{});
        } else if (pf.g == 0x07E0) {
            go(WhitePacked<L565>{});
        } else if (pf.g == 0x03E0) {
            go(WhitePacked<L555>{});
        } else {
            go(WhiteMask16{{pf.r, pf.g, pf.b}});
        }
    } else if (t.Grey()) {
        if (bits == 32)
            go(Grey32{t.k[0], t.a});
        else if (pf.g == 0x07E0)
            go(GreyPacked<L565>{t.k[0], t.a});
        else if (pf.g == 0x03E0)
            go(GreyPacked<L555>{t.k[0], t.a});
        else
            go(colourMask);
    } else if (bits == 32 && pf.r == 0x00FF0000 && pf.g == 0x0000FF00 && pf.b == 0x000000FF) {
        go(Colour888{{t.k[0], t.k[1], t.k[2]}, t.a});
    } else if (bits == 16 && pf.r == 0xF800 && pf.g == 0x07E0 && pf.b == 0x001F) {
        go(ColourPacked<L565>(t.k[0], t.k[1], t.k[2], t.a));
    } else if (bits == 16 && pf.r == 0x7C00 && pf.g == 0x03E0 && pf.b == 0x001F) {
        go(ColourPacked<L555>(t.k[0], t.k[1], t.k[2], t.a));
    } else {
        go(colourMask);
    }
}

} // namespace

// ---- DirectDraw Blt ----

void DDImage::BltFrom(DDImage& src, int dl, int dt, int dr, int db, int sl, int st, int sr, int sb)
{
    Surface from = src.GetSurface();
    if (!surface || !from)
        return;
    src.AnalyseAlpha();
    RECT d{dl, dt, dr, db};
    RECT s{sl, st, sr, sb};
    DDBLTFX fx;
    fx.size = 100;
    const uint32_t flags = DDBLT_WAIT | (src.hasTransparency ? DDBLT_KEYSRC : 0u);
    // A locked surface is released around the Blt and locked again with the same record.
    const bool relock = lockCount > 0;
    if (relock)
        surface->Unlock(nullptr);
    surface->Blt(&d, from.get(), &s, flags, &fx);
    if (relock)
        surface->Lock(nullptr, lockDesc, DDLOCK_WAIT);
}

// ---- dispatch ----

void DDImage::BlitImage(Image& src, int x, int y, const Rect& srcRect, const Color& color, int drawMode)
{
    src.usedAsSource = true;
    AnalyseAlpha();
    if (Is3DTarget()) {
        auto* ds = dynamic_cast<DDImage*>(&src);
        if (ds && ds->surface && drawMode == 0 && color == Color::White && !ds->hasPartialAlpha) {
            Rect sr = srcRect;
            if (ClipBlit(sr, x, y, ds->width, ds->height, width, height, false))
                BltFrom(*ds, x, y, x + sr.width, y + sr.height, sr.x, sr.y, sr.x + sr.width, sr.y + sr.height);
        } else if (auto* m = dynamic_cast<MemoryImage*>(&src); m && display->renderer) {
            display->renderer->Blit(*m, float(x), float(y), srcRect, color, drawMode, false);
        }
        return;
    }
    const bool cursorArea = display && (this == display->savedAreaImage || this == display->compositionImage);
    if (hasPartialAlpha || hasTransparency || !display || (DisplayIn3D() && !cursorArea)) {
        MemoryImage::BlitImage(src, x, y, srcRect, color, drawMode);
        return;
    }
    if (drawMode == 0)
        BlitImageNormal(src, x, y, srcRect, color);
    else if (drawMode == 1)
        BlitImageAdditive(src, x, y, srcRect, color);
    else
        return;
    if (surface)
        DropMemoryCopies();
}

void DDImage::BlitImageFlipped(Image& src, int x, int y, const Rect& srcRect, const Color& color, int drawMode)
{
    src.usedAsSource = true;
    if (Is3DTarget()) {
        if (auto* m = dynamic_cast<MemoryImage*>(&src); m && display->renderer)
            display->renderer->BlitMirrored(srcRect, *m, float(x), float(y), color, drawMode);
        return;
    }
    if (drawMode != 0 && drawMode != 1)
        return;
    // Without a surface to draw on (no display, or a picture with partial alpha, which never
    // gets one) the mirrored picture is blended into the memory pixels instead.
    if (!noLock && (!display || (!surface && !CreateSurfaceFromPixels()))) {
        if (auto* m = dynamic_cast<MemoryImage*>(&src))
            MirroredInMemory(*m, x, y, srcRect, color, drawMode);
        return;
    }
    if (drawMode == 0)
        BlitImageFlippedNormal(src, x, y, srcRect, color);
    else
        BlitImageFlippedAdditive(src, x, y, srcRect, color);
    if (surface)
        DropMemoryCopies();
}

namespace {
// The pixels of a source rect (inside the source) mirrored left to right.
bool MirroredPixels(MemoryImage& src, const Rect& sr, std::vector<uint32_t>& out)
{
    const uint32_t* p = src.GetPixels();
    if (!p || sr.IsEmpty())
        return false;
    out.assign(size_t(sr.width) * size_t(sr.height), 0);
    for (int row = 0; row < sr.height; row++)
        for (int i = 0; i < sr.width; i++)
            out[size_t(row) * size_t(sr.width) + size_t(sr.width - 1 - i)] =
                p[size_t(sr.y + row) * size_t(src.width) + size_t(sr.x + i)];
    return true;
}
} // namespace

void DDImage::MirroredInMemory(MemoryImage& src, int x, int y, const Rect& srcRect, const Color& color, int drawMode)
{
    Rect sr = srcRect;
    // Only the source side is cut here; the memory blit clips the destination.
    const int l = std::max(0, -sr.x), r = std::max(0, sr.x + sr.width - src.width);
    const int t = std::max(0, -sr.y), b = std::max(0, sr.y + sr.height - src.height);
    sr = Rect(sr.x + l, sr.y + t, sr.width - l - r, sr.height - t - b);
    std::vector<uint32_t> mirrored;
    if (!MirroredPixels(src, sr, mirrored))
        return;
    MemoryImage temp(app);
    temp.SetPixels(mirrored.data(), sr.width, sr.height, true);
    MemoryImage::BlitImage(temp, x + r, y + t, Rect(0, 0, sr.width, sr.height), color, drawMode);
}

void DDImage::MirroredStretchInMemory(MemoryImage& src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                      const Color& color, int drawMode, bool fastStretch)
{
    // A source rect reaching outside the source would change the scale when cut; it draws
    // nothing here.
    if (srcRect.x < 0 || srcRect.y < 0 || srcRect.x + srcRect.width > src.width ||
        srcRect.y + srcRect.height > src.height)
        return;
    std::vector<uint32_t> mirrored;
    if (!MirroredPixels(src, srcRect, mirrored))
        return;
    // Stretching the mirrored picture is the mirrored stretch of the picture.
    MemoryImage temp(app);
    temp.SetPixels(mirrored.data(), srcRect.width, srcRect.height, true);
    MemoryImage::BlitImageStretched(temp, destRect, Rect(0, 0, srcRect.width, srcRect.height), clip, color, drawMode,
                                    fastStretch);
}

void DDImage::BlitImageF(Image& src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                         int drawMode)
{
    src.usedAsSource = true;
    if (Is3DTarget()) {
        auto* m = dynamic_cast<MemoryImage*>(&src);
        if (!m || !display->renderer)
            return;
        const RectDouble placed(x, y, srcRect.width, srcRect.height);
        const RectDouble inside = RectDouble::Intersection(placed, RectDouble(clip.x, clip.y, clip.width, clip.height));
        if (inside.width == placed.width && inside.height == placed.height)
            display->renderer->Blit(*m, x, y, srcRect, color, drawMode, true);
        else if (inside.width != 0 && inside.height != 0)
            display->renderer->BlitF(*m, x, y, srcRect, clip, color, drawMode);
        return;
    }
    BlitImageRotated(src, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

// ---- the four software loops ----

void DDImage::RunLengthBlit(MemoryImage& m, int x, int y, const Rect& srcRect, const Color& color, bool additive,
                            bool mirrored)
{
    const uint32_t bits = lockDesc.pixelFormat.rgbBitCount;
    Rect sr = srcRect;
    if ((bits != 16 && bits != 32) || !display ||
        !ClipBlit(sr, x, y, m.width, m.height, int(lockDesc.width), int(lockDesc.height), mirrored))
        return;
    if (!Readable(m))
        return;
    RunSource s;
    s.runs = additive ? m.GetAdditiveRunLengths(display->channels) : m.GetAlphaRunLengths();
    s.q = m.GetDisplayFormatPixels(display->channels);
    s.idx = IndicesOf(m);
    s.width = m.width;
    if (!s.runs || !s.q)
        return;
    RunOps(lockDesc, display->channels, s, sr, x, y, color, additive, mirrored);
}

void DDImage::PaletteDrawBlit(MemoryImage& m, int x, int y, const Rect& srcRect)
{
    const uint32_t bits = lockDesc.pixelFormat.rgbBitCount;
    Rect sr = srcRect;
    if ((bits != 16 && bits != 32) ||
        !ClipBlit(sr, x, y, m.width, m.height, int(lockDesc.width), int(lockDesc.height), false))
        return;
    const uint8_t* idx = IndicesOf(m);
    const uint32_t* p = idx ? m.ColorTable() : m.GetPixels();
    if (!p)
        return;
    const uint32_t rm = lockDesc.pixelFormat.rBitMask, gm = lockDesc.pixelFormat.gBitMask,
                   bm = lockDesc.pixelFormat.bBitMask;
    const bool standard = display ? display->channels.standardOrder : true;
    uint8_t* base = static_cast<uint8_t*>(lockDesc.surface);
    const int pitch = lockDesc.pitch;
    if (bits == 16) {
        if (standard && gm == 0x07E0)
            StraightWalkAny<uint16_t>(idx, p, m.width, sr, base, pitch, x, y, StraightPacked<L565>{});
        else if (standard && gm == 0x03E0)
            StraightWalkAny<uint16_t>(idx, p, m.width, sr, base, pitch, x, y, StraightPacked<L555>{});
        else
            StraightWalkAny<uint16_t>(idx, p, m.width, sr, base, pitch, x, y, StraightMask16{{rm, gm, bm}});
    } else if (standard) {
        StraightWalkAny<uint32_t>(idx, p, m.width, sr, base, pitch, x, y, Straight32{});
    } else {
        StraightWalkAny<uint32_t>(idx, p, m.width, sr, base, pitch, x, y, StraightMask32{{rm, gm, bm}});
    }
}

void DDImage::PlainCopyBlit(MemoryImage& m, int x, int y, const Rect& srcRect)
{
    const uint32_t bits = lockDesc.pixelFormat.rgbBitCount;
    Rect sr = srcRect;
    if ((bits != 16 && bits != 32) || !display ||
        !ClipBlit(sr, x, y, m.width, m.height, int(lockDesc.width), int(lockDesc.height), false))
        return;
    if (!Readable(m))
        return;
    const uint32_t* q = m.GetDisplayFormatPixels(display->channels);
    const uint8_t* idx = IndicesOf(m);
    if (!q)
        return;
    uint8_t* base = static_cast<uint8_t*>(lockDesc.surface);
    const bool keyed = m.hasTransparency;
    if (bits == 16) {
        if (keyed)
            CopyWalk<uint16_t, true>(idx, q, m.width, sr, base, lockDesc.pitch, x, y);
        else
            CopyWalk<uint16_t, false>(idx, q, m.width, sr, base, lockDesc.pitch, x, y);
    } else if (keyed) {
        CopyWalk<uint32_t, true>(idx, q, m.width, sr, base, lockDesc.pitch, x, y);
    } else {
        CopyWalk<uint32_t, false>(idx, q, m.width, sr, base, lockDesc.pitch, x, y);
    }
}

void DDImage::BlitImageNormal(Image& src, int x, int y, const Rect& srcRect, const Color& color)
{
    src.usedAsSource = true;
    auto* m = dynamic_cast<MemoryImage*>(&src);
    if (!m)
        return;
    m->AnalyseAlpha();
    const bool white = color == Color::White;
    auto* ds = dynamic_cast<DDImage*>(m);
    const bool srcSurface = ds && ds->surface;

    if (m->paletteDrawing && !srcSurface && !noLock && white) {
        if (!LockSurface())
            return;
        PaletteDrawBlit(*m, x, y, srcRect);
        UnlockSurface();
        return;
    }
    if (m->hasPartialAlpha || !white) {
        if (noLock || !LockSurface())
            return;
        RunLengthBlit(*m, x, y, srcRect, color, false, false);
        UnlockSurface();
        return;
    }
    if (srcSurface && !(!videoMemory && ds->videoMemory)) {
        if (!surface && !CreateSurfaceFromPixels())
            return;
        Rect sr = srcRect;
        if (ClipBlit(sr, x, y, ds->width, ds->height, width, height, false))
            BltFrom(*ds, x, y, x + sr.width, y + sr.height, sr.x, sr.y, sr.x + sr.width, sr.y + sr.height);
        return;
    }
    if (noLock || !LockSurface())
        return;
    PlainCopyBlit(*m, x, y, srcRect);
    UnlockSurface();
}

void DDImage::BlitImageAdditive(Image& src, int x, int y, const Rect& srcRect, const Color& color)
{
    src.usedAsSource = true;
    if (noLock)
        return;
    auto* m = dynamic_cast<MemoryImage*>(&src);
    if (!m || !LockSurface())
        return;
    m->AnalyseAlpha();
    RunLengthBlit(*m, x, y, srcRect, color, true, false);
    UnlockSurface();
}

void DDImage::BlitImageFlippedNormal(Image& src, int x, int y, const Rect& srcRect, const Color& color)
{
    src.usedAsSource = true;
    auto* m = dynamic_cast<MemoryImage*>(&src);
    if (!m)
        return;
    m->AnalyseAlpha();
    if (noLock || !LockSurface())
        return;
    RunLengthBlit(*m, x, y, srcRect, color, false, true);
    UnlockSurface();
}

void DDImage::BlitImageFlippedAdditive(Image& src, int x, int y, const Rect& srcRect, const Color& color)
{
    src.usedAsSource = true;
    if (noLock)
        return;
    auto* m = dynamic_cast<MemoryImage*>(&src);
    if (!m || !LockSurface())
        return;
    m->AnalyseAlpha();
    RunLengthBlit(*m, x, y, srcRect, color, true, true);
    UnlockSurface();
}

// ---- stretching ----

void DDImage::NearestStretch(MemoryImage& m, const Rect& c, const RectDouble& area, const Color& color, int drawMode,
                             bool mirrored)
{
    const uint32_t bits = lockDesc.pixelFormat.rgbBitCount;
    if ((bits != 16 && bits != 32) || !display || m.width <= 0 || m.height <= 0)
        return;
    const Rect inside = Rect::Intersection(c, Rect(0, 0, int(lockDesc.width), int(lockDesc.height)));
    if (inside.IsEmpty() || inside.width != c.width || inside.height != c.height || !Readable(m))
        return;
    const uint32_t* q = m.GetDisplayFormatPixels(display->channels);
    const uint8_t* idx = IndicesOf(m);
    if (!q)
        return;
    // 16.16 steps across the whole source image; a column or row that would fall outside
    // the source (a source rect reaching past it) is held at its edge.
    const int du = int(area.width * 65536 / c.width), dv = int(area.height * 65536 / c.height);
    std::vector<int> cols(size_t(c.width)), rows(size_t(c.height));
    uint32_t u = uint32_t(int(area.x * 65536));
    for (auto& col : cols) {
        col = std::clamp(int32_t(u) >> 16, 0, m.width - 1);
        u += uint32_t(du);
    }
    uint32_t v = uint32_t(int(area.y * 65536));
    for (auto& row : rows) {
        row = std::clamp(int32_t(v) >> 16, 0, m.height - 1);
        v += uint32_t(dv);
    }
    const uint32_t rm = lockDesc.pixelFormat.rBitMask, gm = lockDesc.pixelFormat.gBitMask,
                   bm = lockDesc.pixelFormat.bBitMask;
    const Format fmt(display->channels, rm, gm, bm);
    const Tint t(color);
    const bool white = color == Color::White;
    uint8_t* base = static_cast<uint8_t*>(lockDesc.surface);
    auto go = [&](const auto& op) {
        if (bits == 16)
            NearestWalkAny<uint16_t>(mirrored, idx, q, m.width, cols, rows, base, lockDesc.pitch, c, op);
        else
            NearestWalkAny<uint32_t>(mirrored, idx, q, m.width, cols, rows, base, lockDesc.pitch, c, op);
    };
    if (drawMode == 0) {
        if (white && bits == 32 && rm == 0x00FF0000 && gm == 0x0000FF00 && bm == 0x000000FF)
            go(NearestWhite32{});
        else if (white && bits == 16 && rm == 0xF800 && gm == 0x07E0 && bm == 0x001F)
            go(NearestWhitePacked<L565>{});
        else if (white && bits == 16 && rm == 0x7C00 && gm == 0x03E0 && bm == 0x001F)
            go(NearestWhitePacked<L555>{});
        else if (white)
            go(NearestWhite{{rm, gm, bm}});
        else
            go(NearestColour{{rm, gm, bm}, {t.k[0], t.k[1], t.k[2]}, t.a});
    } else if (white) {
        go(NearestAdd<AddWhite>{AddWhite{&fmt}});
    } else {
        go(NearestAdd<AddColour>{AddColour{&fmt, {t.k[0], t.k[1], t.k[2]}}});
    }
}

void DDImage::BlitImageStretched(Image& src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                 const Color& color, int drawMode, bool fastStretch)
{
    src.usedAsSource = true;
    AnalyseAlpha();
    if (Is3DTarget()) {
        if (auto* m = dynamic_cast<MemoryImage*>(&src); m && display->renderer)
            display->renderer->BlitStretched(destRect, *m, srcRect, clip, color, drawMode, fastStretch, false);
        return;
    }
    // The clip is held to the image so that the loops stay inside the surface.
    const Rect bounded = Rect::Intersection(clip, Rect(0, 0, width, height));
    Rect c;
    RectDouble area;
    if (!StretchMapping(destRect, srcRect, bounded, c, area))
        return;
    auto* m = dynamic_cast<MemoryImage*>(&src);
    if (fastStretch) {
        auto* ds = dynamic_cast<DDImage*>(&src);
        if (ds && display && color == Color::White && drawMode == 0 && (ds->AnalyseAlpha(), !ds->hasPartialAlpha) &&
            ds->GetSurface()) {
            if (!surface && !CreateSurfaceFromPixels())
                return;
            BltFrom(*ds, c.x, c.y, c.x + c.width, c.y + c.height, int(area.x), int(area.y), int(area.x + area.width),
                    int(area.y + area.height));
            DropMemoryCopies();
            return;
        }
        if (!m || !display)
            return;
        m->AnalyseAlpha();
        if (!LockSurface())
            return;
        NearestStretch(*m, c, area, color, drawMode, false);
        UnlockSurface();
        if (surface)
            DropMemoryCopies();
        return;
    }
    if (hasPartialAlpha || hasTransparency || DisplayIn3D() || !display) {
        MemoryImage::BlitImageStretched(src, destRect, srcRect, clip, color, drawMode, false);
        return;
    }
    if (!m)
        return;
    SmoothStretchBlit(*m, c, area, color, drawMode);
    if (surface)
        DropMemoryCopies();
}

// The filtered stretch is the stretched picture on transparent black blitted onto the
// surface. Every loop a blit of that picture can take gives each pixel the run loop's value
// for its class, so the picture's rows go through the run loops one at a time as they come
// out of the stretch, without a whole picture, its display-format copy or run tables.
void DDImage::SmoothStretchBlit(MemoryImage& m, const Rect& c, const RectDouble& area, const Color& color,
                                int drawMode)
{
    if (drawMode != 0 && drawMode != 1)
        return;
    if (noLock || !LockSurface())
        return;
    const uint32_t bits = lockDesc.pixelFormat.rgbBitCount;
    if ((bits == 16 || bits == 32) && display) {
        const bool additive = drawMode == 1;
        const DisplayChannels& channels = display->channels;
        uint8_t* base = static_cast<uint8_t*>(lockDesc.surface);
        const int pitch = lockDesc.pitch;
        if (bits == 32 && !additive && color == Color::White) {
            // Every pixel of a white blit onto 32 bits takes the value of its class in the
            // nearest stretch's row form (see RunOps), so whole rows are blended as they come.
            MemoryImage::StretchSmoothOntoWhite32(m, area, c.width, c.height, channels, base, pitch, c.x, c.y,
                                                  int(lockDesc.width), int(lockDesc.height));
        } else if (bits == 16 && !additive && color == Color::White &&
                   (lockDesc.pixelFormat.gBitMask == 0x07E0 || lockDesc.pixelFormat.gBitMask == 0x03E0)) {
            // On 16 bits the white blend form gives every class its run loop value (see RunOps).
            const bool is565 = lockDesc.pixelFormat.gBitMask == 0x07E0;
            const int x0 = std::max(c.x, 0), x1 = std::min(c.x + c.width, int(lockDesc.width));
            MemoryImage::StretchSmoothDisplayRows(m, area, c.width, c.height, channels, [&](int i, const uint32_t* row) {
                const int y = c.y + i;
                if (x1 <= x0 || y < 0 || y >= int(lockDesc.height))
                    return;
                uint16_t* d = RowAt<uint16_t>(base, pitch, y) + x0;
                if (is565)
                    WhitePacked<L565>{}.BlendRow(d, row + (x0 - c.x), x1 - x0);
                else
                    WhitePacked<L555>{}.BlendRow(d, row + (x0 - c.x), x1 - x0);
            });
        } else {
            std::vector<uint8_t> runs(size_t(c.width));
            MemoryImage::StretchSmoothDisplayRows(m, area, c.width, c.height, channels, [&](int i, const uint32_t* words) {
                // Run lengths of the row, as the source's run table would hold them.
                int count = 0, prev = -1;
                for (int j = c.width - 1; j >= 0; --j) {
                    const uint32_t w = words[size_t(j)];
                    const int cls =
                        additive ? ((w & 0xFFFFFF) == 0 ? 0 : 1) : (w >> 24 == 0 ? 0 : w >> 24 == 255 ? 1 : 2);
                    count = cls == prev ? count + 1 : 1;
                    prev = cls;
                    runs[size_t(j)] = uint8_t(std::min(count, 255));
                }
                Rect sr(0, 0, c.width, 1);
                int x = c.x, y = c.y + i;
                if (!ClipBlit(sr, x, y, c.width, 1, int(lockDesc.width), int(lockDesc.height), false))
                    return;
                const RunSource s{nullptr, words, runs.data(), c.width};
                RunOps(lockDesc, channels, s, sr, x, y, color, additive, false);
            });
        }
    }
    UnlockSurface();
}

void DDImage::BlitImageStretchedFlipped(Image& src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                        const Color& color, int drawMode, bool fastStretch)
{
    src.usedAsSource = true;
    AnalyseAlpha();
    if (Is3DTarget()) {
        if (auto* m = dynamic_cast<MemoryImage*>(&src); m && display->renderer)
            display->renderer->BlitStretched(destRect, *m, srcRect, clip, color, drawMode, fastStretch, true);
        return;
    }
    auto* m = dynamic_cast<MemoryImage*>(&src);
    // Without a surface to draw on (no display, or a picture with partial alpha) the mirrored
    // stretch goes into the memory pixels instead.
    if (m && (!display || (!surface && !CreateSurfaceFromPixels()))) {
        MirroredStretchInMemory(*m, destRect, srcRect, clip, color, drawMode, fastStretch);
        return;
    }
    const Rect bounded = Rect::Intersection(clip, Rect(0, 0, width, height));
    Rect c;
    RectDouble area;
    if (!StretchMappingMirrored(destRect, srcRect, bounded, c, area))
        return;
    if (m && display) {
        m->AnalyseAlpha();
        if (!LockSurface())
            return;
        NearestStretch(*m, c, area, color, drawMode, true);
        UnlockSurface();
    }
    if (surface)
        DropMemoryCopies();
}

} // namespace Fw
