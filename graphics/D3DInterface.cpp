/*
 * Draws images, lines and filled shapes through a Direct3D 7 device onto a DirectDraw surface.
 * Init creates the device and records which textures it can take. After that a drawing call opens
 * the scene if needed, brings the image's textures up to date, sets blending and filtering, and
 * submits vertices already in screen coordinates. An image too large for one texture is split into
 * pieces, so it is drawn part by part, with clipping done here on the vertices. Each textured
 * image holds its own texture set, and texturedImages remembers those images so that Cleanup can
 * release the textures before the device.
 */
#include "graphics/D3DInterface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/GraphicsServices.h"
#include "base/Utils.h"
#include "graphics/D3DTextureFormat.h"
#include "graphics/DDInterface.h"
#include "graphics/ImageTextureSet.h"
#include "graphics/MemoryImage.h"
#include "platform/d3d/Direct3D.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/DirectDrawPalette.h"
#include "platform/ddraw/DirectDrawSurface.h"
#include "platform/Registry.h"

namespace Fw {

using namespace platform;

// One text shared by the whole program and created at first use. Init and EndScene clear it, so it
// holds the latest failure since then.
std::string& D3DLastErrorText()
{
    static std::string text;
    return text;
}

namespace {

constexpr uint32_t kFvf = D3DFVF_TLVERTEX;

// Builds a vertex in screen coordinates; z and the other fields not set here keep RenderVertex's
// defaults.
RenderVertex Vertex(float x, float y, uint32_t diffuse, float u = 0, float v = 0)
{
    RenderVertex r;
    r.x = x;
    r.y = y;
    r.diffuse = diffuse;
    r.u = u;
    r.v = v;
    return r;
}

// Lets the clipper treat positions and texture coordinates alike: 0 to 2 pick x, y and z, 3 picks
// u, and other numbers pick v.
float& Coord(RenderVertex& v, int c)
{
    switch (c) {
    case 0: return v.x;
    case 1: return v.y;
    case 2: return v.z;
    case 3: return v.u;
    default: return v.v;
    }
}

float Coord(const RenderVertex& v, int c) { return Coord(const_cast<RenderVertex&>(v), c); }

// Finds where the edge from p to c crosses value. ClipPolygon calls this only for ends on opposite
// sides of the border, so the divisor is not zero. An edge from x = -10 to x = 30 with value 0
// gives t = 0.25, and a u running from 0 to 1 becomes 0.25 there. Fields not interpolated here are
// taken from p.
RenderVertex Intersect(const RenderVertex& p, const RenderVertex& c, int coordinate, float value)
{
    const float t = (value - Coord(p, coordinate)) / (Coord(c, coordinate) - Coord(p, coordinate));
    RenderVertex r = p;
    r.x = p.x + (c.x - p.x) * t;
    r.y = p.y + (c.y - p.y) * t;
    r.u = p.u + (c.u - p.u) * t;
    r.v = p.v + (c.v - p.v) * t;
    if (p.diffuse != c.diffuse) {
        uint32_t out = 0;
        // Each 8-bit component is blended on its own, because arithmetic on the packed word would
        // carry from one component into the next.
        for (int shift = 0; shift < 32; shift += 8) {
            const float a = float((p.diffuse >> shift) & 0xFF), b = float((c.diffuse >> shift) & 0xFF);
            out |= (uint32_t(int(a + (b - a) * t)) & 0xFF) << shift;
        }
        r.diffuse = out;
    }
    return r;
}

// Walks the source rect piece part by piece part, rows of pieces outer: fn(texture, offset
// x, offset y from the rect's corner, width, height, left u, top v, right u, bottom v).
template <class Fn>
void ForEachPiecePart(const ImageTextureSet& set, const Rect& src, Fn&& fn)
{
    int oy = 0;
    for (int sy = src.y; sy < src.y + src.height;) {
        int ox = 0;
        int rowHeight = 0;
        for (int sx = src.x; sx < src.x + src.width;) {
            // GetPiece receives the size still to cover and cuts it to what one piece holds. With
            // pieces 256 wide, a source starting at x = 200 and 100 wide yields a part 56 wide at
            // ox 0, then one 44 wide at ox 56.
            int w = src.x + src.width - sx, h = src.y + src.height - sy;
            float l, t, r, b;
            DirectDrawSurface* tex = set.GetPiece(sx, sy, w, h, l, t, r, b);
            // A part without size would not advance the walk and the loops would never end, so the
            // whole walk stops.
            if (w <= 0 || h <= 0)
                return;
            fn(tex ? tex->shared_from_this() : std::shared_ptr<DirectDrawSurface>(), ox, oy, w, h, l, t, r, b);
            sx += w;
            ox += w;
            // The parts of a row share the same sy, so the height of the last one serves for the
            // whole row.
            rowHeight = h;
        }
        sy += rowHeight;
        oy += rowHeight;
    }
}

} // namespace

D3DInterface::D3DInterface()
{
    // These limits stand until InitDevice has read the device's own.
    TextureSettings().minWidth = TextureSettings().minHeight = 64;
    TextureSettings().maxWidth = TextureSettings().maxHeight = 64;
}

D3DInterface::~D3DInterface() { Cleanup(); }

// Returns true on failure, so a caller bails out when the call yields true. A success leaves the
// stored text as it was.
bool D3DInterface::CheckD3DResult(const char* message, HRESULT result)
{
    if (!Failed(result))
        return false;
    D3DLastErrorText() = std::string(message) + ": " + DDInterface::GetDirectXErrorName(result);
    GraphicsServices& services = GetGraphicsServices();
    if (AppBase* app = services.GlobalApplication())
        services.WriteRegistryText(app, "Test3D\\RuntimeError", D3DLastErrorText());
    return true;
}

bool D3DInterface::Init(DDInterface& display)
{
    return Init(display.directDraw7 ? display.directDraw7 : display.directDraw, display.window, display.drawSurface,
                &DDInterface::Mutex());
}

bool D3DInterface::Init(std::shared_ptr<DirectDraw> ddraw, DDWindow window, std::shared_ptr<DirectDrawSurface> draw,
                        std::recursive_mutex* displayLock)
{
    D3DLastErrorText().clear();
    m_ddraw = std::move(ddraw);
    m_window = window;
    // With no lock from the caller the object's own mutex is used, so code after Init can lock
    // m_displayLock without testing it.
    m_displayLock = displayLock ? displayLock : &m_ownLock;
    m_drawSurface = std::move(draw);
    if (!m_drawSurface || !m_ddraw) {
        CheckD3DResult("Query DrawSurface", E_NOINTERFACE);
        return false;
    }
    width = m_drawSurface->Width();
    height = m_drawSurface->Height();
    DebugOut("D3D draw surface is %4lu x %4lu\n", (unsigned long)width, (unsigned long)height);
    return InitDevice();
}

// Each step needs the one before: the interface makes the device, and the device reports the caps
// that set the texture limits. A false return leaves the reason in D3DLastErrorText.
bool D3DInterface::InitDevice()
{
    if (CheckD3DResult("QueryInterface IID_IDirect3D7", QueryDirect3D7(*m_ddraw, m_d3d)))
        return false;
    if (CheckD3DResult("CreateDevice IID_IDirect3DHALDevice",
                       m_d3d->CreateDevice(IID_IDirect3DHALDevice, m_drawSurface, m_device)))
        return false;
    D3DDEVICEDESC7 caps;
    if (CheckD3DResult("", m_device->GetCaps(caps)))
        return false;
    D3DTextureSettings& s = TextureSettings();
    // A device that reports no maximum width gets square 64 by 64 textures. Otherwise sizes are
    // capped at 1024, the minimum sizes are at least 1, and an aspect ratio of 0 is taken as no
    // practical limit.
    if (caps.maxTextureWidth == 0) {
        s.minWidth = s.minHeight = s.maxWidth = s.maxHeight = 64;
        s.maxAspect = 1;
    } else {
        s.maxWidth = int(std::min<uint32_t>(caps.maxTextureWidth, 1024));
        s.maxHeight = int(std::min<uint32_t>(caps.maxTextureHeight, 1024));
        s.minWidth = std::max(int(std::min<uint32_t>(caps.minTextureWidth, 1024)), 1);
        s.minHeight = std::max(int(std::min<uint32_t>(caps.minTextureHeight, 1024)), 1);
        s.maxAspect = caps.maxTextureAspectRatio ? int(std::min<uint32_t>(caps.maxTextureAspectRatio, 65536)) : 65536;
    }
    s.linearFiltering = false;
    s.formats = 0;
    m_device->EnumTextureFormats([&s](const DDPIXELFORMAT& f) {
        s.formats |= ClassifyTextureFormat(f);
        return true;
    });
    // CreateTextures puts alpha into the palette entries, so palette textures are ruled out when
    // the device cannot use alpha there.
    if (!(caps.triCaps.textureCaps & D3DPTEXTURECAPS_ALPHAPALETTE))
        s.formats &= ~kTexPalette8;
    m_viewport = D3DVIEWPORT7();
    m_viewport.width = uint32_t(width);
    m_viewport.height = uint32_t(height);
    m_device->SetViewport(m_viewport);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    return true;
}

// The drawing calls start here, so the first one opens the scene and later ones return early.
// False tells the caller to draw nothing: the application is minimized, there is no device, or the
// target or scene was refused.
bool D3DInterface::BeginScene()
{
    GraphicsServices& services = GetGraphicsServices();
    AppBase* app = services.GlobalApplication();
    if (app && services.Settings(app).minimized)
        return false;
    if (sceneBegun)
        return true;
    if (!m_device || Failed(m_device->SetRenderTarget(m_drawSurface, 0)))
        return false;
    if (Failed(m_device->BeginScene()))
        return false;
    // Vertices arrive transformed and in painting order, so lighting and depth are off. Culling
    // must be off too, since mirroring reverses a quad's winding and the quad would vanish.
    // Clamped addressing stops filtering from wrapping round to the opposite edge of a texture.
    m_device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_device->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
    m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
    m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    m_device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_NONE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    m_device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    m_device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, 0);
    m_device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
    m_device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    m_device->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
    m_device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    sceneBegun = true;
    // Has to agree with the point filters set above, because SetLinearFilter does not touch the
    // device when the flag already has the wanted value.
    TextureSettings().linearFiltering = false;
    return true;
}

void D3DInterface::EndScene()
{
    if (!sceneBegun)
        return;
    if (m_device)
        m_device->EndScene();
    sceneBegun = false;
    D3DLastErrorText().clear();
}

// Leaves texturedImages unchanged: Cleanup calls this while looping over that set, and RemoveImage
// erases the entry itself.
void D3DInterface::DeleteTextureSet(MemoryImage* image)
{
    if (!image->texture)
        return;
    image->texture->ReleaseTextures();
    image->texture->pieces.clear();
    delete image->texture;
    image->texture = nullptr;
}

// Releases in reverse order of creation: the open scene is ended, then textures go, then the
// device, then the interface it came from.
void D3DInterface::Cleanup()
{
    EndScene();
    {
        std::lock_guard<std::recursive_mutex> lock(*m_displayLock);
        for (MemoryImage* image : texturedImages)
            DeleteTextureSet(image);
        texturedImages.clear();
    }
    m_device.reset();
    m_d3d.reset();
    m_drawSurface.reset();
}

// Must run before a textured image is destroyed, because texturedImages holds plain pointers that
// Cleanup follows later.
void D3DInterface::RemoveImage(MemoryImage* image)
{
    if (!image || !image->texture)
        return;
    DeleteTextureSet(image);
    std::lock_guard<std::recursive_mutex> lock(*m_displayLock);
    texturedImages.erase(image);
}

// Mode 0 mixes source and target by the source's alpha. Other modes add the alpha-weighted source
// to the target, so they can only brighten it: a red of 100 at alpha 128 adds about 50.
void D3DInterface::SetBlendMode(int mode)
{
    m_device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRENDERSTATE_DESTBLEND, mode == 0 ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
}

// Call it after BeginScene, which puts the filters back to point sampling whenever it opens a
// scene.
void D3DInterface::SetLinearFilter(bool on)
{
    D3DTextureSettings& s = TextureSettings();
    if (s.linearFiltering == on)
        return;
    const char* text = on ? "SetTextureStageState LINEAR" : "SetTextureStageState Point";
    CheckD3DResult(text, m_device->SetTextureStageState(0, D3DTSS_MINFILTER, on ? D3DTFN_LINEAR : D3DTFN_POINT));
    CheckD3DResult(text, m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, on ? D3DTFG_LINEAR : D3DTFG_POINT));
    CheckD3DResult(text, m_device->SetTextureStageState(0, D3DTSS_MIPFILTER, on ? D3DTFP_POINT : D3DTFP_NONE));
    s.linearFiltering = on;
}

// ---- textures ----

bool D3DInterface::PrepareTexture(MemoryImage& image)
{
    // Textures are made again when there are none yet, when the last attempt failed (format 0), or
    // when size, changeCount or hints differ from those recorded at the last upload. Code that
    // alters pixels must therefore change changeCount, or the old picture stays on screen.
    bool created = false;
    bool purge = false;
    if (!image.texture) {
        image.texture = new ImageTextureSet();
        image.texture->renderer = this;
        created = true;
        purge = image.purgeWanted;
        std::lock_guard<std::recursive_mutex> lock(*m_displayLock);
        texturedImages.insert(&image);
    }
    ImageTextureSet& set = *image.texture;
    if (set.format == 0 || image.width != set.imageWidth || image.height != set.imageHeight ||
        image.changeCount != set.changeCounter || image.textureHints != set.textureHints)
        CreateTextures(set, image);
    // Comes after CreateTextures because the upload reads the pixels, and applies only to a set
    // made in this call.
    if (created && purge)
        image.PurgePixels();
    return image.texture && image.texture->format != 0;
}

bool D3DInterface::CreateTextures(ImageTextureSet& set, MemoryImage& image)
{
    image.DropSoftwareCaches();
    image.AnalyseAlpha();
    D3DTextureSettings& s = TextureSettings();
    int format = kTexA8R8G8B8;
    std::shared_ptr<DirectDrawPalette> palette;
    // A palette texture needs a palettised image and a device that takes the format. If the
    // palette cannot be made, the format is struck off for later images as well, and this image
    // goes on with direct colour.
    if (image.IsPalettised() && (s.formats & kTexPalette8) && m_ddraw) {
        PALETTEENTRY entries[256];
        const uint32_t* table = image.ColorTable();
        for (int i = 0; i < 256; ++i) {
            // The table is packed as 0xAARRGGBB; alpha travels in the entry's flags byte.
            const uint32_t c = table[i];
            entries[i] = PALETTEENTRY{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)};
        }
        if (Succeeded(m_ddraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_ALPHA, entries, palette)))
            format = kTexPalette8;
        else
            s.formats &= ~kTexPalette8;
    }
    // The A4R4G4B4 hint is followed when the device has that format or lacks A8R8G8B8. Without the
    // hint, 16-bit colour is used only when 32-bit colour is not available.
    if (format == kTexA8R8G8B8) {
        if (image.textureHints & MemoryImage::HintA4R4G4B4) {
            if ((s.formats & kTexA4R4G4B4) || !(s.formats & kTexA8R8G8B8))
                format = kTexA4R4G4B4;
        } else if (!(s.formats & kTexA8R8G8B8)) {
            format = kTexA4R4G4B4;
        }
    }
    bool fresh = false;
    // When only the pixels changed, the existing surfaces are kept and refilled. A new size,
    // format or hint means the old pieces no longer fit, so the grid is built anew before the loop
    // below walks it row by row.
    if (image.width != set.imageWidth || image.height != set.imageHeight || format != set.format ||
        image.textureHints != set.textureHints) {
        set.ReleaseTextures();
        set.format = format;
        set.textureHints = image.textureHints;
        set.BuildPieceGrid(image.width, image.height, image.textureHints);
        fresh = true;
    }
    set.palette = palette;
    if (palette)
        set.textureMemory += 1024;
    const int bytes = format == kTexPalette8 ? 1 : (format == kTexA8R8G8B8 ? 4 : 2);
    size_t index = 0;
    for (int y = 0; y < image.height; y += set.pieceHeight) {
        for (int x = 0; x < image.width; x += set.pieceWidth, ++index) {
            if (index >= set.pieces.size())
                break;
            TexturePiece& piece = set.pieces[index];
            if (fresh || !piece.texture) {
                piece.texture = CreateTextureSurface(piece.width, piece.height, format);
                if (!piece.texture) {
                    // Format 0 marks the set as unusable: PrepareTexture returns false for this
                    // draw, and the next draw starts again with a fresh grid.
                    set.format = 0;
                    return false;
                }
                if (palette)
                    piece.texture->SetPalette(palette);
                set.textureMemory += piece.width * piece.height * bytes;
            }
            // The piece's own texture size bounds the copy: the last column and row
            // can be smaller than the standard piece.
            UploadTexturePiece(*piece.texture, image, x, y, piece.width, piece.height, format);
        }
    }
    // Recorded once all pieces have been handled; PrepareTexture compares the image with these
    // values to decide whether to upload again.
    set.imageWidth = image.width;
    set.imageHeight = image.height;
    set.changeCounter = image.changeCount;
    set.format = format;
    return true;
}

std::shared_ptr<DirectDrawSurface> D3DInterface::CreateTextureSurface(int w, int h, int format)
{
    if (CheckD3DResult("SetTexture NULL", m_device->SetTexture(0, nullptr)))
        return nullptr;
    DDSURFACEDESC2 d;
    d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.width = uint32_t(w);
    d.height = uint32_t(h);
    d.pixelFormat = TextureFormatRecord(format);
    d.caps.caps = DDSCAPS_TEXTURE;
    // Leaves it to Direct3D to move the texture between system and video memory as needed.
    d.caps.caps2 = DDSCAPS2_TEXTUREMANAGE;
    std::shared_ptr<DirectDrawSurface> s;
    if (Failed(m_ddraw->CreateSurface(d, s)))
        return nullptr;
    return s;
}

void D3DInterface::UploadTexturePiece(DirectDrawSurface& texture, MemoryImage& image, int x, int y, int w, int h,
                                      int format)
{
    DDSURFACEDESC2 desc;
    if (CheckD3DResult("Lock Texture", texture.Lock(nullptr, desc, DDLOCK_WAIT | DDLOCK_WRITEONLY)))
        return;
    // w and h bound the texels written, cw and chh the image pixels read, as a texture can reach
    // past the image's edge. An image 300 wide with a 64-wide piece at x = 256 gives cw = 44, and
    // texel 44 then repeats texel 43.
    w = std::min(w, int(desc.width));
    h = std::min(h, int(desc.height));
    const int cw = std::min(w, image.width - x);
    const int chh = std::min(h, image.height - y);
    auto* bits = static_cast<uint8_t*>(desc.surface);
    const int bytes = format == kTexPalette8 ? 1 : (format == kTexA8R8G8B8 ? 4 : 2);
    if (cw > 0 && chh > 0) {
        const bool palettised = image.IsPalettised();
        const uint8_t* indices = image.PaletteIndices();
        const uint32_t* table = image.ColorTable();
        const uint32_t* pixels = palettised ? nullptr : image.GetPixels();
        if (palettised ? (indices && table) : pixels != nullptr) {
            for (int row = 0; row < chh; ++row) {
                // Surface rows are pitch bytes apart, which can be more than the width needs,
                // while the image's rows follow each other without a gap.
                uint8_t* out = bits + size_t(row) * size_t(desc.pitch);
                const size_t base = size_t(y + row) * size_t(image.width) + size_t(x);
                for (int col = 0; col < cw; ++col) {
                    if (format == kTexPalette8) {
                        out[col] = indices[base + size_t(col)];
                        continue;
                    }
                    // A palettised image that did not get a palette texture is expanded to direct
                    // colour here.
                    const uint32_t p = palettised ? table[indices[base + size_t(col)]] : pixels[base + size_t(col)];
                    if (format == kTexA8R8G8B8) {
                        std::memcpy(out + size_t(col) * 4, &p, 4);
                    } else {
                        // Keeps the top bits of each component: 0xFF8040C0 becomes 0xF84C in
                        // A4R4G4B4. The other layout has 5, 6 and 5 bits and drops alpha.
                        const uint16_t q = format == kTexA4R4G4B4
                                               ? uint16_t(((p >> 16) & 0xF000) | ((p >> 12) & 0x0F00) |
                                                          ((p >> 8) & 0x00F0) | ((p >> 4) & 0x000F))
                                               : uint16_t(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
                        std::memcpy(out + size_t(col) * 2, &q, 2);
                    }
                }
                // Filtering at the edge reads one texel beyond the image: repeat the last one.
                if (cw < w)
                    std::memcpy(out + size_t(cw) * size_t(bytes), out + size_t(cw - 1) * size_t(bytes), size_t(bytes));
            }
            // Runs after the rows are finished, so the copied row already contains its own
            // repeated texel and the corner is filled too.
            if (chh < h)
                std::memcpy(bits + size_t(chh) * size_t(desc.pitch), bits + size_t(chh - 1) * size_t(desc.pitch),
                            size_t(desc.pitch));
        }
    }
    CheckD3DResult("Texture Unlock", texture.Unlock(nullptr));
}

// Rebuilds 32-bit pixels from the textures, the reverse of UploadTexturePiece. It refuses when
// changeCount has moved on, as the textures then hold an older picture. The buffer must have room
// for the image's width times height, and a failure part way leaves the pieces read so far in it.
bool D3DInterface::ReadTextureToPixels(MemoryImage& image, uint32_t* pixels)
{
    ImageTextureSet* set = image.texture;
    if (!set || !pixels || set->changeCounter != image.changeCount || set->format == 0)
        return false;
    PALETTEENTRY entries[256] = {};
    if (set->format == kTexPalette8 && set->palette)
        set->palette->GetEntries(0, 256, entries);
    for (int r = 0; r < set->rows; ++r) {
        for (int c = 0; c < set->columns; ++c) {
            TexturePiece& piece = set->pieces[size_t(r) * size_t(set->columns) + size_t(c)];
            if (!piece.texture)
                return false;
            DDSURFACEDESC2 desc;
            if (CheckD3DResult("Lock Texture", piece.texture->Lock(nullptr, desc, DDLOCK_WAIT | DDLOCK_READONLY)))
                return false;
            const int x0 = c * set->pieceWidth, y0 = r * set->pieceHeight;
            // Texels beyond the image's edge are padding from the upload and are left out.
            const int w = std::min(int(desc.width), image.width - x0);
            const int h = std::min(int(desc.height), image.height - y0);
            for (int y = 0; y < h; ++y) {
                const uint8_t* in = static_cast<const uint8_t*>(desc.surface) + size_t(y) * size_t(desc.pitch);
                uint32_t* out = pixels + size_t(y0 + y) * size_t(image.width) + size_t(x0);
                for (int x = 0; x < w; ++x) {
                    uint32_t p = 0;
                    if (set->format == kTexA8R8G8B8) {
                        std::memcpy(&p, in + size_t(x) * 4, 4);
                    } else if (set->format == kTexPalette8) {
                        const PALETTEENTRY& e = entries[in[x]];
                        p = uint32_t(e.flags) << 24 | uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
                    } else {
                        uint16_t t;
                        std::memcpy(&t, in + size_t(x) * 2, 2);
                        // Bits dropped at upload come back as zeros: 0xF84C gives 0xF08040C0. The
                        // 5-6-5 layout has no alpha and comes back opaque.
                        if (set->format == kTexA4R4G4B4)
                            p = uint32_t((t >> 12) & 0xF) << 28 | uint32_t((t >> 8) & 0xF) << 20 |
                                uint32_t((t >> 4) & 0xF) << 12 | uint32_t(t & 0xF) << 4;
                        else
                            p = 0xFF000000u | uint32_t((t >> 11) & 0x1F) << 19 | uint32_t((t >> 5) & 0x3F) << 10 |
                                uint32_t(t & 0x1F) << 3;
                    }
                    out[x] = p;
                }
            }
            CheckD3DResult("Texture Unlock", piece.texture->Unlock(nullptr));
        }
    }
    return true;
}

// ---- drawing ----

void D3DInterface::Blit(MemoryImage& image, float x, float y, const Rect& src, const Color& color, int mode,
                        bool linear)
{
    if (!BeginScene() || !PrepareTexture(image))
        return;
    SetBlendMode(mode);
    SetLinearFilter(linear);
    if (src.width <= 0 || src.height <= 0)
        return;
    const uint32_t diffuse = color.ToARGB();
    ForEachPiecePart(*image.texture, src, [&](std::shared_ptr<DirectDrawSurface> texture, int ox, int oy, int w, int h,
                                              float l, float t, float r, float b) {
        // Direct3D 7 puts pixel centres at whole coordinates, so a shift of half a pixel lines
        // texels up with pixels. With x = 10 and a width of 4 the quad spans 9.5 to 13.5 and
        // covers pixels 10 to 13.
        const float x0 = x + float(ox) - 0.5f, y0 = y + float(oy) - 0.5f;
        const RenderVertex quad[4] = {Vertex(x0, y0, diffuse, l, t), Vertex(x0, y0 + float(h), diffuse, l, b),
                                      Vertex(x0 + float(w), y0, diffuse, r, t),
                                      Vertex(x0 + float(w), y0 + float(h), diffuse, r, b)};
        CheckD3DResult("SetTexture gTexture", m_device->SetTexture(0, texture));
        CheckD3DResult("DrawPrimitive (Tri) 1", m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kFvf, quad, 4, 0));
    });
}

// The common path of the mirrored, fractional, stretched and rotated blits. The matrix works on
// coordinates local to the source, with their origin at its corner or, with center set, at its
// middle. x and y are added afterwards, so the matrix neither scales nor turns them. A null clip
// means no clipping.
void D3DInterface::BlitTransformed(MemoryImage& image, const Rect* clip, const Color& color, int mode, const Rect& src,
                                   const Matrix3x3& m, bool linear, float x, float y, bool center)
{
    if (!BeginScene() || !PrepareTexture(image))
        return;
    SetBlendMode(mode);
    SetLinearFilter(linear);
    if (src.width <= 0 || src.height <= 0)
        return;
    const uint32_t diffuse = color.ToARGB();
    const float startX = center ? -float(src.width) / 2 : 0.0f;
    const float startY = center ? -float(src.height) / 2 : 0.0f;
    auto transform = [&](float lx, float ly, float u, float v) {
        return Vertex(m(0, 0) * lx + m(0, 1) * ly + m(0, 2) + x - 0.5f, m(1, 0) * lx + m(1, 1) * ly + m(1, 2) + y - 0.5f,
                      diffuse, u, v);
    };
    // Left and top borders count as inside, right and bottom do not, the same rule as ClipToRect
    // applies.
    auto inside = [&](const RenderVertex& v) {
        return v.x >= float(clip->x) && v.x < float(clip->x + clip->width) && v.y >= float(clip->y) &&
               v.y < float(clip->y + clip->height);
    };
    ForEachPiecePart(*image.texture, src, [&](std::shared_ptr<DirectDrawSurface> texture, int ox, int oy, int w, int h,
                                              float l, float t, float r, float b) {
        const float lx = startX + float(ox), ly = startY + float(oy);
        const RenderVertex lt = transform(lx, ly, l, t), lb = transform(lx, ly + float(h), l, b);
        const RenderVertex rt = transform(lx + float(w), ly, r, t), rb = transform(lx + float(w), ly + float(h), r, b);
        if (!clip || (inside(lt) && inside(lb) && inside(rt) && inside(rb))) {
            const RenderVertex quad[4] = {lt, lb, rt, rb};
            CheckD3DResult("SetTexture gTexture", m_device->SetTexture(0, texture));
            CheckD3DResult("DrawPrimitive (Tri) 3", m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kFvf, quad, 4, 0));
            return;
        }
        // A fan needs the corners in order around the outline, unlike the zigzag order of the
        // strip above. Cutting by four borders can leave up to eight corners, or too few to draw.
        VertexList poly{lt, lb, rb, rt};
        ClipToRect(poly, *clip);
        if (poly.size() >= 3) {
            CheckD3DResult("SetTexture gTexture", m_device->SetTexture(0, texture));
            CheckD3DResult("DrawPrimitive (Tri) 2",
                           m_device->DrawPrimitive(D3DPT_TRIANGLEFAN, kFvf, poly.data(), uint32_t(poly.size()), 0));
        }
    });
}

void D3DInterface::BlitMirrored(const Rect& src, MemoryImage& image, float x, float y, const Color& color, int mode)
{
    // Flips the source and moves it back into place. For a width of 40, the left edge goes from 0
    // to -40, to 40, and ends at x + 40, while the right edge ends at x.
    Matrix3x3 m;
    m.Translate(-float(src.width), 0);
    m.Scale(-1, 1);
    m.Translate(x, y);
    BlitTransformed(image, nullptr, color, mode, src, m, false, 0, 0, false);
}

void D3DInterface::BlitF(MemoryImage& image, float x, float y, const Rect& src, const Rect& clip, const Color& color,
                         int mode)
{
    Matrix3x3 m;
    m.Translate(x, y);
    BlitTransformed(image, &clip, color, mode, src, m, true, 0, 0, false);
}

void D3DInterface::BlitStretched(const Rect& dest, MemoryImage& image, const Rect& src, const Rect& clip,
                                 const Color& color, int mode, bool fastStretch, bool mirror)
{
    // Also keeps the divisions below from dividing by zero.
    if (src.width <= 0 || src.height <= 0)
        return;
    float sx = float(dest.width) / float(src.width);
    const float sy = float(dest.height) / float(src.height);
    Matrix3x3 m;
    // The shift comes before the scaling, so it is in source units. With a source 50 wide and a
    // target 100 wide, the left edge goes from 0 to -50, then by the scale of -2 to 100, the
    // target's right side.
    if (mirror) {
        m.Translate(-float(src.width), 0);
        sx = -sx;
    }
    m.Scale(sx, sy);
    m.Translate(float(dest.x), float(dest.y));
    BlitTransformed(image, &clip, color, mode, src, m, !fastStretch, 0, 0, false);
}

void D3DInterface::BlitRotated(MemoryImage& image, float x, float y, const Rect& src, const Rect& clip,
                               const Color& color, int mode, double angle, float cx, float cy)
{
    // Moves the pivot to the origin, turns, and moves it back, so the point (cx, cy) of the source
    // stays at (x + cx, y + cy) whatever the angle.
    Matrix3x3 m;
    m.Translate(-cx, -cy);
    m.Rotate(float(angle));
    m.Translate(x + cx, y + cy);
    BlitTransformed(image, &clip, color, mode, src, m, true, 0, 0, false);
}

void D3DInterface::DrawTriangles(const TexturedVertex* triangles, int count, const Color& color, int mode,
                                 MemoryImage& image, float x, float y, bool linear)
{
    if (!triangles || count <= 0)
        return;
    if (!BeginScene() || !PrepareTexture(image))
        return;
    SetBlendMode(mode);
    SetLinearFilter(linear);
    const ImageTextureSet& set = *image.texture;
    const uint32_t callColor = color.ToARGB();
    std::vector<RenderVertex> vs(size_t(count) * 3);
    for (size_t i = 0; i < vs.size(); ++i) {
        const TexturedVertex& t = triangles[i];
        // Texture coordinates run over the whole image; maxU and maxV turn them into units of
        // pieces, so the whole part of u names a column. A vertex colour of 0 means "use the
        // call's colour".
        vs[i] = Vertex(t.x + x, t.y + y, t.color ? t.color : callColor, t.u * set.maxU, t.v * set.maxV);
    }
    // The image lies in a single texture, so no triangle has to be cut. They go out in batches of
    // at most 100: 250 triangles make calls of 100, 100 and 50.
    if (set.maxU <= 1 && set.maxV <= 1) {
        std::shared_ptr<DirectDrawSurface> first = set.pieces.empty() ? nullptr : set.pieces[0].texture;
        CheckD3DResult("SetTexture gTexture", m_device->SetTexture(0, first));
        for (int start = 0; start < count; start += 100) {
            const int n = std::min(100, count - start);
            CheckD3DResult("DrawPrimitive (TriList)", m_device->DrawPrimitive(D3DPT_TRIANGLELIST, kFvf,
                                                                             vs.data() + size_t(start) * 3,
                                                                             uint32_t(n * 3), 0));
        }
        return;
    }
    const TexturePiece& firstPiece = set.pieces[0];
    for (int tri = 0; tri < count; ++tri) {
        const RenderVertex* v = vs.data() + size_t(tri) * 3;
        float minU = std::min({v[0].u, v[1].u, v[2].u}), maxU = std::max({v[0].u, v[1].u, v[2].u});
        float minV = std::min({v[0].v, v[1].v, v[2].v}), maxV = std::max({v[0].v, v[1].v, v[2].v});
        // Infinite or NaN coordinates cannot be converted to a column or row number, so such a
        // triangle is skipped.
        if (!std::isfinite(minU) || !std::isfinite(maxU) || !std::isfinite(minV) || !std::isfinite(maxV))
            continue;
        maxU = std::max(maxU, 0.0f);
        maxV = std::max(maxV, 0.0f);
        // Columns and rows the triangle can touch, limited to the grid: u from 0.5 to 2.3 gives
        // columns 0 to 2, as c1 is exclusive.
        const int c0 = std::max(0, int(std::floor(minU))), c1 = std::min(set.columns, int(std::ceil(maxU)));
        const int r0 = std::max(0, int(std::floor(minV))), r1 = std::min(set.rows, int(std::ceil(maxV)));
        for (int j = r0; j < r1; ++j) {
            for (int k = c0; k < c1; ++k) {
                const TexturePiece& piece = set.pieces[size_t(j) * size_t(set.columns) + size_t(k)];
                VertexList poly(v, v + 3);
                for (RenderVertex& p : poly) {
                    // Makes the coordinates relative to this piece, where 0 to 1 spans its
                    // texture. A last column or row can be smaller than the first piece, so its
                    // share is rescaled: 0.125 of a 256-wide piece is 32 texels, which is 0.5 of a
                    // 64-wide one.
                    p.u -= float(k);
                    p.v -= float(j);
                    if (j == set.rows - 1)
                        p.v *= float(firstPiece.height) / float(piece.height);
                    if (k == set.columns - 1)
                        p.u *= float(firstPiece.width) / float(piece.width);
                }
                // Each piece draws only the part of the triangle that falls on it; the parts
                // together make up the whole triangle.
                ClipToTextureSquare(poly);
                if (poly.size() < 3)
                    continue;
                CheckD3DResult("SetTexture gTexture", m_device->SetTexture(0, piece.texture));
                CheckD3DResult("DrawPrimitive (Tri) 4", m_device->DrawPrimitive(D3DPT_TRIANGLEFAN, kFvf, poly.data(),
                                                                                uint32_t(poly.size()), 0));
            }
        }
    }
}

void D3DInterface::DrawLine(const Color& color, int mode, double x1, double y1, double x2, double y2)
{
    if (!BeginScene())
        return;
    SetBlendMode(mode);
    CheckD3DResult("SetTexture NULL", m_device->SetTexture(0, nullptr));
    const uint32_t c = color.ToARGB();
    // Direct3D leaves out the last pixel of a line strip, so a short extra segment past the end
    // gets the pixel at (x2, y2) drawn.
    const RenderVertex v[3] = {Vertex(float(x1), float(y1), c), Vertex(float(x2), float(y2), c),
                               Vertex(float(x2) + 0.5f, float(y2) + 0.5f, c)};
    CheckD3DResult("DrawPrimitive (Line)", m_device->DrawPrimitive(D3DPT_LINESTRIP, kFvf, v, 3, 0));
}

void D3DInterface::FillRect(const Color& color, const Rect& rect, int mode)
{
    if (!BeginScene())
        return;
    SetBlendMode(mode);
    // With the texture of an earlier image still bound, the fill colour would be multiplied by its
    // texels.
    CheckD3DResult("SetTexture NULL", m_device->SetTexture(0, nullptr));
    const uint32_t c = color.ToARGB();
    const float x = float(rect.x) - 0.5f, y = float(rect.y) - 0.5f;
    const float w = float(rect.width), h = float(rect.height);
    const RenderVertex v[4] = {Vertex(x, y, c), Vertex(x, y + h, c), Vertex(x + w, y, c), Vertex(x + w, y + h, c)};
    CheckD3DResult("DrawPrimitive (Rect)", m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kFvf, v, 4, 0));
}

void D3DInterface::FillPoly(const Color& color, const int* points, int count, const Rect* clip, int mode, float tx,
                            float ty)
{
    // points holds count pairs of x and y, that is 2 * count integers; fewer than three pairs
    // enclose no area.
    if (!points || count < 3)
        return;
    if (!BeginScene())
        return;
    SetBlendMode(mode);
    CheckD3DResult("SetTexture NULL", m_device->SetTexture(0, nullptr));
    const uint32_t c = color.ToARGB();
    // All triangles of the fan share the first point, so the outline should be convex, or at least
    // wholly visible from that point.
    VertexList poly;
    poly.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        poly.push_back(Vertex(tx + float(points[2 * i]), ty + float(points[2 * i + 1]), c));
    if (clip) {
        ClipToRect(poly, *clip);
        if (poly.size() >= 3)
            CheckD3DResult("DrawPrimitive (Tri) 2",
                           m_device->DrawPrimitive(D3DPT_TRIANGLEFAN, kFvf, poly.data(), uint32_t(poly.size()), 0));
        return;
    }
    CheckD3DResult("DrawPrimitive (FillPoly)",
                   m_device->DrawPrimitive(D3DPT_TRIANGLEFAN, kFvf, poly.data(), uint32_t(poly.size()), 0));
}

// ---- clipping ----

void D3DInterface::ClipPolygon(const VertexList& in, VertexList& out, int coordinate, float value, bool atLeast)
{
    // Cuts a closed polygon at one border and writes the result to out. in and out must be
    // different lists, since out is emptied first.
    out.clear();
    const size_t n = in.size();
    if (n < 2)
        return;
    auto isInside = [&](const RenderVertex& v) {
        return atLeast ? Coord(v, coordinate) >= value : Coord(v, coordinate) < value;
    };
    for (size_t i = 0; i < n; ++i) {
        // The edge runs from the previous corner to this one, and for i = 0 the previous corner is
        // the last, which closes the outline.
        const RenderVertex& p = in[(i + n - 1) % n];
        const RenderVertex& c = in[i];
        const bool pin = isInside(p), cin = isInside(c);
        // An edge that stays inside adds its end, one that leaves adds the crossing, and one that
        // enters adds the crossing and its end. A triangle with one corner outside thus becomes a
        // four-cornered shape.
        if (pin && cin) {
            out.push_back(c);
        } else if (pin) {
            out.push_back(Intersect(p, c, coordinate, value));
        } else if (cin) {
            out.push_back(Intersect(p, c, coordinate, value));
            out.push_back(c);
        }
    }
}

void D3DInterface::ClipToRect(VertexList& poly, const Rect& clip)
{
    // Each pass reads one list and writes the other; the even number of passes brings the result
    // back into poly.
    VertexList tmp;
    tmp.reserve(100);
    ClipPolygon(poly, tmp, 0, float(clip.x), true);
    ClipPolygon(tmp, poly, 1, float(clip.y), true);
    ClipPolygon(poly, tmp, 0, float(clip.x + clip.width), false);
    ClipPolygon(tmp, poly, 1, float(clip.y + clip.height), false);
}

// Works like ClipToRect but tests u and v against 0 and 1. Intersect carries x and y along, so
// cutting in texture space also trims the shape on screen.
void D3DInterface::ClipToTextureSquare(VertexList& poly)
{
    VertexList tmp;
    tmp.reserve(100);
    ClipPolygon(poly, tmp, 3, 0.0f, true);
    ClipPolygon(tmp, poly, 4, 0.0f, true);
    ClipPolygon(poly, tmp, 3, 1.0f, false);
    ClipPolygon(tmp, poly, 4, 1.0f, false);
}

} // namespace Fw
