/*
 * Copies a drawn picture into a texture and draws that as one stretched rectangle onto a
 * video-memory surface of the secondary surface's size. SetUp must succeed before Render does any
 * work: it makes the output surface, the device on it and the texture, in that order, and sets
 * active last. Render then uploads the picture, aims the device at the output surface and draws
 * two triangles. A failed SetUp goes through Release, so nothing half built is kept.
 */
#include "graphics/hxBliter.h"

#include "base/Utils.h"
#include "platform/d3d/Direct3D.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/DirectDrawSurface.h"

namespace Fw {

using namespace platform;

namespace {
// Gives the smallest power of two not below v, up to 32768: 640 gives 1024 and 512 stays 512. A
// larger v comes back unchanged.
int NextPowerOfTwo(int v)
{
    for (int i = 0; i <= 15; ++i)
        if ((1 << i) >= v)
            return 1 << i;
    return v;
}
} // namespace

bool hxBliter::SetUp(std::shared_ptr<DirectDraw> displayDraw, const std::shared_ptr<DirectDrawSurface>& secondary,
                     const std::shared_ptr<DirectDrawSurface>& drawSurface)
{
    // Logs the reason, drops what was made so far and hands back the false that SetUp returns.
    auto fail = [this](const char* line) {
        DebugOut("%s", line);
        Release();
        return false;
    };
    ddraw = std::move(displayDraw);
    if (!ddraw)
        return fail("hxBliter: Unable to create drawSurface");
    DDSURFACEDESC2 desc;
    if (!secondary || Failed(secondary->GetSurfaceDesc(desc)))
        return fail("hxBliter: Unable to query size of secondary surface.\n");
    // Taken out at once, because the next query fills desc again.
    outputWidth = int(desc.width);
    outputHeight = int(desc.height);
    DebugOut("hxBliter: Secondary draw surface is %4lu x %4lu\n", (unsigned long)outputWidth,
             (unsigned long)outputHeight);
    if (!drawSurface || Failed(drawSurface->GetSurfaceDesc(desc)))
        return fail("hxBliter: Unable to query size of game drawsurface surface.\n");
    renderWidth = int(desc.width);
    renderHeight = int(desc.height);
    DebugOut("hxBliter: Render surface is %4lu x %4lu\n", (unsigned long)renderWidth, (unsigned long)renderHeight);

    DDSURFACEDESC2 out;
    out.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    out.width = uint32_t(outputWidth);
    out.height = uint32_t(outputHeight);
    out.caps.caps = DDSCAPS_VIDEOMEMORY | DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN;
    if (Failed(ddraw->CreateSurface(out, outputSurface)))
        return fail("hxBliter: Unable to create drawSurface");
    if (Failed(outputSurface->GetSurfaceDesc(desc)))
        return fail("hxBliter: Unable to query DrawSurface interface");
    DebugOut("hxBliter: actual drawsurface is %4lu x %4lu\n", (unsigned long)desc.width, (unsigned long)desc.height);
    if (Failed(QueryDirect3D7(*ddraw, d3d)))
        return fail("hxBliter: Unable to query D3D interface");
    if (Failed(d3d->CreateDevice(IID_IDirect3DHALDevice, outputSurface, device)))
        return fail("hxBliter: Unable to create 3D device for drawSurface surface.\n");
    D3DDEVICEDESC7 caps;
    if (Failed(device->GetCaps(caps)))
        return fail("hxBliter: Unable to request caps for 3D Device.\n");

    textureWidth = renderWidth;
    textureHeight = renderHeight;
    // The flag means that sizes other than powers of two work under conditions, one being clamped
    // texture addresses, which Render sets. Without it, 640 x 480 becomes 1024 x 512.
    if (!(caps.triCaps.textureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL)) {
        textureWidth = NextPowerOfTwo(textureWidth);
        textureHeight = NextPowerOfTwo(textureHeight);
    }
    DebugOut("hxBliter: Texture is %4lu x %4lu\n", (unsigned long)textureWidth, (unsigned long)textureHeight);

    DDSURFACEDESC2 td;
    td.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    td.width = uint32_t(textureWidth);
    td.height = uint32_t(textureHeight);
    td.pixelFormat = PixelFormatRGB(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    td.caps.caps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY;
    td.caps.caps2 = DDSCAPS2_HINTDYNAMIC;
    if (Failed(ddraw->CreateSurface(td, texture)))
        return fail("hxBliter: Unable to create texture surface.\n");

    SetViewport();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000070, 1.0f, 0);
    active = true;
    return true;
}

void hxBliter::SetViewport()
{
    D3DVIEWPORT7 vp;
    vp.x = vp.y = 0;
    vp.width = uint32_t(outputWidth);
    vp.height = uint32_t(outputHeight);
    vp.minZ = 0.0f;
    vp.maxZ = 1.0f;
    device->SetViewport(vp);
}

void hxBliter::Render(const std::shared_ptr<DirectDrawSurface>& drawSurface, int left, int top, int right, int bottom)
{
    if (!active || !drawSurface)
        return;
    RECT r;
    r.right = renderWidth;
    r.bottom = renderHeight;
    // The picture goes in unscaled, so it fills just the top left part of a texture whose size was
    // rounded up.
    texture->Blt(&r, drawSurface.get(), &r, DDBLT_WAIT, nullptr);
    if (Failed(device->SetRenderTarget(outputSurface, 0)))
        return;
    SetViewport();
    if (Failed(device->BeginScene()))
        return;
    // With blending off the picture replaces what the output holds, and the two blend factors
    // below have no effect.
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, 0);
    device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
    // Depth is neither tested nor written and culling is off, so the rectangle is drawn whatever
    // its depth and winding.
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);

    // Direct3D 7 puts pixel centres on whole coordinates but texel centres on halves, so half a
    // texel is added at both edges. For a width of 640 in a texture of 1024, ur is 0.625 + 0.5 /
    // 1024; drawn unscaled from left = 0, pixel 0 then reads the middle of texel 0.
    const float du = 0.5f / float(textureWidth), dv = 0.5f / float(textureHeight);
    const float ur = float(renderWidth) / float(textureWidth) + du;
    const float vb = float(renderHeight) / float(textureHeight) + dv;
    D3DTLVERTEX v[4];
    // The corners follow strip order: top left, bottom left, top right, bottom right, in output
    // pixels.
    const float xs[4] = {float(left), float(left), float(right), float(right)};
    const float ys[4] = {float(top), float(bottom), float(top), float(bottom)};
    const float us[4] = {du, du, ur, ur};
    const float vs[4] = {dv, vb, dv, vb};
    for (int i = 0; i < 4; ++i) {
        v[i].sx = xs[i];
        v[i].sy = ys[i];
        v[i].sz = 0;
        v[i].rhw = 1.0f;
        // White leaves the texture's colours unchanged under D3DTOP_MODULATE.
        v[i].color = 0xFFFFFFFF;
        v[i].specular = 0;
        v[i].tu = us[i];
        v[i].tv = vs[i];
    }
    device->SetTexture(0, texture);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0);
    device->EndScene();
}

void hxBliter::Release()
{
    ddraw.reset();
    outputSurface.reset();
    texture.reset();
    d3d.reset();
    device.reset();
    // Makes Render return at once from now on, as the surfaces and device it uses are gone.
    active = false;
}

} // namespace Fw
