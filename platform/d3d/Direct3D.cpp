/*
 * Draws lines and triangles in software into DirectDraw surfaces, behind calls shaped like
 * Direct3D 7. QueryDirect3D7 hands out the object whose CreateDevice binds a device to a target
 * surface; drawing is then accepted only between BeginScene and EndScene. DrawPrimitive decodes
 * the vertices, locks the target and any texture, copies the current states into a Target record
 * and passes it to DrawTriangle or DrawLine, which call a pixel shader function for each covered
 * pixel. All devices share the D3DSystem singleton for configuration. The calls that create, set,
 * clear or draw first ask its TakeFailure whether to fail on purpose, before they change anything.
 */
#include "platform/d3d/Direct3D.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/DirectDrawPalette.h"
#include "platform/ddraw/DirectDrawSurface.h"

namespace platform {

// ---- configuration and failures ----

D3DDEVICEDESC7 D3DConfig::DefaultCaps()
{
    D3DDEVICEDESC7 d;
    // Neither the POW2 nor the SQUAREONLY bit is set, so a caller reading these caps is not held
    // to power-of-two or square textures.
    d.triCaps.textureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_ALPHAPALETTE |
                            D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    d.lineCaps = d.triCaps;
    d.minTextureWidth = 1;
    d.minTextureHeight = 1;
    d.maxTextureWidth = 2048;
    d.maxTextureHeight = 2048;
    d.maxTextureAspectRatio = 0;
    // EnumDevices replaces this identity in its own copy when the configuration is not
    // accelerated.
    d.deviceGUID = IID_IDirect3DHALDevice;
    return d;
}

// The order counts: EnumTextureFormats offers the formats in this sequence and a callback may stop
// at the first that suits it. They are 32-bit with alpha, 16-bit 4444, 565 without alpha, 1555,
// and 8-bit palette indexes.
std::vector<DDPIXELFORMAT> D3DConfig::DefaultTextureFormats()
{
    DDPIXELFORMAT pal;
    pal.flags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    pal.rgbBitCount = 8;
    return {PixelFormatRGB(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000),
            PixelFormatRGB(16, 0x0F00, 0x00F0, 0x000F, 0xF000), PixelFormatRGB(16, 0xF800, 0x07E0, 0x001F),
            PixelFormatRGB(16, 0x7C00, 0x03E0, 0x001F, 0x8000), pal};
}

namespace {
bool SameGuid(const GUID& a, const GUID& b)
{
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}
} // namespace

// True only when the variable is exactly "1"; unset, empty or "true" all give false. The null test
// must come first because strcmp needs a real string.
bool D3DConfig::AcceleratedByDefault()
{
    const char* v = std::getenv("GV_D3D_ACCELERATED");
    return v && std::strcmp(v, "1") == 0;
}

// Built on the first call and shared from then on, so a failure planned or a setting changed
// through it reaches every device in the process.
D3DSystem& D3DSystem::Get()
{
    static D3DSystem s;
    return s;
}

// Puts back the default configuration, drops all planned failures and zeroes the call counts.
// Devices already made keep their target, states and texture.
void D3DSystem::Reset()
{
    m_config = D3DConfig();
    for (auto& f : m_failures)
        f = Failure();
    std::fill(std::begin(m_calls), std::end(m_calls), 0);
}

// Plans failures for one operation, replacing any earlier plan for it. With skip = 1 and times = 2
// the next call passes, the two after it return `result`, and later calls pass again.
void D3DSystem::FailNext(D3DOp op, HRESULT result, int times, int skip)
{
    m_failures[int(op)] = {result, times, skip};
}

HRESULT D3DSystem::TakeFailure(D3DOp op)
{
    // Counted before any decision, so calls that are made to fail are included.
    ++m_calls[int(op)];
    Failure& f = m_failures[int(op)];
    // Tested before skip, so a plan without failures left uses up nothing more.
    if (f.times <= 0)
        return D3D_OK;
    if (f.skip > 0) {
        --f.skip;
        return D3D_OK;
    }
    --f.times;
    return f.result;
}

// ---- Direct3D object ----

HRESULT QueryDirect3D7(DirectDraw& ddraw, std::shared_ptr<Direct3D7>& out)
{
    // Emptied first, so that a caller never keeps an older object after one of the failures below.
    out.reset();
    if (HRESULT hr = D3DSystem::Get().TakeFailure(D3DOp::QueryInterface); Failed(hr))
        return hr;
    if (!D3DSystem::Get().Config().available || !ddraw.IsVersion7())
        return E_NOINTERFACE;
    out = std::make_shared<Direct3D7>();
    return D3D_OK;
}

// Checks the target before the device type, so a bad surface is reported even when the type would
// be refused as well. On any refusal `out` stays empty.
HRESULT Direct3D7::CreateDevice(const GUID& type, std::shared_ptr<DirectDrawSurface> target,
                                std::shared_ptr<Direct3DDevice7>& out)
{
    out.reset();
    if (HRESULT hr = D3DSystem::Get().TakeFailure(D3DOp::CreateDevice); Failed(hr))
        return hr;
    if (!target)
        return DDERR_INVALIDPARAMS;
    if (!(target->Caps() & DDSCAPS_3DDEVICE))
        return D3DERR_INVALID_DEVICE;
    // Pixels are written as packed colours of 2, 3 or 4 whole bytes, so an 8-bit surface cannot be
    // a target.
    const int bits = int(target->Format().rgbBitCount);
    if (bits != 16 && bits != 24 && bits != 32)
        return DDERR_INVALIDPIXELFORMAT;
    // Only the HAL identity depends on the accelerated setting; another identity passes this test.
    if (SameGuid(type, IID_IDirect3DHALDevice) && !D3DSystem::Get().Config().accelerated)
        return DDERR_NODIRECTDRAWHW;
    out = std::make_shared<Direct3DDevice7>(std::move(target));
    return D3D_OK;
}

// Reports a single device, so the callback's answer has nothing left to stop and is ignored. A
// missing callback still yields success.
HRESULT Direct3D7::EnumDevices(const std::function<bool(const D3DDEVICEDESC7&)>& callback)
{
    if (callback) {
        // A copy, so that changing the identity below does not alter the shared configuration.
        D3DDEVICEDESC7 caps = D3DSystem::Get().Config().caps;
        if (!D3DSystem::Get().Config().accelerated && SameGuid(caps.deviceGUID, IID_IDirect3DHALDevice))
            caps.deviceGUID = IID_IDirect3DRGBDevice;
        callback(caps);
    }
    return D3D_OK;
}

// ---- device ----

Direct3DDevice7::Direct3DDevice7(std::shared_ptr<DirectDrawSurface> target) : m_target(std::move(target))
{
    // Drawing starts out covering the whole target. The pointer must not be null here, which
    // CreateDevice checks before making the device.
    m_viewport.width = uint32_t(m_target->Width());
    m_viewport.height = uint32_t(m_target->Height());
    // Source times one plus destination times zero: switching blending on without choosing factors
    // still just replaces the pixel.
    m_renderStates[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    m_renderStates[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    // Drops triangles whose corners run counter-clockwise on the screen until the caller sets
    // another mode.
    m_renderStates[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    m_renderStates[D3DRENDERSTATE_LIGHTING] = 1;
    // By default colour is texel times vertex colour, while alpha comes from the texel alone.
    // Vertex alpha has no effect on textured drawing until the caller changes the alpha operation.
    m_stageStates[D3DTSS_COLOROP] = D3DTOP_MODULATE;
    m_stageStates[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    m_stageStates[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    m_stageStates[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    m_stageStates[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    m_stageStates[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    m_stageStates[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    m_stageStates[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    m_stageStates[D3DTSS_MAGFILTER] = D3DTFG_POINT;
    m_stageStates[D3DTSS_MINFILTER] = D3DTFN_POINT;
    m_stageStates[D3DTSS_MIPFILTER] = D3DTFP_NONE;
}

HRESULT Direct3DDevice7::GetCaps(D3DDEVICEDESC7& desc) const
{
    if (HRESULT hr = D3DSystem::Get().TakeFailure(D3DOp::GetCaps); Failed(hr))
        return hr;
    desc = D3DSystem::Get().Config().caps;
    return D3D_OK;
}

HRESULT Direct3DDevice7::EnumTextureFormats(const Direct3D7::TextureFormatCallback& callback) const
{
    if (HRESULT hr = D3DSystem::Get().TakeFailure(D3DOp::EnumTextureFormats); Failed(hr))
        return hr;
    if (!callback)
        return DDERR_INVALIDPARAMS;
    // A callback returning false ends the listing early, which still counts as success.
    for (const DDPIXELFORMAT& f : D3DSystem::Get().Config().textureFormats)
        if (!callback(f))
            break;
    return D3D_OK;
}

// Holds the new surface to the capability and pixel depth rules of CreateDevice, though a surface
// without the 3D capability gets a different error code. A refused call keeps the old target.
HRESULT Direct3DDevice7::SetRenderTarget(std::shared_ptr<DirectDrawSurface> target, uint32_t)
{
    if (HRESULT hr = D3DSystem::Get().TakeFailure(D3DOp::SetRenderTarget); Failed(hr))
        return hr;
    if (!target || !(target->Caps() & DDSCAPS_3DDEVICE))
        return DDERR_INVALIDPARAMS;
    const int bits = int(target->Format().rgbBitCount);
    if (bits != 16 && bits != 24 && bits != 32)
        return DDERR_INVALIDPIXELFORMAT;
    m_target = std::move(target);
    return D3D_OK;
}

HRESULT Direct3DDevice7::SetViewport(const D3DVIEWPORT7& viewport)
{
    if (HRESULT hr = D3DSystem::Get().TakeFailure(D3DOp::SetViewport); Failed(hr))
        return hr;
    // Summed in 64 bits so that large values cannot wrap: x = 4294967295 with width 2 gives
    // 4294967297 and is refused, where a 32-bit sum would give 1.
    if (uint64_t(viewport.x) + viewport.width > uint64_t(m_target->Width()) ||
        uint64_t(viewport.y) + viewport.height > uint64_t(m_target->Height()))
        return DDERR_INVALIDPARAMS;
    m_viewport = viewport;
    return D3D_OK;
}

// Like the other state getters here, this does not consult the failure plan and is not counted.
HRESULT Direct3DDevice7::GetViewport(D3DVIEWPORT7& viewport) const
{
    viewport = m_viewport;
    return D3D_OK;
}

// The locked render target for one call.
struct Direct3DDevice7::Target {
    // Points into the locked surface, so it must not be used after Unlock.
    uint8_t* pixels = nullptr;
    int pitch = 0;
    DDPIXELFORMAT format;
    bool argb32 = false;  // 32-bit with the standard channel order
    int bytes = 4;
    // The defaults describe an empty area. DrawPrimitive sets them from the viewport; Clear leaves
    // them alone and clips by itself.
    int minX = 0, minY = 0, maxX = -1, maxY = -1;  // inclusive drawing bounds
    // Texture and states of the call.
    const uint8_t* tex = nullptr;
    int texPitch = 0;
    int texW = 0, texH = 0;
    DDPIXELFORMAT texFormat;
    bool texArgb32 = false;
    // Palette entries already expanded to ARGB, so an indexed texel costs one lookup instead of a
    // palette call.
    std::array<uint32_t, 256> texPalette{};
    bool bilinear = false;
    bool wrapU = false, wrapV = false;
    uint32_t colorOp = D3DTOP_MODULATE, colorArg1 = D3DTA_TEXTURE, colorArg2 = D3DTA_CURRENT;
    uint32_t alphaOp = D3DTOP_SELECTARG1, alphaArg1 = D3DTA_TEXTURE, alphaArg2 = D3DTA_CURRENT;
    bool blend = false;
    uint32_t srcBlend = D3DBLEND_ONE, dstBlend = D3DBLEND_ZERO;

    uint32_t Read(int x, int y) const
    {
        const uint8_t* p = pixels + size_t(y) * size_t(pitch) + size_t(x) * size_t(bytes);
        if (argb32) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            // Without alpha pixels the top byte carries no meaning, so the pixel is reported as
            // opaque.
            return (format.flags & DDPF_ALPHAPIXELS) ? v : (v | 0xFF000000u);
        }
        // Starts at zero because a 2 or 3 byte pixel fills only part of it. The bytes land in the
        // low end on a little-endian machine.
        uint32_t raw = 0;
        std::memcpy(&raw, p, size_t(bytes));
        return PixelToARGB(raw, format);
    }
    void Write(int x, int y, uint32_t argb)
    {
        uint8_t* p = pixels + size_t(y) * size_t(pitch) + size_t(x) * size_t(bytes);
        if (argb32) {
            std::memcpy(p, &argb, 4);
            return;
        }
        uint32_t raw = ARGBToPixel(argb, format);
        std::memcpy(p, &raw, size_t(bytes));
    }
    // Needs coordinates already brought into 0 to width - 1 and 0 to height - 1, which the callers
    // do with WrapOrClamp.
    uint32_t Texel(int x, int y) const
    {
        const uint8_t* p = tex + size_t(y) * size_t(texPitch);
        if (texArgb32) {
            uint32_t v;
            std::memcpy(&v, p + size_t(x) * 4, 4);
            return v;
        }
        if (texFormat.flags & DDPF_PALETTEINDEXED8)
            return texPalette[p[x]];
        const int b = int(texFormat.rgbBitCount / 8);
        uint32_t raw = 0;
        std::memcpy(&raw, p + size_t(x) * size_t(b), size_t(b));
        return PixelToARGB(raw, texFormat);
    }
};

namespace {

// Tells whether a pixel can be copied as a plain ARGB word without conversion. The alpha mask is
// not tested, so formats with and without alpha both qualify.
bool StandardArgb32(const DDPIXELFORMAT& f)
{
    return f.rgbBitCount == 32 && f.rBitMask == 0x00FF0000 && f.gBitMask == 0x0000FF00 && f.bBitMask == 0x000000FF &&
           !(f.flags & DDPF_PALETTEINDEXED8);
}

} // namespace

// Fills in only the surface part of the record, from a description that Lock has just produced.
// That is enough for Clear; DrawPrimitive adds bounds, states and texture itself.
Direct3DDevice7::Target Direct3DDevice7::LockedTarget(const DDSURFACEDESC2& desc)
{
    Target t;
    t.pixels = static_cast<uint8_t*>(desc.surface);
    t.pitch = desc.pitch;
    t.format = desc.pixelFormat;
    t.argb32 = StandardArgb32(t.format);
    t.bytes = BytesPerPixel(t.format);
    return t;
}

HRESULT Direct3DDevice7::Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, uint32_t color, float, uint32_t)
{
    if (HRESULT hr = D3DSystem::Get().TakeFailure(D3DOp::Clear); Failed(hr))
        return hr;
    // Only colour is cleared here, so a call without the target bit succeeds without locking the
    // surface.
    if (!(flags & D3DCLEAR_TARGET))
        return D3D_OK;
    DDSURFACEDESC2 desc;
    if (HRESULT hr = m_target->Lock(nullptr, desc, 0); Failed(hr))
        return hr;
    Target t = LockedTarget(desc);
    // Cuts one rectangle to the viewport before filling. With a viewport of x = 0 and width 256,
    // columns 10 to 300 become 10 up to 255. A rectangle that ends up empty or reversed writes
    // nothing, because the loops do not start.
    auto fill = [&](int x1, int y1, int x2, int y2) {
        x1 = std::max<int>(x1, int(m_viewport.x));
        y1 = std::max<int>(y1, int(m_viewport.y));
        x2 = std::min<int>(x2, int(m_viewport.x + m_viewport.width));
        y2 = std::min<int>(y2, int(m_viewport.y + m_viewport.height));
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                t.Write(x, y, color);
    };
    // No rectangles means the whole target, which the fill still cuts to the viewport.
    if (count == 0 || !rects)
        fill(0, 0, m_target->Width(), m_target->Height());
    else
        for (uint32_t i = 0; i < count; ++i)
            fill(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    m_target->Unlock(nullptr);
    return D3D_OK;
}

// Scenes do not nest: a second call before EndScene is refused and the open scene goes on.
HRESULT Direct3DDevice7::BeginScene()
{
    if (HRESULT hr = D3DSystem::Get().TakeFailure(D3DOp::BeginScene); Failed(hr))
        return hr;
    if (m_inScene)
        return D3DERR_SCENE_IN_SCENE;
    m_inScene = true;
    return D3D_OK;
}

HRESULT Direct3DDevice7::EndScene()
{
    // Returns before the flag changes, so a planned failure leaves the scene open and a later
    // EndScene can still close it.
    if (HRESULT hr = D3DSystem::Get().TakeFailure(D3DOp::EndScene); Failed(hr))
        return hr;
    if (!m_inScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    m_inScene = false;
    return D3D_OK;
}

HRESULT Direct3DDevice7::SetRenderState(uint32_t state, uint32_t value)
{
    if (HRESULT hr = D3DSystem::Get().TakeFailure(D3DOp::SetRenderState); Failed(hr))
        return hr;
    if (state >= kD3DRenderStateCount)
        return DDERR_INVALIDPARAMS;
    // Stored without checking the value. It takes effect at the next DrawPrimitive, which copies
    // the states it needs, and Factor copes with blend values it does not know.
    m_renderStates[state] = value;
    return D3D_OK;
}

HRESULT Direct3DDevice7::GetRenderState(uint32_t state, uint32_t& value) const
{
    if (state >= kD3DRenderStateCount)
        return DDERR_INVALIDPARAMS;
    value = m_renderStates[state];
    return D3D_OK;
}

HRESULT Direct3DDevice7::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    if (HRESULT hr = D3DSystem::Get().TakeFailure(D3DOp::SetTextureStageState); Failed(hr))
        return hr;
    // One texture stage is all this device offers.
    if (stage != 0 || state >= kD3DTextureStageStateCount)
        return DDERR_INVALIDPARAMS;
    m_stageStates[state] = value;
    return D3D_OK;
}

HRESULT Direct3DDevice7::GetTextureStageState(uint32_t stage, uint32_t state, uint32_t& value) const
{
    if (stage != 0 || state >= kD3DTextureStageStateCount)
        return DDERR_INVALIDPARAMS;
    value = m_stageStates[state];
    return D3D_OK;
}

// A null texture is accepted and unbinds the current one. The shared pointer keeps a bound surface
// alive even if the caller lets go of it.
HRESULT Direct3DDevice7::SetTexture(uint32_t stage, std::shared_ptr<DirectDrawSurface> texture)
{
    if (HRESULT hr = D3DSystem::Get().TakeFailure(D3DOp::SetTexture); Failed(hr))
        return hr;
    if (stage != 0)
        return DDERR_INVALIDPARAMS;
    if (texture && !(texture->Caps() & DDSCAPS_TEXTURE))
        return DDERR_INVALIDPARAMS;
    m_texture = std::move(texture);
    return D3D_OK;
}

std::shared_ptr<DirectDrawSurface> Direct3DDevice7::GetTexture(uint32_t stage) const
{
    return stage == 0 ? m_texture : nullptr;
}

namespace {

// Gives the weight, from 0 to 1, for one channel of the source or destination. For
// D3DBLEND_INVSRCALPHA with source alpha 64 it is 1 - 64 / 255, about 0.75. An unknown value
// weighs 1.
float Factor(uint32_t blend, float srcA, float dstA, float src, float dst)
{
    switch (blend) {
    case D3DBLEND_ZERO: return 0.0f;
    case D3DBLEND_ONE: return 1.0f;
    case D3DBLEND_SRCCOLOR: return src / 255.0f;
    case D3DBLEND_INVSRCCOLOR: return 1.0f - src / 255.0f;
    case D3DBLEND_SRCALPHA: return srcA / 255.0f;
    case D3DBLEND_INVSRCALPHA: return 1.0f - srcA / 255.0f;
    case D3DBLEND_DESTALPHA: return dstA / 255.0f;
    case D3DBLEND_INVDESTALPHA: return 1.0f - dstA / 255.0f;
    case D3DBLEND_DESTCOLOR: return dst / 255.0f;
    case D3DBLEND_INVDESTCOLOR: return 1.0f - dst / 255.0f;
    default: return 1.0f;
    }
}

uint32_t ToByte(float v)
{
    // Written as a negated comparison so that NaN, which fails every comparison, becomes 0 instead
    // of reaching the integer conversion.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    // Adding a half rounds to the nearest value: 127.5 becomes 128 and 127.4 becomes 127.
    return uint32_t(v + 0.5f);
}

float Select(uint32_t arg, float texel, float diffuse)
{
    // The low four bits name the source and higher bits are ignored. Everything but the texture,
    // D3DTA_CURRENT included, means the vertex value, since no earlier stage exists.
    return (arg & 0xF) == D3DTA_TEXTURE ? texel : diffuse;
}

// Works on one channel from 0 to 255. An operation not listed, D3DTOP_DISABLE among them, passes
// the vertex value through.
float Combine(uint32_t op, uint32_t arg1, uint32_t arg2, float texel, float diffuse)
{
    switch (op) {
    case D3DTOP_SELECTARG1: return Select(arg1, texel, diffuse);
    case D3DTOP_SELECTARG2: return Select(arg2, texel, diffuse);
    case D3DTOP_MODULATE: return Select(arg1, texel, diffuse) * Select(arg2, texel, diffuse) / 255.0f;
    default: return diffuse;
    }
}

// Brings a texel index into 0 to n - 1; n must be above zero. For n = 8, index -1 becomes 7 when
// wrapping and 0 when clamping, and index 8 becomes 0 or 7. The correction is needed because %
// keeps the sign of a negative index.
int WrapOrClamp(int i, int n, bool wrap)
{
    if (wrap) {
        i %= n;
        return i < 0 ? i + n : i;
    }
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

} // namespace

// The general pixel path: samples the texture, combines it with the vertex values, blends if asked
// and writes. It works in floating point and covers any target format; ShadePixelFast repeats a
// subset of it in integers.
void Direct3DDevice7::ShadePixel(Target& t, int x, int y, float r, float g, float b, float a, float u, float v)
{
    // An absent texture counts as opaque white, so modulating by it leaves the vertex colour
    // unchanged.
    float tr = 255, tg = 255, tb = 255, ta = 255;
    if (t.tex) {
        if (t.bilinear) {
            // Texel centres lie at half positions, hence the shift by 0.5. With width 4 and u =
            // 0.5, fu is 1.5, so texels 1 and 2 are mixed half and half.
            const float fu = u * float(t.texW) - 0.5f, fv = v * float(t.texH) - 0.5f;
            const float bu = std::floor(fu), bv = std::floor(fv);
            const float wu = fu - bu, wv = fv - bv;
            // Each neighbour is brought into range by itself: to the right of texel 3 in a width
            // of 4 lies texel 0 when wrapping, and texel 3 again when clamping.
            const int x0 = WrapOrClamp(int(bu), t.texW, t.wrapU), x1 = WrapOrClamp(int(bu) + 1, t.texW, t.wrapU);
            const int y0 = WrapOrClamp(int(bv), t.texH, t.wrapV), y1 = WrapOrClamp(int(bv) + 1, t.texH, t.wrapV);
            const uint32_t c00 = t.Texel(x0, y0), c10 = t.Texel(x1, y0), c01 = t.Texel(x0, y1), c11 = t.Texel(x1, y1);
            auto mix = [&](int shift) {
                const float top = float((c00 >> shift) & 0xFF) * (1 - wu) + float((c10 >> shift) & 0xFF) * wu;
                const float bottom = float((c01 >> shift) & 0xFF) * (1 - wu) + float((c11 >> shift) & 0xFF) * wu;
                return top * (1 - wv) + bottom * wv;
            };
            ta = mix(24);
            tr = mix(16);
            tg = mix(8);
            tb = mix(0);
        } else {
            // Floor, not truncation: a position of -0.25 must become texel -1 and wrap to the last
            // one, where truncation would give texel 0 twice.
            const int tx = WrapOrClamp(int(std::floor(u * float(t.texW))), t.texW, t.wrapU);
            const int ty = WrapOrClamp(int(std::floor(v * float(t.texH))), t.texH, t.wrapV);
            const uint32_t texel = t.Texel(tx, ty);
            ta = float(texel >> 24);
            tr = float((texel >> 16) & 0xFF);
            tg = float((texel >> 8) & 0xFF);
            tb = float(texel & 0xFF);
        }
    }
    const float sr = Combine(t.colorOp, t.colorArg1, t.colorArg2, tr, r);
    const float sg = Combine(t.colorOp, t.colorArg1, t.colorArg2, tg, g);
    const float sb = Combine(t.colorOp, t.colorArg1, t.colorArg2, tb, b);
    const float sa = Combine(t.alphaOp, t.alphaArg1, t.alphaArg2, ta, a);
    uint32_t out;
    if (t.blend) {
        // The target is read only when blending, as this is the one case that needs the old pixel.
        const uint32_t d = t.Read(x, y);
        const float dr = float((d >> 16) & 0xFF), dg = float((d >> 8) & 0xFF), db = float(d & 0xFF);
        const float da = float(d >> 24);
        // With source 200, alpha 128 and destination 100 under the usual alpha factors this is
        // about 100.4 + 49.8, stored as 150. Sums above 255 are capped by ToByte.
        auto mix = [&](float s, float dd) {
            return s * Factor(t.srcBlend, sa, da, s, dd) + dd * Factor(t.dstBlend, sa, da, s, dd);
        };
        out = ToByte(mix(sa, da)) << 24 | ToByte(mix(sr, dr)) << 16 | ToByte(mix(sg, dg)) << 8 | ToByte(mix(sb, db));
    } else {
        out = ToByte(sa) << 24 | ToByte(sr) << 16 | ToByte(sg) << 8 | ToByte(sb);
    }
    t.Write(x, y, out);
}

// Fills one triangle by edge functions: a pixel is inside when all three are zero or more. Corners
// are first put into one winding, then each row is narrowed to a span, and the attributes are
// stepped along it.
void Direct3DDevice7::DrawTriangle(const Vertex& a, const Vertex& b0, const Vertex& c0, Target& t)
{
    // One infinite or NaN corner would spoil the bounds and the planes, so the whole triangle is
    // skipped. Colours need no test because they were decoded from bytes.
    for (const Vertex* v : {&a, &b0, &c0})
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->u) || !std::isfinite(v->v))
            return;
    const Vertex* p0 = &a;
    const Vertex* p1 = &b0;
    const Vertex* p2 = &c0;
    auto edge = [](const Vertex& s, const Vertex& e, double px, double py) {
        return double(e.x - s.x) * (py - double(s.y)) - double(e.y - s.y) * (px - double(s.x));
    };
    // Twice the signed area. Corners (0,0), (4,0), (0,4) give 4 * 4 - 0 = 16, positive and thus
    // clockwise with y downward.
    double area = edge(*p0, *p1, p2->x, p2->y);
    // Corners on one line cover nothing, and the area is a divisor further down.
    if (area == 0)
        return;
    const uint32_t cull = m_renderStates[D3DRENDERSTATE_CULLMODE];
    // Positive area is clockwise on the screen (y grows downward).
    if ((cull == D3DCULL_CW && area > 0) || (cull == D3DCULL_CCW && area < 0))
        return;
    // Must follow the culling test, which needs the original sign. Afterwards the area is positive
    // and inside always means weights of zero or more; the attributes move along with their
    // corners.
    if (area < 0) {
        std::swap(p1, p2);
        area = -area;
    }
    // Pixels on an edge belong to the triangle only for top and left edges.
    auto topLeft = [](const Vertex& s, const Vertex& e) {
        const float dx = e.x - s.x, dy = e.y - s.y;
        // In this winding a top edge runs to the right and a left edge runs upward. Two triangles
        // on either side of a shared edge run along it in opposite directions, so just one of them
        // claims the pixels on it, and blended meshes show no double line.
        return (dy == 0 && dx > 0) || dy < 0;
    };
    // Flag i belongs to the edge opposite corner i, the same numbering as the weights w0, w1 and
    // w2 below.
    const bool tl0 = topLeft(*p1, *p2), tl1 = topLeft(*p2, *p0), tl2 = topLeft(*p0, *p1);

    const double minXf = std::min({p0->x, p1->x, p2->x}), maxXf = std::max({p0->x, p1->x, p2->x});
    const double minYf = std::min({p0->y, p1->y, p2->y}), maxYf = std::max({p0->y, p1->y, p2->y});
    // Pixels are sampled at whole coordinates, so corners from 1.2 to 4.7 cover columns 2 to 4,
    // further cut to the drawing bounds.
    const int x0 = int(std::max<double>(t.minX, std::ceil(minXf)));
    const int x1 = int(std::min<double>(t.maxX, std::floor(maxXf)));
    const int y0 = int(std::max<double>(t.minY, std::ceil(minYf)));
    const int y1 = int(std::min<double>(t.maxY, std::floor(maxYf)));
    if (x0 > x1 || y0 > y1)
        return;
    // Attributes as planes over the screen: value = base + dx * x + dy * y.
    const double inv = 1.0 / area;
    struct Plane {
        float base, dx, dy;
    };
    // Turns one vertex attribute into a plane that can be evaluated at any pixel. For corners
    // (0,0), (10,0), (0,10) with red 0, 255, 0 the area is 100 and dx is 255 * 10 / 100 = 25.5 a
    // column.
    auto plane = [&](float Vertex::*m) {
        // Barycentric weights are the edge functions over the area; each is linear in x, y.
        const double a0 = p0->*m, a1 = p1->*m, a2 = p2->*m;
        const double e0x = -(double(p2->y) - p1->y), e0y = double(p2->x) - p1->x;
        const double e1x = -(double(p0->y) - p2->y), e1y = double(p0->x) - p2->x;
        const double e2x = -(double(p1->y) - p0->y), e2y = double(p1->x) - p0->x;
        const double dx = (a0 * e0x + a1 * e1x + a2 * e2x) * inv;
        const double dy = (a0 * e0y + a1 * e1y + a2 * e2y) * inv;
        // Chosen so that the plane passes exactly through the first corner's value.
        const double base = a0 - dx * p0->x - dy * p0->y;
        return Plane{float(base), float(dx), float(dy)};
    };
    const Plane pr = plane(&Vertex::r), pg = plane(&Vertex::g), pb = plane(&Vertex::b), pa = plane(&Vertex::a);
    const Plane pu = plane(&Vertex::u), pv = plane(&Vertex::v);
    // Edge functions step by a constant per pixel along a row.
    const double s0 = -(double(p2->y) - p1->y), s1 = -(double(p0->y) - p2->y), s2 = -(double(p1->y) - p0->y);
    // Decided once for the triangle, since the states in the record do not change while it is
    // drawn.
    const bool fast = FastPathApplies(t);
    for (int y = y0; y <= y1; ++y) {
        // The covered span of this row, widened by one pixel each side; the exact test
        // below decides the pixels at its ends.
        double lo = x0, hi = x1;
        const double w0s = edge(*p1, *p2, x0, y), w1s = edge(*p2, *p0, x0, y), w2s = edge(*p0, *p1, x0, y);
        bool empty = false;
        // A weight that grows to the right limits the left end, one that shrinks limits the right
        // end. With x0 = 10, w = -6 and step = 2 it reaches zero at 13, and the span starts at 12.
        // A step of zero means the weight is the same along the row, so a negative one rules the
        // row out.
        for (const auto& [w, step] : {std::pair{w0s, s0}, std::pair{w1s, s1}, std::pair{w2s, s2}}) {
            if (step > 0)
                lo = std::max(lo, x0 + std::floor(-w / step) - 1);
            else if (step < 0)
                hi = std::min(hi, x0 + std::ceil(-w / step) + 1);
            else if (w < 0)
                empty = true;
        }
        if (empty || lo > hi)
            continue;
        const int xs = int(lo), xe = int(hi);
        double w0 = w0s + s0 * (xs - x0), w1 = w1s + s1 * (xs - x0), w2 = w2s + s2 * (xs - x0);
        const float fy = float(y);
        // Evaluated afresh from the planes for each row, so rounding errors from stepping do not
        // pile up down the triangle.
        float r = pr.base + pr.dy * fy + pr.dx * float(xs), g = pg.base + pg.dy * fy + pg.dx * float(xs);
        float b = pb.base + pb.dy * fy + pb.dx * float(xs), a = pa.base + pa.dy * fy + pa.dx * float(xs);
        float u = pu.base + pu.dy * fy + pu.dx * float(xs), v = pv.base + pv.dy * fy + pv.dx * float(xs);
        // All stepping sits in the loop header on purpose: the body skips pixels with continue,
        // and weights and attributes must advance for those too.
        for (int x = xs; x <= xe; ++x, w0 += s0, w1 += s1, w2 += s2, r += pr.dx, g += pg.dx, b += pb.dx, a += pa.dx,
                 u += pu.dx, v += pv.dx) {
            if (w0 < 0 || w1 < 0 || w2 < 0)
                continue;
            // A weight of exactly zero puts the pixel on that edge, where the top-left flag
            // decides who owns it.
            if ((w0 == 0 && !tl0) || (w1 == 0 && !tl1) || (w2 == 0 && !tl2))
                continue;
            if (fast)
                ShadePixelFast(t, x, y, r, g, b, a, u, v);
            else
                ShadePixel(t, x, y, r, g, b, a, u, v);
        }
    }
}

// Accepts just the state combinations that ShadePixelFast has built in. The two must change
// together: accepting more here without handling it there would change the picture.
bool Direct3DDevice7::FastPathApplies(const Target& t) const
{
    // Drawing without a texture qualifies too, as both paths then take the texel as opaque white.
    const bool texOk = !t.tex || t.texArgb32;
    const bool colorOk = t.colorOp == D3DTOP_MODULATE && (t.colorArg1 & 0xF) == D3DTA_TEXTURE &&
                         (t.colorArg2 & 0xF) != D3DTA_TEXTURE;
    const bool alphaOk = (t.alphaOp == D3DTOP_MODULATE && (t.alphaArg1 & 0xF) == D3DTA_TEXTURE &&
                          (t.alphaArg2 & 0xF) != D3DTA_TEXTURE) ||
                         (t.alphaOp == D3DTOP_SELECTARG1 && (t.alphaArg1 & 0xF) == D3DTA_TEXTURE);
    const bool blendOk = !t.blend || (t.srcBlend == D3DBLEND_SRCALPHA &&
                                      (t.dstBlend == D3DBLEND_INVSRCALPHA || t.dstBlend == D3DBLEND_ONE));
    return t.argb32 && texOk && !t.bilinear && colorOk && alphaOk && blendOk;
}

// The common case in integers: 32-bit target, 32-bit or no texture, point sampling,
// colour and alpha modulated, alpha or additive blending.
void Direct3DDevice7::ShadePixelFast(Target& t, int x, int y, float r, float g, float b, float a, float u, float v)
{
    uint32_t tr = 255, tg = 255, tb = 255, ta = 255;
    if (t.tex) {
        const float fu = std::floor(u * float(t.texW)), fv = std::floor(v * float(t.texH));
        // Held to a billion either way before the conversion, because turning a float outside the
        // int range into an int is undefined.
        const int tx = WrapOrClamp(fu > 1e9f ? 1000000000 : (fu < -1e9f ? -1000000000 : int(fu)), t.texW, t.wrapU);
        const int ty = WrapOrClamp(fv > 1e9f ? 1000000000 : (fv < -1e9f ? -1000000000 : int(fv)), t.texH, t.wrapV);
        uint32_t texel;
        std::memcpy(&texel, t.tex + size_t(ty) * size_t(t.texPitch) + size_t(tx) * 4, 4);
        ta = texel >> 24;
        tr = (texel >> 16) & 0xFF;
        tg = (texel >> 8) & 0xFF;
        tb = texel & 0xFF;
    }
    // Stepped attributes can drift a little past 0 or 255 at the ends of a span, so they are
    // limited before rounding.
    auto byte = [](float f) -> uint32_t { return f <= 0 ? 0u : (f >= 255 ? 255u : uint32_t(f + 0.5f)); };
    const uint32_t dr = byte(r), dg = byte(g), db = byte(b), da = byte(a);
    // Adding 127 before dividing by 255 rounds to the nearest value: 200 * 128 = 25600, plus 127
    // is 25727, which gives 100.
    const uint32_t sr = (tr * dr + 127) / 255, sg = (tg * dg + 127) / 255, sb = (tb * db + 127) / 255;
    // The only other alpha operation FastPathApplies lets through selects the texel's alpha.
    const uint32_t sa = t.alphaOp == D3DTOP_MODULATE ? (ta * da + 127) / 255 : ta;
    // The row offset is in bytes because of the pitch; x is added after the cast and so counts
    // whole pixels.
    uint32_t* p = reinterpret_cast<uint32_t*>(t.pixels + size_t(y) * size_t(t.pitch)) + x;
    if (!t.blend) {
        *p = sa << 24 | sr << 16 | sg << 8 | sb;
        return;
    }
    uint32_t d = *p;
    // Follows the rule of Target::Read: a target without alpha pixels counts as opaque.
    if (!(t.format.flags & DDPF_ALPHAPIXELS))
        d |= 0xFF000000u;
    const uint32_t pa = d >> 24, pr = (d >> 16) & 0xFF, pg = (d >> 8) & 0xFF, pb = d & 0xFF;
    uint32_t out;
    // The weights add up to 255, so no channel can exceed 255 and no cap is needed. Source 200
    // with alpha 128 over 100 gives (25600 + 12700 + 127) / 255 = 150.
    if (t.dstBlend == D3DBLEND_INVSRCALPHA) {
        const uint32_t inv = 255 - sa;
        out = ((sa * sa + pa * inv + 127) / 255) << 24 | ((sr * sa + pr * inv + 127) / 255) << 16 |
              ((sg * sa + pg * inv + 127) / 255) << 8 | ((sb * sa + pb * inv + 127) / 255);
    } else {
        // Additive blending keeps the full destination, so the sum needs a cap: 200 at alpha 128
        // adds 100 to 200, and 300 becomes 255. Uncapped, it would spill into the next channel's
        // bits.
        auto add = [sa](uint32_t s, uint32_t dd) { return std::min<uint32_t>(255, (s * sa + 127) / 255 + dd); };
        out = add(sa, pa) << 24 | add(sr, pr) << 16 | add(sg, pg) << 8 | add(sb, pb);
    }
    *p = out;
}

// Draws one pixel for each step along the longer axis and interpolates the other coordinate and
// the attributes. Lines take no part in culling and go through ShadePixel in every case.
void Direct3DDevice7::DrawLine(const Vertex& s, const Vertex& e, Target& t)
{
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(e.x) || !std::isfinite(e.y))
        return;
    const float dx = e.x - s.x, dy = e.y - s.y;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const float major0 = xMajor ? s.x : s.y, major1 = xMajor ? e.x : e.y;
    const float length = major1 - major0;
    // As this is the longer axis, zero here means both ends coincide; nothing is drawn and the
    // division below is avoided.
    if (length == 0)
        return;
    // Pixel centres from the start up to, not including, the end along the major axis.
    const float lo = std::min(major0, major1), hi = std::max(major0, major1);
    const int limitLo = xMajor ? t.minX : t.minY, limitHi = xMajor ? t.maxX : t.maxY;
    // A line from 2 to 5 covers 2, 3 and 4.
    int first = int(std::max<double>(limitLo, std::ceil(lo)));
    int last = int(std::min<double>(limitHi, std::ceil(hi) - 1));
    // Running backwards, the start is the high end: from 5 to 2 covers 5, 4 and 3, again with the
    // start in and the end out.
    if (major1 < major0) {
        first = int(std::max<double>(limitLo, std::floor(lo) + 1));
        last = int(std::min<double>(limitHi, std::floor(hi)));
    }
    for (int m = first; m <= last; ++m) {
        // Fraction of the way from start to end. On a backward line both differences are negative,
        // so it still runs from 0 towards 1.
        const float k = (float(m) - major0) / length;
        const float minor = (xMajor ? s.y + dy * k : s.x + dx * k);
        const int n = int(std::floor(minor + 0.5f));
        const int x = xMajor ? m : n, y = xMajor ? n : m;
        // The loop limits clip only the longer axis; the other coordinate has to be tested pixel
        // by pixel.
        if (x < t.minX || x > t.maxX || y < t.minY || y > t.maxY)
            continue;
        auto lerp = [&](float Vertex::*f) { return s.*f + (e.*f - s.*f) * k; };
        ShadePixel(t, x, y, lerp(&Vertex::r), lerp(&Vertex::g), lerp(&Vertex::b), lerp(&Vertex::a), lerp(&Vertex::u),
                   lerp(&Vertex::v));
    }
}

// Checks the call, decodes the vertices, locks the surfaces, then draws. Validation and decoding
// come before the first lock, so the early returns have nothing to unlock.
HRESULT Direct3DDevice7::DrawPrimitive(uint32_t type, uint32_t fvf, const void* vertices, uint32_t count,
                                       uint32_t flags)
{
    if (HRESULT hr = D3DSystem::Get().TakeFailure(D3DOp::DrawPrimitive); Failed(hr))
        return hr;
    if (!m_inScene)
        return D3DERR_SCENE_NOT_IN_SCENE;
    if (!(fvf & D3DFVF_XYZRHW))
        return D3DERR_INVALIDVERTEXTYPE;
    if (!vertices || count == 0)
        return DDERR_INVALIDPARAMS;
    // Relies on the consecutive numbering of the types; point lists lie just below the range and
    // are refused.
    if (type < D3DPT_LINELIST || type > D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDPRIMITIVETYPE;

    // Decode the vertices of the layout.
    size_t stride = 16;
    // Diffuse, when present, directly follows the 16 bytes of position.
    const size_t diffuseAt = stride;
    if (fvf & D3DFVF_DIFFUSE)
        stride += 4;
    // The specular value is not read, but its 4 bytes must be counted or the texture coordinates
    // would be taken from the wrong place.
    if (fvf & D3DFVF_SPECULAR)
        stride += 4;
    // Depends on the fields before it: 24 for D3DFVF_TLVERTEX, 20 with diffuse alone, 16 with
    // neither.
    const size_t uvAt = stride;
    if (fvf & D3DFVF_TEX1)
        stride += 8;
    std::vector<Vertex> vs(count);
    const uint8_t* base = static_cast<const uint8_t*>(vertices);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = base + size_t(i) * stride;
        Vertex& v = vs[i];
        // Copied byte by byte because the caller's memory need not be aligned or match any struct.
        std::memcpy(&v.x, p, 4);
        std::memcpy(&v.y, p + 4, 4);
        // Vertices without a colour count as opaque white, which leaves a modulated texture as it
        // is.
        uint32_t c = 0xFFFFFFFFu;
        if (fvf & D3DFVF_DIFFUSE)
            std::memcpy(&c, p + diffuseAt, 4);
        v.a = float(c >> 24);
        v.r = float((c >> 16) & 0xFF);
        v.g = float((c >> 8) & 0xFF);
        v.b = float(c & 0xFF);
        v.u = v.v = 0;
        if (fvf & D3DFVF_TEX1) {
            std::memcpy(&v.u, p + uvAt, 4);
            std::memcpy(&v.v, p + uvAt + 4, 4);
        }
    }

    DDSURFACEDESC2 desc;
    if (HRESULT hr = m_target->Lock(nullptr, desc, 0); Failed(hr))
        return hr;
    Target t = LockedTarget(desc);
    t.minX = int(m_viewport.x);
    t.minY = int(m_viewport.y);
    // Bounds are inclusive, hence the - 1: x = 10 and width 20 give columns 10 to 29. The target's
    // own size also limits them, as a smaller target may have been set after the viewport.
    t.maxX = std::min<int>(int(m_viewport.x + m_viewport.width), m_target->Width()) - 1;
    t.maxY = std::min<int>(int(m_viewport.y + m_viewport.height), m_target->Height()) - 1;
    t.blend = m_renderStates[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
    t.srcBlend = m_renderStates[D3DRENDERSTATE_SRCBLEND];
    t.dstBlend = m_renderStates[D3DRENDERSTATE_DESTBLEND];
    t.colorOp = m_stageStates[D3DTSS_COLOROP];
    t.colorArg1 = m_stageStates[D3DTSS_COLORARG1];
    t.colorArg2 = m_stageStates[D3DTSS_COLORARG2];
    t.alphaOp = m_stageStates[D3DTSS_ALPHAOP];
    t.alphaArg1 = m_stageStates[D3DTSS_ALPHAARG1];
    t.alphaArg2 = m_stageStates[D3DTSS_ALPHAARG2];
    t.bilinear = m_stageStates[D3DTSS_MAGFILTER] == D3DTFG_LINEAR;
    t.wrapU = m_stageStates[D3DTSS_ADDRESSU] != D3DTADDRESS_CLAMP;
    t.wrapV = m_stageStates[D3DTSS_ADDRESSV] != D3DTADDRESS_CLAMP;

    DDSURFACEDESC2 texDesc;
    // Without texture coordinates a bound texture is ignored and the vertices are drawn in their
    // own colours.
    std::shared_ptr<DirectDrawSurface> texture = (fvf & D3DFVF_TEX1) ? m_texture : nullptr;
    if (texture == m_target)
        texture.reset();  // a surface cannot be read while it is drawn into
    // A texture that cannot be locked does not fail the call; the primitive is drawn untextured.
    if (texture && Succeeded(texture->Lock(nullptr, texDesc, 0))) {
        t.tex = static_cast<const uint8_t*>(texDesc.surface);
        t.texPitch = texDesc.pitch;
        t.texW = int(texDesc.width);
        t.texH = int(texDesc.height);
        t.texFormat = texDesc.pixelFormat;
        t.texArgb32 = StandardArgb32(t.texFormat);
        // The palette is read anew for each call, so palette changes show in the next draw. Each
        // entry's flags byte serves as its alpha.
        if (t.texFormat.flags & DDPF_PALETTEINDEXED8) {
            std::shared_ptr<DirectDrawPalette> pal;
            PALETTEENTRY entries[256];
            if (Succeeded(texture->GetPalette(pal)) && pal && Succeeded(pal->GetEntries(0, 256, entries)))
                for (int i = 0; i < 256; ++i)
                    t.texPalette[size_t(i)] = uint32_t(entries[i].flags) << 24 | uint32_t(entries[i].red) << 16 |
                                              uint32_t(entries[i].green) << 8 | entries[i].blue;
        }
        // An empty texture would make WrapOrClamp divide by zero. Only the pixel pointer is
        // dropped, since the surface is still locked and must be unlocked below.
        if (t.texW <= 0 || t.texH <= 0)
            t.tex = nullptr;
    } else {
        // Forgets a texture whose lock is not held, so the Unlock at the end runs only for one
        // that was locked.
        texture.reset();
    }

    switch (type) {
    case D3DPT_TRIANGLELIST:
        // Leftover vertices are ignored: 7 vertices give two triangles.
        for (uint32_t i = 0; i + 2 < count; i += 3)
            DrawTriangle(vs[i], vs[i + 1], vs[i + 2], t);
        break;
    case D3DPT_TRIANGLESTRIP:
        for (uint32_t i = 0; i + 2 < count; ++i)
            DrawTriangle(vs[i], vs[i + 1], vs[i + 2], t);
        break;
    case D3DPT_TRIANGLEFAN:
        // Each triangle shares the first vertex: 6 vertices give four triangles.
        for (uint32_t i = 1; i + 1 < count; ++i)
            DrawTriangle(vs[0], vs[i], vs[i + 1], t);
        break;
    case D3DPT_LINELIST:
        // Vertices are taken in pairs, and an odd last one is ignored.
        for (uint32_t i = 0; i + 1 < count; i += 2)
            DrawLine(vs[i], vs[i + 1], t);
        break;
    case D3DPT_LINESTRIP:
        // Each line ends where the next begins. DrawLine leaves out the end pixel, so joints
        // between lines running on in the same direction are not blended twice.
        for (uint32_t i = 0; i + 1 < count; ++i)
            DrawLine(vs[i], vs[i + 1], t);
        break;
    }
    if (texture)
        texture->Unlock(nullptr);
    m_target->Unlock(nullptr);
    // Counts successful calls, not single triangles or lines.
    ++m_primitives;
    (void)flags;
    return D3D_OK;
}

} // namespace platform
